#pragma once
#include "cbitmap.h"
#include "cstatic.h"

// Posted to the parent: wParam the control's id, lParam the new position.
const UINT WM_SKINSLIDER_MOVING = WM_USER + 9425;  // 10449, while dragging changes the position
const UINT WM_SKINSLIDER_MOVED = WM_USER + 9426;   // 10450, button released or a key moved it

// A level bar drawn from a channel bitmap and an active bitmap (the part up to the position),
// optionally through masks of a transparent colour; dragged with the mouse or moved by keys.
class CSkinSliderStatic : public CStatic {
public:
    CSkinSliderStatic();

    // Bitmaps from the program's resources; channel id 0 removes them. transparentColor
    // 0xFF000000 takes the colour of the pixel at (x, y) of each bitmap.
    BOOL SetChannelBitmaps(UINT channelId, UINT activeId, BOOL transparent, COLORREF transparentColor = 0xFF000000,
                           int x = 0, int y = 0);
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    void SetPos(int position);
    int GetPos() const { return m_nPos; }
    int SetPageSize(int page);

    // The pixel of a position and the position of a pixel. A range or a track without room has
    // no scale: the left margin and the minimum.
    int PixelOfPos(int position) const;
    int PosOfPixel(int pixel) const;
    // The face into a DC at its origin (painting and WM_PRINTCLIENT).
    void PaintTo(HDC hdc);

    int m_nMax;
    int m_nMin;
    int m_nPos;
    int m_nPage;
    RECT m_rcCtrl;
    int m_nWidth;
    int m_nHeight;
    int m_nMarginLeft;
    int m_nMarginRight;
    BOOL m_bActiveChannel;
    BOOL m_bTransparentChannel;
    BOOL m_bHasChannel;
    BOOL m_bDragging;
    BOOL m_bFocus;
    BOOL m_bFocusRectDrawn;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnDestroy() override;

private:
    int Clamp(int position) const;
    void Notify(UINT message);
    void FreeBitmaps();
    static void BuildMask(CBitmap& bitmap, CBitmap& mask, COLORREF transparent, int x, int y);
    void DrawPart(HDC hdc, CBitmap& bitmap, CBitmap& mask, int from, int to);

    CBitmap m_bmChannel;
    CBitmap m_bmChannelMask;
    CBitmap m_bmActive;
    CBitmap m_bmActiveMask;
};
