#pragma once
#include <windows.h>
#include <vector>
#include "ccombobox.h"
#include "cdialog.h"

class CDlgReport;
struct CSearchEntry;

// The search panel (dialog 5001) at the report window's left: what to search, the time range, the
// chosen users or terminals and the alarm type; Search starts page 1 through the report window.
class CDlgSearchOption : public CDialog {
public:
    explicit CDlgSearchOption(CDlgReport* pReport);
    ~CDlgSearchOption() override;

    // 0 users (user log), 1 terminals (everything else).
    int GetChooserMode() const;
    // 0 user log, 1 alarm log, 2 transparent data, 3 voltage.
    int GetQueryKind() const;
    // Begin: date of 5000 with the time of 5002; end: date of 5001 with the time of 5003.
    void GetTimeRange(SYSTEMTIME& begin, SYSTEMTIME& end) const;
    // What list 5021 holds now.
    std::vector<CSearchEntry> ReadChosenEntries() const;
    CDlgReport* GetReport() const { return m_pReport; }
    CComboBox& GetChosenList() { return m_comboChosen; }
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
    CDlgReport* m_pReport;
    CComboBox m_comboChosen;
    CComboBox m_comboAlarmType;
    HBRUSH m_hBack;
};
