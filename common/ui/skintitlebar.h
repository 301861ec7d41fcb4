#pragma once
#include <windows.h>
#include "cwnd.h"
#include "imagebutton.h"

// The bar a skinned dialog puts along its top edge (caption, close button, dragging) or, in bottom
// mode, along its bottom edge (decoration only). Its close button's command 2000 closes the parent
// through WM_CLOSE, so the dialog's own close handling runs.
class CSkinTitleBar : public CWnd {
public:
    enum : UINT { kCloseCommand = 2000 };

    CSkinTitleBar();

    // Before the window is created.
    void SetBottomBar(BOOL bottom) { m_bBottom = bottom; }
    BOOL IsBottomBar() const { return m_bBottom; }
    CImageButton& GetCloseButton() { return m_btnClose; }

    // The band, and for a top bar the caption, into the DC over the client rectangle.
    void PaintTo(HDC hdc);

    int OnCreate(LPCREATESTRUCTW lpCreateStruct) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnDestroy() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPrintClient(CDC* pDC, UINT flags) override;

private:
    CImageButton m_btnClose;
    BOOL m_bBottom;
};
