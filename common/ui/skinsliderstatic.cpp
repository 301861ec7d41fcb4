/*
 * Draws a horizontal level bar in a static and turns mouse and key input into a position. Bitmaps
 * are loaded first, and their size becomes the size of the track on which PixelOfPos and
 * PosOfPixel convert between columns and positions. Input handlers change m_nPos, invalidate and
 * post a message to the parent; SetPos changes it silently. Window painting and WM_PRINTCLIENT
 * both end in PaintTo, which splits the bar at the position's pixel.
 */
#include "skinsliderstatic.h"
#include "buffereddc.h"
#include "cpaintdc.h"

CSkinSliderStatic::CSkinSliderStatic()
    : m_nMax(100), m_nMin(0), m_nPos(0), m_nPage(20), m_rcCtrl(), m_nWidth(0), m_nHeight(0), m_nMarginLeft(0),
      m_nMarginRight(0), m_bActiveChannel(FALSE), m_bTransparentChannel(FALSE), m_bHasChannel(FALSE),
      m_bDragging(FALSE), m_bFocus(FALSE), m_bFocusRectDrawn(FALSE)
{
}

void CSkinSliderStatic::FreeBitmaps()
{
    m_bmChannel.DeleteObject();
    m_bmChannelMask.DeleteObject();
    m_bmActive.DeleteObject();
    m_bmActiveMask.DeleteObject();
}

// Makes a monochrome mask by blitting the colour bitmap with the key colour as background: key
// pixels become 1, the rest 0. The bitmap itself is changed too, since its key pixels end up
// black. DrawPart depends on both results.
void CSkinSliderStatic::BuildMask(CBitmap& bitmap, CBitmap& mask, COLORREF transparent, int x, int y)
{
    BITMAP info = {};
    bitmap.GetBitmap(&info);
    mask.CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr);
    HDC screen = ::GetDC(nullptr);
    HDC src = CreateCompatibleDC(screen);
    HDC dst = CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ oldSrc = SelectObject(src, bitmap.m_hObject);
    HGDIOBJ oldDst = SelectObject(dst, mask.m_hObject);
    COLORREF key = transparent == 0xFF000000 ? ::GetPixel(src, x, y) : transparent;
    ::SetBkColor(src, key);
    ::BitBlt(dst, 0, 0, info.bmWidth, info.bmHeight, src, 0, 0, SRCCOPY);
    // Transparent pixels of the bitmap turn black, so they add nothing when drawn with SRCPAINT.
    ::SetTextColor(src, RGB(255, 255, 255));
    ::SetBkColor(src, RGB(0, 0, 0));
    ::BitBlt(src, 0, 0, info.bmWidth, info.bmHeight, dst, 0, 0, SRCAND);
    // Both bitmaps must leave their DCs before DrawPart can select them elsewhere, and before the
    // DCs are deleted.
    SelectObject(dst, oldDst);
    SelectObject(src, oldSrc);
    DeleteDC(dst);
    DeleteDC(src);
}

