#pragma once
#include <string>
#include "alarmstatic.h"
#include "cfont.h"
#include "configpage.h"
#include "devblocks.h"
#include "scheduletarget.h"

// The device's alarm inputs, one at a time: name, contact, enabling and arming, scan interval, the week
// as seven bars changed through the week editor, and what the input sets off. Set writes the shown
// input's record only.
class CPageAlarmDlg : public CConfigPage, public CScheduleTarget {
public:
    // What Collect reads from the controls: the contact list's selection (-1 for none), edit texts, and
    // the check boxes of outputs, snapshot channels and record channels 1 to 4.
    struct Entry {
        bool bEnabled;
        std::string name;
        int nContact;
        bool bArmed;
        std::string scanInterval, recordTime, snapshots, outputTime;
        bool outputs[4], snapshotChannels[4], recordChannels[4];
        bool bBuzzer, bEmail;
    };

    CPageAlarmDlg();
    void* GetBlock(uint32_t command) override;
    void ShowParams() override;
    bool SaveParams() override;
    BOOL OnInitDialog() override;
    // Lists the inputs before the first read shows the selected one.
    void OnFirstShow() override;

    void SetTimeBucket(int enable, int day, int bucket, const SYSTEMTIME& start, const SYSTEMTIME& end,
                       int preset) override;
    bool ReadDay(int day, DevDaySchedule& schedule) const override;

    // The selected input's record in the controls and bars; nothing when the list is empty.
    void FillInput();
    // 1: the controls are in the selected input's record; 0: a number did not fit its byte (shown).
    int Collect();
    void FillDayBar(int input, int day, CAlarmStatic& bar);

    // Collect without windows. False, with the record unchanged, when a number is above 255 or no
    // number; an empty edit is 0.
    static bool CollectEntry(int input, const Entry& entry, DevAlarmInputRecord& record);
    const DevAlarmBlock& GetAlarmBlock() const { return m_block; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // The input the list shows, 0 when none is picked, -1 when the list is empty.
    int SelectedInput() const;
    Entry ReadEntry() const;
    void ApplyArming();
    void ApplyEnabling();
    void OpenEditor();

    DevAlarmBlock m_block;
    CAlarmStatic m_bars[7];
    CFont m_font;
};
