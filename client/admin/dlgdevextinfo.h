#pragma once
#include <windows.h>
#include <map>
#include "devices/devrecords.h"
#include "imagebutton.h"
#include "skindialog.h"
#include "statuslistctrl.h"

// The devices that need attention (template 365), on three tabs: their fee, a disk alarm, a long
// time offline. Everything comes from the device objects the client holds; the list is filled when a
// tab is chosen and stays as it is while the tab does. Main thread only.
class CDlgDevExtInfo : public CSkinDialog {
public:
    enum { IDD = 365 };

    explicit CDlgDevExtInfo(CWnd* pParent = nullptr);
    ~CDlgDevExtInfo() override;

    // Before the dialog is made.
    void SetDevices(const std::map<int, DevInfoRecord>& devices) { m_devices = devices; }
    int GetCurrentTab() const { return m_nTab; }
    CStatusListCtrl& GetList() { return m_list; }
    CImageButton& GetTabButton(int tab) { return m_tabs[tab]; }
    // How many times the list was filled.
    int GetRefillCount() const { return m_nRefills; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSizeExtra(UINT type, int cx, int cy) override;

private:
    void SelectTab(int tab, bool opening);
    void Refill();
    void FitTabsToCaptions();
    void Layout(int cx, int cy);

    std::map<int, DevInfoRecord> m_devices;
    CImageButton m_tabs[3];
    CStatusListCtrl m_list;
    int m_nTab;
    int m_nRefills;
};
