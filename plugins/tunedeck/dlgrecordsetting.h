#pragma once
#include <windows.h>
#include "cdialog.h"
#include "scheduletarget.h"

// The modal week editor: four time buckets entered once and written into every chosen weekday of the
// page that opened it (its target); the page shows them at once, the device gets them with its Set.
class CDlgRecordSetting : public CDialog {
public:
    enum { kModeRecord = 0, kModeAlarm = 1 };
    enum { kOutcomeWritten, kOutcomeNoDay, kOutcomeCleared };

    // What OK reads from the editor's controls.
    struct Entry {
        bool bWholeWeek;
        bool days[7];
        SYSTEMTIME starts[4];
        SYSTEMTIME ends[4];
        int presetIndex[4];  // selected item of each preset list, -1 for none
    };

    CDlgRecordSetting(CScheduleTarget* target, CWnd* pParent = nullptr);

    // OK's writes into the target: the chosen days, or, with no day and no time, the whole week cleared.
    // kOutcomeNoDay: times without a day; nothing is written.
    static int ApplyEntry(int mode, const Entry& entry, CScheduleTarget* target);

    int m_nMode;
    int m_nDay;  // -1: the user chooses; 0 to 6: that day only
    int m_bWholeWeek;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void OnWholeWeek();
    void LoadDay(int day);
    void SetPicker(int id, int hour, int minute, int second);
    SYSTEMTIME GetPicker(int id) const;
    Entry ReadEntry() const;

    CScheduleTarget* m_pTarget;
};
