#pragma once
#include <windows.h>
#include "cdialog.h"

class CDlgLeftTabBar;

// The left side of the preview page (IDD 132): a frame around the tab bar, which it creates, owns
// and frees. Main thread only.
class CDlgLeftPane : public CDialog {
public:
    enum { IDD = 132 };
    explicit CDlgLeftPane(CWnd* pParent = nullptr);
    ~CDlgLeftPane() override;

    // After login: the tree panel starts, the poll groups load, the control panel applies its
    // settings; the my-map tab stays only for a user allowed the map lists.
    void UpdateTabs();
    // Flips the control panel's extended area and lays the tab bar out again.
    void ToggleLayoutFlag();

    CDlgLeftTabBar* GetTabBar() const { return m_pTabBar; }

    BOOL OnInitDialog() override;

protected:
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPrintClient(CDC* pDC, UINT flags) override;

private:
    void PlaceTabBar();
    void PaintTo(HDC hdc);

    CDlgLeftTabBar* m_pTabBar;
};