BOOL CSkinSliderStatic::SetChannelBitmaps(UINT channelId, UINT activeId, BOOL transparent, COLORREF transparentColor,
                                          int x, int y)
{
    if (channelId == 0) {
        m_bHasChannel = FALSE;
        FreeBitmaps();
        return TRUE;
    }
    FreeBitmaps();
    if (!m_bmChannel.LoadBitmap(channelId))
        return FALSE;
    if (transparent)
        BuildMask(m_bmChannel, m_bmChannelMask, transparentColor, x, y);
    if (activeId != 0) {
        if (!m_bmActive.LoadBitmap(activeId)) {
            // Without the active picture the channel is dropped as well, so a failed call leaves
            // no half-loaded pair.
            m_bmChannel.DeleteObject();
            m_bmChannelMask.DeleteObject();
            return FALSE;
        }
        if (transparent)
            BuildMask(m_bmActive, m_bmActiveMask, transparentColor, x, y);
    }
    m_bActiveChannel = activeId != 0;
    BITMAP info = {};
    m_bmChannel.GetBitmap(&info);
    m_nWidth = info.bmWidth;
    m_nHeight = info.bmHeight;
    // Parts are drawn unscaled, so the window takes the channel bitmap's size. When called before
    // the window exists, only the stored width and height are set.
    if (IsWindow()) {
        SetWindowPos(nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetClientRect(&m_rcCtrl);
    }
    m_bTransparentChannel = transparent;
    m_bHasChannel = TRUE;
    return TRUE;
}

void CSkinSliderStatic::SetRange(int minimum, int maximum, BOOL redraw)
{
    m_nMin = minimum;
    m_nMax = maximum;
    if (redraw && IsWindow())
        Invalidate(FALSE);
}

// The minimum is tested last and therefore wins in an inverted range: with minimum 10 and maximum
// 5, position 7 becomes 5 and then 10.
int CSkinSliderStatic::Clamp(int position) const
{
    if (position > m_nMax)
        position = m_nMax;
    if (position < m_nMin)
        position = m_nMin;
    return position;
}

void CSkinSliderStatic::SetPos(int position)
{
    m_nPos = Clamp(position);
    if (IsWindow())
        Invalidate(FALSE);
}

int CSkinSliderStatic::SetPageSize(int page)
{
    int old = m_nPage;
    m_nPage = page;
    return old;
}

// Scales linearly over the width left between the margins and cuts off the fraction. With width
// 200, margins of 10 and range 0 to 100, position 25 gives 10 + 0.25 * 180 = 55.
int CSkinSliderStatic::PixelOfPos(int position) const
{
    const int room = m_nWidth - m_nMarginLeft - m_nMarginRight;
    if (m_nMax == m_nMin || room <= 0)
        return m_nMarginLeft;
    return m_nMarginLeft + static_cast<int>(static_cast<double>(position - m_nMin) / (m_nMax - m_nMin) * room);
}

// The inverse of PixelOfPos, also truncating: in the same setup pixel 55 gives 25, and pixel 56
// gives 25.55, which is still 25.
int CSkinSliderStatic::PosOfPixel(int pixel) const
{
    const int room = m_nWidth - m_nMarginLeft - m_nMarginRight;
    if (room <= 0)
        return m_nMin;
    return static_cast<int>(static_cast<double>(pixel - m_nMarginLeft) / room * (m_nMax - m_nMin) + m_nMin);
}

// Posted rather than sent, so the parent handles it after the input handler has returned; the
// position travels in the message as it was at this moment.
void CSkinSliderStatic::Notify(UINT message)
{
    HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::PostMessageW(parent, message, static_cast<WPARAM>(GetDlgCtrlID()), m_nPos);
}

// Draws columns from up to but not including to. The same column is used in source and target, so
// the active and channel parts meet without a shift. An empty or reversed span draws nothing.
void CSkinSliderStatic::DrawPart(HDC hdc, CBitmap& bitmap, CBitmap& mask, int from, int to)
{
    if (to <= from)
        return;
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old;
    if (m_bTransparentChannel && mask.m_hObject) {
        // With black text and white background the mask's 1 bits keep the target under SRCAND and
        // its 0 bits blacken it. SRCPAINT then adds the bitmap, whose key pixels BuildMask made
        // black.
        COLORREF oldText = ::SetTextColor(hdc, RGB(0, 0, 0));
        COLORREF oldBack = ::SetBkColor(hdc, RGB(255, 255, 255));
        old = ::SelectObject(mem, mask.m_hObject);
        ::BitBlt(hdc, from, 0, to - from, m_nHeight, mem, from, 0, SRCAND);
        ::SelectObject(mem, bitmap.m_hObject);
        ::BitBlt(hdc, from, 0, to - from, m_nHeight, mem, from, 0, SRCPAINT);
        ::SetTextColor(hdc, oldText);
        ::SetBkColor(hdc, oldBack);
    } else {
        old = ::SelectObject(mem, bitmap.m_hObject);
        ::BitBlt(hdc, from, 0, to - from, m_nHeight, mem, from, 0, SRCCOPY);
    }
    ::SelectObject(mem, old);
    DeleteDC(mem);
}

void CSkinSliderStatic::OnPaint()
{
    CPaintDC paint(this);
    PaintTo(paint);
}

void CSkinSliderStatic::PaintTo(HDC target)
{
    GetClientRect(&m_rcCtrl);
    CBufferedDC dc(CDC::FromHandle(target), m_rcCtrl, m_bTransparentChannel);
    // DrawFocusRect works by XOR, so a second call over the same pixels cancels the first.
    if (m_bFocusRectDrawn && (m_bTransparentChannel || !m_bHasChannel)) {
        ::DrawFocusRect(dc, &m_rcCtrl);
        m_bFocusRectDrawn = FALSE;
    }
    if (m_bHasChannel) {
        if (m_bActiveChannel) {
            // At pixel 55 of a 200 wide bar, columns 0 to 54 come from the active bitmap and 55 to
            // 199 from the channel.
            int pixel = PixelOfPos(m_nPos);
            DrawPart(dc, m_bmActive, m_bmActiveMask, 0, pixel);
            DrawPart(dc, m_bmChannel, m_bmChannelMask, pixel, m_nWidth);
        } else {
            DrawPart(dc, m_bmChannel, m_bmChannelMask, 0, m_nWidth);
        }
    }
    if (m_bFocus) {
        ::DrawFocusRect(dc, &m_rcCtrl);
        m_bFocusRectDrawn = TRUE;
    }
}

BOOL CSkinSliderStatic::OnEraseBkgnd(CDC*) { return TRUE; }

void CSkinSliderStatic::OnLButtonDown(UINT flags, CPoint point)
{
    SetCapture();
    // Must be set before the call below, because OnMouseMove ignores the point unless a drag is
    // on. That call makes the bar jump to the pressed spot at once.
    m_bDragging = TRUE;
    OnMouseMove(flags, point);
    Invalidate(FALSE);
}

void CSkinSliderStatic::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bDragging) {
        // Captured mouse input also reports points outside the window, so x is held within the
        // margins.
        int x = point.x;
        if (x > m_nWidth - m_nMarginRight)
            x = m_nWidth - m_nMarginRight;
        if (x < m_nMarginLeft)
            x = m_nMarginLeft;
        if (x != PixelOfPos(m_nPos)) {
            int position = Clamp(PosOfPixel(x));
            // A pixel that falls within the current unit changes nothing: the parent hears only changes.
            if (position != m_nPos) {
                m_nPos = position;
                Invalidate(FALSE);
                Notify(WM_SKINSLIDER_MOVING);
            }
        }
    }
    CStatic::OnMouseMove(flags, point);
}

