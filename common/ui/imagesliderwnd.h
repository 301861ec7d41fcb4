#pragma once
#include "cwnd.h"

class CUiImage;

// A slider drawn from pictures: background, a narrow track, a thumb and a second thumb picture
// while dragging. A press held 300 ms on the thumb drags it; a click on the track jumps there.
class CImageSliderWnd : public CWnd {
public:
    CImageSliderWnd();
    ~CImageSliderWnd() override;

    BOOL LoadBackImage(LPCWSTR path);
    BOOL LoadThumbImage(LPCWSTR path);
    BOOL LoadThumbDownImage(LPCWSTR path);
    BOOL LoadChannelImage(LPCWSTR path);
    BOOL LoadTrackImage(LPCWSTR path);
    // Ignored while dragging.
    void SetPos(int position);
    int GetPos() const { return m_nPos; }
    // Position of a client x, rounded by its first decimal and kept within 0 to the range.
    void SetPosFromPoint(int x);
    // The face into a DC at its origin (painting and WM_PRINTCLIENT).
    void PaintTo(HDC hdc);

    COLORREF m_crBack;
    double m_dPixelsPerUnit;
    RECT m_rcThumb;
    RECT m_rcTrack;
    int m_nMarginLeft;
    int m_nMarginRight;
    int m_nTrackHeight;
    int m_nThumbWidth;
    int m_nRange;
    int m_nPos;
    BOOL m_bDragging;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;

private:
    void Layout(const RECT& client);

    CUiImage* m_pBack;
    CUiImage* m_pThumb;
    CUiImage* m_pThumbDown;
    CUiImage* m_pChannel;
    CUiImage* m_pTrack;
};
