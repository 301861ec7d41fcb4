/*
 * Wraps a GDI device context; its methods largely forward to the GDI call of the same name on
 * m_hDC and return that call's result, so failures show as its zero, null or error value. A DC
 * comes in through Attach or CreateCompatibleDC, or is set directly by a derived class, and the
 * destructor deletes it unless m_bDeleteOnDestroy is false. Selected objects, colours, modes and
 * origins are state of the DC that lasts between calls. Code that changes them on a DC it shares
 * puts back the value returned, or brackets its work with SaveDC and RestoreDC.
 */
#pragma once
#include <windows.h>
#include "cgdiobject.h"
#include "cstring.h"
#include "crect.h"

// A device context. It deletes the DC it created or was given with Attach; Detach hands it back.
class CDC {
public:
    CDC() : m_hDC(nullptr) {}
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Null while no DC is held.
    HDC m_hDC;
    // Ownership stays with this object, so the handle is valid only while the object holds it.
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    static CDC* FromHandle(HDC hdc);  // temporary wrapper, freed with the thread's window wrappers
    static void DeleteTempMap();
    // Refuses a null handle, and refuses a second DC so that the one held is not overwritten and
    // lost. On FALSE the caller still owns hdc.
    BOOL Attach(HDC hdc)
    {
        if (m_hDC || !hdc)
            return FALSE;
        m_hDC = hdc;
        return TRUE;
    }
    // From here on the caller must free the DC; the destructor finds null and leaves it alone.
    HDC Detach()
    {
        HDC h = m_hDC;
        m_hDC = nullptr;
        return h;
    }
    // Call it on an object that holds no DC. A new memory DC has a one by one pixel monochrome
    // bitmap, so select a real bitmap before drawing. A null hdc makes a DC compatible with the
    // screen.
    BOOL CreateCompatibleDC(HDC hdc) { return Attach(::CreateCompatibleDC(hdc)); }
    BOOL DeleteDC();

    // Returns the object replaced. Select that one back before deleting hObject, because a GDI
    // object must not be deleted while a DC has it selected. For a region the result is a region
    // type, not a handle.
    HGDIOBJ SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }
    HGDIOBJ SelectObject(CGdiObject* pObject) { return ::SelectObject(m_hDC, pObject ? pObject->m_hObject : nullptr); }
    // Stock objects need no deleting, so selecting one is a simple way to get an own pen, brush or
    // font out of the DC.
    HGDIOBJ SelectStockObject(int index) { return ::SelectObject(m_hDC, ::GetStockObject(index)); }
    // GDI works on a copy of the region, so the caller still owns rgn. Null removes the clip
    // region.
    int SelectClipRgn(HRGN rgn) { return ::SelectClipRgn(m_hDC, rgn); }
    // Can only narrow the clip region; widening it again takes SelectClipRgn or RestoreDC.
    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
    int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
    // Returns the number to give RestoreDC, 0 on failure.
    int SaveDC() { return ::SaveDC(m_hDC); }
    // A negative number counts back from the latest state: -1 undoes the last SaveDC. States saved
    // after the restored one are dropped.
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    // After choosing HALFTONE, call SetBrushOrg, or brushes may be misaligned.
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    // Returns the origin before the change, for putting it back.
    CPoint SetViewportOrg(int x, int y)
    {
        POINT p;
        ::SetViewportOrgEx(m_hDC, x, y, &p);
        return CPoint(p);
    }

    void FillSolidRect(const RECT& rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
    {
        // Turns position and size into edges: x 10 and cx 5 give right 15, and columns 10 to 14
        // are filled.
        FillSolidRect(CRect(x, y, x + cx, y + cy), color);
    }
    // Leaves out the right and bottom edges.
    int FillRect(const RECT& rect, HBRUSH brush) { return ::FillRect(m_hDC, &rect, brush); }
    // The frame is one logical unit wide and lies inside the rectangle.
    int FrameRect(const RECT& rect, HBRUSH brush) { return ::FrameRect(m_hDC, &rect, brush); }
    BOOL FillRgn(HRGN rgn, HBRUSH brush) { return ::FillRgn(m_hDC, rgn, brush); }
    BOOL FrameRgn(HRGN rgn, HBRUSH brush, int w, int h) { return ::FrameRgn(m_hDC, rgn, brush, w, h); }
    // Top and left in one colour, bottom and right in the other, one pixel wide.
    void Draw3dRect(const RECT& rect, COLORREF topLeft, COLORREF bottomRight);
    // Outlines with the selected pen and fills with the selected brush; select a NULL_BRUSH for an
    // outline alone.
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(const RECT& rc) { return ::Rectangle(m_hDC, rc.left, rc.top, rc.right, rc.bottom); }
    // corner is the width and height of the ellipse that rounds the corners, so (8, 8) gives a
    // radius of 4.
    BOOL RoundRect(const RECT& rc, POINT corner)
    {
        return ::RoundRect(m_hDC, rc.left, rc.top, rc.right, rc.bottom, corner.x, corner.y);
    }
    BOOL Ellipse(const RECT& rc) { return ::Ellipse(m_hDC, rc.left, rc.top, rc.right, rc.bottom); }
    // Closes the figure from the last point to the first, so the first need not be repeated.
    BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
    CPoint MoveTo(int x, int y)
    {
        POINT p;
        ::MoveToEx(m_hDC, x, y, &p);
        return CPoint(p);
    }
    // Draws up to (x, y) without that pixel itself, then makes it the current position. Joined
    // lines therefore do not paint a shared point twice.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    // Gives CLR_INVALID for a point outside the clip region.
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    // Returns the colour really painted, which may differ from c on a device with fewer colours.
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

    BOOL BitBlt(int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, w, h, src, sx, sy, rop);
    }
    // Widths or heights of opposite sign in source and target mirror the picture.
    BOOL StretchBlt(int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, w, h, src, sx, sy, sw, sh, rop);
    }

    // A count of -1 means the text ends with a null. With DT_CALCRECT nothing is drawn and *rect
    // is resized to fit; the result is the text's height.
    int DrawText(LPCWSTR text, int count, LPRECT rect, UINT format)
    {
        return ::DrawTextW(m_hDC, text, count, rect, format);
    }
    int DrawText(const CString& text, LPRECT rect, UINT format)
    {
        return ::DrawTextW(m_hDC, text, text.GetLength(), rect, format);
    }
    BOOL TextOut(int x, int y, const CString& text) { return ::TextOutW(m_hDC, x, y, text, text.GetLength()); }
    CSize GetTextExtent(const CString& text) const;
    BOOL GetTextMetrics(TEXTMETRICW* pMetrics) const { return ::GetTextMetricsW(m_hDC, pMetrics); }

