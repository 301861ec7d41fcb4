#pragma once
#include <windows.h>
#include "csliderctrl.h"
#include "parentsnapshot.h"

// A trackbar with the system's range, position and scroll notices, painted through custom draw:
// a background colour, a flat channel with a progress part up to its own position, and
// optionally its own thumb in colours that follow the pointer. The parent's pixels show through
// wherever the drawing is not pure white.
class CProSliderCtrl : public CSliderCtrl {
public:
    CProSliderCtrl();

    COLORREF SetBackgroundColor(COLORREF colour);
    COLORREF SetThumbColor(COLORREF colour);
    COLORREF SetProgressColor(COLORREF colour);
    COLORREF SetChannelColor(COLORREF colour);
    void SetProgressRange(int low, int high);
    int SetProgressPos(int position);
    int GetProgressPos() const { return m_nProgressPos; }
    // The parent's pixels behind the slider come from its own paint at every paint of the slider
    // (the parent answers WM_PRINTCLIENT), not from a picture of the screen taken once.
    void TakeBackgroundFromParentPaint() { m_snapshot.TakeFromParentPaint(m_crBack); }

    COLORREF m_crBack;
    COLORREF m_crProgress;
    COLORREF m_crChannel;
    short m_nProgressLow;
    short m_nProgressHigh;
    int m_nProgressPos;
    COLORREF m_crThumbHot;
    COLORREF m_crThumbNormal;
    COLORREF m_crThumbPressed;
    COLORREF m_crThumb;
    BOOL m_bDrawBackground;
    BOOL m_bOwnThumb;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    void Redraw();
    void DrawChannel(HDC hdc, RECT rc);
    void DrawThumb(HDC hdc, RECT rc, UINT state);

    CParentSnapshot m_snapshot;
};
