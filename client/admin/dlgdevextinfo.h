#pragma once
#include <windows.h>
#include <map>
#include <vector>
#include "devices/devrecords.h"
#include "imagebutton.h"
#include "skindialog.h"
#include "statuslistctrl.h"

// The devices that need attention (template 365), on three tabs: their fee, a disk alarm, a long
// time offline. Everything comes from the device objects the client holds; the list is filled when a
// tab is chosen and stays as it is while the tab does. The list holds no rows of its own (owner data):
// a fleet's thousands of rows are counted in at once and their texts asked for as they are painted.
// Main thread only.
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
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnSizeExtra(UINT type, int cx, int cy) override;

private:
    struct Row {
        CString name, reason;
        int state;
    };
    void SelectTab(int tab, bool opening);
    void Refill();
    // The rows ordered by a column as the list's own sort orders them, then shown.
    void SortRows(int column, BOOL ascending);
    CString CellText(int row, int column) const;
    void FitTabsToCaptions();
    void Layout(int cx, int cy);

    std::map<int, DevInfoRecord> m_devices;
    CImageButton m_tabs[3];
    CStatusListCtrl m_list;
    // The tab's rows in list order.
    std::vector<Row> m_rows;
    int m_nTab;
    int m_nRefills;
};