protected:
    // Forms that release their DC differently set this to false and clean up themselves.
    bool m_bDeleteOnDestroy = true;

public:
    // edge: EDGE_RAISED, EDGE_SUNKEN, ...; flags: BF_RECT, BF_ADJUST, ... (BF_ADJUST shrinks *rect).
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
    // Dotted XOR frame: drawing it twice removes it.
    void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
    BOOL DrawFrameControl(LPRECT rect, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, rect, type, state); }
    // Inverting the same rectangle twice restores it.
    void InvertRect(LPCRECT rect) { ::InvertRect(m_hDC, rect); }
    // Fills with the selected brush by the raster operation (PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS).
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
    // The mask must be monochrome: its 1 bits take the foreground operation and its 0 bits the
    // background one, both packed into rop with MAKEROP4.
    BOOL MaskBlt(int x, int y, int w, int h, HDC src, int sx, int sy, HBITMAP mask, int mx, int my, DWORD rop)
    {
        return ::MaskBlt(m_hDC, x, y, w, h, src, sx, sy, mask, mx, my, rop);
    }
    // Blends the source over this DC with blend's constant alpha (and the source's own alpha with AC_SRC_ALPHA).
    BOOL AlphaBlend(int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, BLENDFUNCTION blend)
    {
        // With AC_SRC_ALPHA the source must have 32 bits per pixel and colours already multiplied
        // by their alpha.
        return ::GdiAlphaBlend(m_hDC, x, y, w, h, src, sx, sy, sw, sh, blend);
    }
    // Copies the source leaving out the pixels of one colour.
    BOOL TransparentBlt(int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, UINT transparent)
    {
        return ::GdiTransparentBlt(m_hDC, x, y, w, h, src, sx, sy, sw, sh, transparent);
    }
    // mesh points to GRADIENT_RECT or GRADIENT_TRIANGLE items, as mode says, which index into
    // vertices. Vertex colours have 16 bits, so an 8-bit 0xFF goes in as 0xFF00.
    BOOL GradientFill(TRIVERTEX* vertices, ULONG count, void* mesh, ULONG meshCount, DWORD mode)
    {
        return ::GdiGradientFill(m_hDC, vertices, count, mesh, meshCount, mode);
    }
    BOOL DrawIcon(POINT point, HICON icon) { return ::DrawIcon(m_hDC, point.x, point.y, icon); }
    // A cx or cy of 0 uses the icon's own size, or the system icon size if flags has
    // DI_DEFAULTSIZE.
    BOOL DrawIconEx(int x, int y, HICON icon, int cx, int cy, UINT flags = DI_NORMAL)
    {
        return ::DrawIconEx(m_hDC, x, y, icon, cx, cy, 0, nullptr, flags);
    }
    // flags takes the DSS_ state only, as the image type is added here. The brush matters only
    // with DSS_MONO.
    BOOL DrawState(POINT point, SIZE size, HICON icon, UINT flags, HBRUSH brush = nullptr)
    {
        return ::DrawStateW(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(icon), 0, point.x, point.y, size.cx,
                            size.cy, flags | DST_ICON);
    }
    BOOL DrawState(POINT point, SIZE size, HBITMAP bitmap, UINT flags, HBRUSH brush = nullptr)
    {
        return ::DrawStateW(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, point.x, point.y, size.cx,
                            size.cy, flags | DST_BITMAP);
    }
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
    {
        Draw3dRect(CRect(x, y, x + cx, y + cy), topLeft, bottomRight);
    }

    // Unlike Polygon, leaves the figure open and fills nothing.
    BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
    // The first curve takes four points and each further one three, as it starts where the last
    // ended: two curves need a count of 7.
    BOOL PolyBezier(const POINT* points, DWORD count) { return ::PolyBezier(m_hDC, points, count); }
    // points holds the polygons one after another and counts their sizes: counts {4, 3} uses seven
    // points. Where they overlap, the polygon fill mode decides what is filled.
    BOOL PolyPolygon(const POINT* points, const INT* counts, int polygons)
    {
        return ::PolyPolygon(m_hDC, points, counts, polygons);
    }
    // start and end need not lie on the curve: the lines from the centre through them mark its
    // ends. The arc runs anticlockwise unless the DC's arc direction was changed.
    BOOL Arc(const RECT& rc, POINT start, POINT end)
    {
        return ::Arc(m_hDC, rc.left, rc.top, rc.right, rc.bottom, start.x, start.y, end.x, end.y);
    }
    // Like Arc, but both ends are joined to the centre and the slice is filled.
    BOOL Pie(const RECT& rc, POINT start, POINT end)
    {
        return ::Pie(m_hDC, rc.left, rc.top, rc.right, rc.bottom, start.x, start.y, end.x, end.y);
    }
    // Like Arc, but a straight line joins the ends and the segment is filled.
    BOOL Chord(const RECT& rc, POINT start, POINT end)
    {
        return ::Chord(m_hDC, rc.left, rc.top, rc.right, rc.bottom, start.x, start.y, end.x, end.y);
    }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    CPoint GetCurrentPosition() const
    {
        // Zeroed first, so a failed call yields (0, 0).
        POINT p = {};
        ::GetCurrentPositionEx(m_hDC, &p);
        return CPoint(p);
    }
    // Fills outwards from (x, y) until it meets the border colour.
    BOOL FloodFill(int x, int y, COLORREF border) { return ::FloodFill(m_hDC, x, y, border); }
    // FLOODFILLSURFACE fills as far as color reaches; FLOODFILLBORDER fills until color is met, as
    // FloodFill does.
    BOOL ExtFloodFill(int x, int y, COLORREF color, UINT type) { return ::ExtFloodFill(m_hDC, x, y, color, type); }
    // Drawing calls up to EndPath are recorded and not shown. Filling or stroking the path then
    // uses it up, so doing both takes StrokeAndFillPath.
    BOOL BeginPath() { return ::BeginPath(m_hDC); }
    BOOL EndPath() { return ::EndPath(m_hDC); }
    BOOL FillPath() { return ::FillPath(m_hDC); }
    BOOL StrokePath() { return ::StrokePath(m_hDC); }
    BOOL StrokeAndFillPath() { return ::StrokeAndFillPath(m_hDC); }

    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    // Sets how pen and brush colours mix with what is already on the DC; R2_COPYPEN is the
    // default.
    int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
    int GetROP2() const { return ::GetROP2(m_hDC); }
    int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    // ALTERNATE leaves holes where a figure overlaps itself an even number of times; WINDING goes
    // by the direction of its edges.
    int SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }
    // With TA_UPDATECP, text output ignores its x and y and uses and moves the current position.
    UINT SetTextAlign(UINT flags) { return ::SetTextAlign(m_hDC, flags); }
    UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }
    int SetTextCharacterExtra(int extra) { return ::SetTextCharacterExtra(m_hDC, extra); }
    CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
    CPoint GetViewportOrg() const
    {
        POINT p = {};
        ::GetViewportOrgEx(m_hDC, &p);
        return CPoint(p);
    }
    // Moves the origin relative to its present place, in device units, and returns the old one.
    CPoint OffsetViewportOrg(int dx, int dy)
    {
        POINT p = {};
        ::OffsetViewportOrgEx(m_hDC, dx, dy, &p);
        return CPoint(p);
    }
    // Names the logical point that falls on the viewport origin: with MM_TEXT and a viewport
    // origin of 0, x 100 here puts logical x 100 at device x 0.
    CPoint SetWindowOrg(int x, int y)
    {
        POINT p = {};
        ::SetWindowOrgEx(m_hDC, x, y, &p);
        return CPoint(p);
    }
    CPoint GetWindowOrg() const
    {
        POINT p = {};
        ::GetWindowOrgEx(m_hDC, &p);
        return CPoint(p);
    }
    // Shifts where pattern brushes start, so that separately painted areas can line up.
    CPoint SetBrushOrg(int x, int y)
    {
        POINT p = {};
        ::SetBrushOrgEx(m_hDC, x, y, &p);
        return CPoint(p);
    }
    void LPtoDP(LPPOINT points, int count = 1) const { ::LPtoDP(m_hDC, points, count); }
    void DPtoLP(LPPOINT points, int count = 1) const { ::DPtoLP(m_hDC, points, count); }
    // A RECT is laid out like two POINTs, so its corners convert as an array of two.
    void LPtoDP(LPRECT rect) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }
    void DPtoLP(LPRECT rect) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }
    // The object is only looked up, so the caller gains no ownership and must not delete it.
    HGDIOBJ GetCurrentObject(UINT type) const { return ::GetCurrentObject(m_hDC, type); }
    HFONT GetCurrentFont() const { return static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)); }
    HBITMAP GetCurrentBitmap() const { return static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)); }
    int IntersectClipRect(LPCRECT rc) { return ::IntersectClipRect(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
    int ExcludeClipRect(LPCRECT rc) { return ::ExcludeClipRect(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
    // Combines rgn with the present clip region by mode, such as RGN_AND or RGN_DIFF. A null rgn
    // is allowed only with RGN_COPY, where it removes the clipping.
    int SelectClipRgn(HRGN rgn, int mode) { return ::ExtSelectClipRgn(m_hDC, rgn, mode); }
    int OffsetClipRgn(int dx, int dy) { return ::OffsetClipRgn(m_hDC, dx, dy); }
    BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
    // True when some part of the rectangle lies inside the clip region, so painting code can skip
    // what would not show.
    BOOL RectVisible(LPCRECT rect) const { return ::RectVisible(m_hDC, rect); }

    BOOL TextOut(int x, int y, LPCWSTR text, int count) { return ::TextOutW(m_hDC, x, y, text, count); }
    // widths gives the distance from each character to the next; null uses the font's own spacing.
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT count, const INT* widths = nullptr)
    {
        return ::ExtTextOutW(m_hDC, x, y, options, rect, text, count, widths);
    }
    CSize TabbedTextOut(int x, int y, LPCWSTR text, int count, int tabCount, const INT* tabStops, int tabOrigin)
    {
        LONG r = ::TabbedTextOutW(m_hDC, x, y, text, count, tabCount, tabStops, tabOrigin);
        // The width is in the low word and the height in the high word: 0x00100040 means 64 by 16.
        return CSize(LOWORD(r), HIWORD(r));
    }
    CSize GetTextExtent(LPCWSTR text, int count) const
    {
        SIZE s = {};
        ::GetTextExtentPoint32W(m_hDC, text, count, &s);
        return CSize(s);
    }
    CSize GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
    // text must be writable: with DT_MODIFYSTRING and an ellipsis flag the call changes it and may
    // add up to four characters, so the buffer needs that much spare room.
    int DrawTextEx(LPWSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params)
    {
        return ::DrawTextExW(m_hDC, text, count, rect, format, params);
    }
    CPoint GetBrushOrg() const
    {
        POINT p = {};
        ::GetBrushOrgEx(m_hDC, &p);
        return CPoint(p);
    }
};