void CSkinSliderStatic::OnLButtonUp(UINT, CPoint)
{
    ::ReleaseCapture();
    m_bDragging = FALSE;
    Invalidate(FALSE);
    Notify(WM_SKINSLIDER_MOVED);
}

void CSkinSliderStatic::OnKeyDown(UINT ch, UINT repeat, UINT flags)
{
    int position;
    switch (ch) {
    case VK_PRIOR:
        position = m_nPos - m_nPage;
        break;
    case VK_NEXT:
        position = m_nPos + m_nPage;
        break;
    case VK_END:
        position = m_nMax;
        break;
    case VK_HOME:
        position = m_nMin;
        break;
    case VK_RIGHT:
    case VK_DOWN:
        position = m_nPos + 1;
        break;
    case VK_LEFT:
    case VK_UP:
        position = m_nPos - 1;
        break;
    default:
        CStatic::OnKeyDown(ch, repeat, flags);
        return;
    }
    // A step past either end stops at the end: from 90 with page 20 in a range up to 100, the
    // result is 100. The message is posted even if the position did not change.
    m_nPos = Clamp(position);
    Invalidate(FALSE);
    Notify(WM_SKINSLIDER_MOVED);
}

void CSkinSliderStatic::OnSetFocus(CWnd*)
{
    m_bFocus = TRUE;
    Invalidate(FALSE);
}

void CSkinSliderStatic::OnKillFocus(CWnd*)
{
    m_bFocus = FALSE;
    Invalidate(FALSE);
}

void CSkinSliderStatic::OnDestroy()
{
    FreeBitmaps();
    // Keeps PaintTo from using the bitmaps just deleted.
    m_bHasChannel = FALSE;
    CStatic::OnDestroy();
}

LRESULT CSkinSliderStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETDLGCODE) {
        // While Tab is down the base class answers, so the dialog can move the focus. Otherwise
        // the control claims the arrow keys, which the dialog would use for navigation.
        if (GetKeyState(VK_TAB) < 0)
            return CStatic::WindowProc(message, wParam, lParam);
        return DLGC_WANTARROWS;
    }
    // A static is transparent to the mouse unless it notifies; this one is dragged.
    if (message == WM_NCHITTEST)
        return HTCLIENT;
    if (message == WM_PRINTCLIENT) {
        PaintTo(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}
