#pragma once
#include "cbutton.h"

// An owner-drawn check box: a flat 13 x 13 box with a three-line check mark and a caption.
// Clicks reach the parent as ordinary button notices; the owner reads m_bChecked.
class CFlatButton : public CButton {
public:
    CFlatButton();

    BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* pParent, UINT id);
    // Attaching adds BS_OWNERDRAW.
    void PreSubclassWindow() override;

    void SetCheck(int state);
    // No repaint.
    void SetTextColor(COLORREF colour) { m_crText = colour; }
    void DrawItem(LPDRAWITEMSTRUCT pDraw) override;

    BOOL m_bChecked;
    COLORREF m_crFrame;
    COLORREF m_crMark;
    COLORREF m_crText;

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    using CButton::Create;
};
