#pragma once
#include <windows.h>
#include "cdialog.h"
#include "imagebutton.h"

class CDlgDevTree;
class CDlgPollGroupTree;
class CLeftControlPanel;

// The tab bar of the left pane (IDD 199): three tab buttons over three stacked pages (device tree,
// poll groups, my map), one visible at a time, and the control panel under them. It creates, owns
// and frees the pages and the panel. Main thread only.
class CDlgLeftTabBar : public CDialog {
public:
    enum { IDD = 199, kDeviceTreePage = 0, kPollGroupPage = 1, kMyMapPage = 2 };
    explicit CDlgLeftTabBar(CWnd* pParent = nullptr);
    ~CDlgLeftTabBar() override;

    void SetPtzSwitchState(int light, int wiper, int extra);
    void SetStatusDevice(int deviceId);
    void ShowDeviceTreePage() { ShowPage(kDeviceTreePage); }
    void ShowPollGroupPage() { ShowPage(kPollGroupPage); }
    void ShowMyMapPage() { ShowPage(kMyMapPage); }
    // The my-map button and page go away for a user without the map lists.
    void HideMyMapTab();
    // Buttons along the top, pages under them, the control panel at the bottom.
    void Layout();

    CDlgDevTree* GetDeviceTreePage() const { return m_pDevTree; }
    CDlgPollGroupTree* GetPollGroupPage() const { return m_pPollGroups; }
    CDialog* GetMyMapPage() const { return m_pMyMap; }
    CLeftControlPanel* GetControlPanel() const { return m_pControlPanel; }
    CImageButton& GetTabButton(int page) { return m_btnTabs[page]; }
    CWnd* GetPage(int page) const;

    BOOL OnInitDialog() override;

protected:
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPrintClient(CDC* pDC, UINT flags) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowPage(int page);
    void SetUpButtons();

    CImageButton m_btnTabs[3];
    CDlgDevTree* m_pDevTree;
    CDlgPollGroupTree* m_pPollGroups;
    CDialog* m_pMyMap;
    CLeftControlPanel* m_pControlPanel;
};
