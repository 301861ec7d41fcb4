#pragma once
#include <windows.h>
#include <vector>
#include "ccombobox.h"
#include "cdialog.h"
#include "dlgserachuser.h"
#include "reportqueries.h"
#include "reportrecords.h"
#include "xlistctrl.h"

// What the search panel needs of the report window it sits in: its lists, the devices, and the
// queries of page 1.
class ISearchPanelHost {
public:
    enum { RowsPerPage = 21 };
    enum { KindUserLog = 0, KindAlarmLog = 1, KindTransparent = 2, KindVoltage = 3 };

    virtual ~ISearchPanelHost() = default;
    // The list of the kind (voltage shares the transparent data's).
    virtual CXListCtrl& GetList(int kind) = 0;
    // The client width of the report window.
    virtual int GetReportWidth() const = 0;
    virtual const std::vector<GPSDevInfo>& GetDevList() const = 0;
    virtual void SetSearchEntries(const std::vector<CSearchEntry>& entries) = 0;
    virtual void SetQueryKind(int kind) = 0;
    virtual int GetAlarmType() const = 0;
    virtual void SetAlarmType(int type) = 0;
    virtual void QueryUserLog(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount) = 0;
    virtual void QueryAlarmLog(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount,
                               int alarmType) = 0;
    virtual void QueryTransparent(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount) = 0;
};

// The search panel (dialog 5001) at the report window's left: what to search, the time range, the
// chosen users or terminals and the alarm type; Search starts page 1 through the report window.
class CDlgSearchOption : public CDialog, public ISearchChooserOwner {
public:
    // pHost is also the panel's parent window.
    CDlgSearchOption(ISearchPanelHost* pHost, CWnd* pParent);
    ~CDlgSearchOption() override;

    // 0 users (user log), 1 terminals (everything else).
    int GetChooserMode() const;
    // 0 user log, 1 alarm log, 2 transparent data, 3 voltage.
    int GetQueryKind() const;
    // Begin: date of 5000 with the time of 5002; end: date of 5001 with the time of 5003.
    void GetTimeRange(SYSTEMTIME& begin, SYSTEMTIME& end) const;
    // What list 5021 holds now.
    std::vector<CSearchEntry> ReadChosenEntries() const;
    // The chooser's: the terminals it offers, and the list it fills.
    const std::vector<GPSDevInfo>& GetChooserDevices() const override;
    CComboBox& GetChosenList() override { return m_comboChosen; }
    CComboBox& GetAlarmTypeList() { return m_comboAlarmType; }

    void OnKindChanged();
    void OnLogTypeChanged();
    void OnChoose();
    void OnSearch();

    // Runs the chooser; tests replace it.
    typedef void (*ChooserRunner)(CDlgSearchOption* panel, int mode);
    static void SetChooserRunner(ChooserRunner runner);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor) override;

private:
    void SetChooserCaptions(bool users);
    ISearchPanelHost* m_pHost;
    CComboBox m_comboChosen;
    CComboBox m_comboAlarmType;
    HBRUSH m_hBack;
};
