#pragma once
#include <windows.h>
#include "cdialog.h"
#include "shadowwnd.h"
#include "skintitlebar.h"

// The frame of most dialogs: a 30-pixel title bar along the top, a 10-pixel bar along the bottom, a
// 1-pixel border in the theme's base colour, a white body, rounded corners and a drop shadow, all
// painted off screen. The skinned frame replaces the system's: the whole window is client area.
// Derived dialogs draw and lay out through the four hooks.
class CSkinDialog : public CDialog {
public:
    CSkinDialog(UINT templateId, CWnd* pParent);
    ~CSkinDialog() override;

    // End of WM_CREATE, both bars made; the result is not used.
    virtual int OnCreateExtra(LPCREATESTRUCTW lpCreateStruct);
    // Into the off-screen bitmap after the base and the body were filled.
    virtual void DrawExtra(HDC hdc);
    // During WM_SIZE, after the bars were moved and before the region is renewed.
    virtual void OnSizeExtra(UINT type, int cx, int cy);
    // Top-left corner of the child to (x, y) in client coordinates, size kept, repainted.
    virtual void MoveControl(int x, int y, CWnd* pChild);

    CSkinTitleBar* GetTitleBar() const { return m_pTitleBar; }
    CSkinTitleBar* GetBottomBar() const { return m_pBottomBar; }
    CShadowWnd& GetShadow() { return m_shadow; }

    // Everything one paint draws, into the DC over the client rectangle.
    void PaintTo(HDC hdc);

    BOOL OnInitDialog() override;
    int OnCreate(LPCREATESTRUCTW lpCreateStruct) override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* pParams) override;
    void OnPrintClient(CDC* pDC, UINT flags) override;

private:
    CSkinTitleBar* m_pTitleBar;
    CSkinTitleBar* m_pBottomBar;
    CShadowWnd m_shadow;
};
