/*
 * Edits four time spans and copies them into the weekdays of a schedule target. OnInitDialog sets
 * the controls up from the mode and the day, so both must be set before the dialog opens. OnOK
 * gathers the controls into an Entry with ReadEntry and hands it to ApplyEntry, which decides
 * between writing, refusing and clearing without touching a window. Throughout, a time of 00:00:00
 * stands for one not entered.
 */
#include "dlgrecordsetting.h"
#include <commctrl.h>
#include <stdio.h>
#include <string.h>
#include "langtext.h"
#include "tunedeckres.h"

namespace {
const int kPresetCount = 63;

// Only the clock part counts, because the pickers' times also carry a date.
bool IsMidnight(const SYSTEMTIME& time) { return time.wHour == 0 && time.wMinute == 0 && time.wSecond == 0; }

CString TableString(int id) { return CString(LangTextW(id)); }
}  // namespace

// The target is kept as a plain pointer and not owned, so it must outlive the dialog.
CDlgRecordSetting::CDlgRecordSetting(CScheduleTarget* target, CWnd* pParent)
    : CDialog(IDD_RECORD_SETTING, pParent), m_nMode(kModeRecord), m_nDay(-1), m_bWholeWeek(0), m_pTarget(target)
{
}

int CDlgRecordSetting::ApplyEntry(int mode, const Entry& entry, CScheduleTarget* target)
{
    bool anyDay = false;
    for (bool day : entry.days)
        anyDay = anyDay || day;
    // One time off midnight is enough: a span from 00:00:00 to 08:00:00 counts through its end.
    bool anyTime = false;
    for (int k = 0; k < 4; ++k)
        anyTime = anyTime || !IsMidnight(entry.starts[k]) || !IsMidnight(entry.ends[k]);
    // List items count from 0 and presets from 1, so item 4 gives preset 5 and no selection (-1)
    // gives 0. Alarm schedules have no presets to set.
    auto presetOf = [&](int k) {
        return mode == kModeRecord ? entry.presetIndex[k] + 1 : CScheduleTarget::kKeepPreset;
    };

    if (entry.bWholeWeek || anyDay) {
        // The enable value follows from the times alone, so ticked days with all times at midnight
        // are written as disabled.
        const int enable = anyTime ? 1 : 0;
        for (int d = 0; d < 7; ++d) {
            // Days that are not ticked keep their schedule.
            if (!entry.days[d] || !target)
                continue;
            for (int k = 0; k < 4; ++k)
                target->SetTimeBucket(enable, d, k, entry.starts[k], entry.ends[k], presetOf(k));
        }
        return kOutcomeWritten;
    }
    if (anyTime)
        return kOutcomeNoDay;
    // Neither day nor time was given, so all 28 buckets of the week are disabled and set to
    // midnight.
    SYSTEMTIME midnight = {};
    for (int d = 0; d < 7 && target; ++d) {
        for (int k = 0; k < 4; ++k)
            target->SetTimeBucket(0, d, k, midnight, midnight, presetOf(k));
    }
    return kOutcomeCleared;
}

BOOL CDlgRecordSetting::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(m_hWnd, IDD_RECORD_SETTING, nullptr);
    // The dialog's own line is its caption here: the editor is a window of its own, not a page.
    const std::wstring caption = LangTextW(IDD_RECORD_SETTING);
    if (!caption.empty())
        ::SetWindowTextW(m_hWnd, caption.c_str());
    // The picker ids must be consecutive and alternate start and end, since the other methods
    // reach span k at IDC_WEEK_START1 + 2 * k and the id after it.
    for (int id = IDC_WEEK_START1; id <= IDC_WEEK_END4; ++id) {
        ::SendDlgItemMessageW(m_hWnd, id, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"HH:mm:ss"));
        SetPicker(id, 0, 0, 0);
    }
    for (int k = 0; k < 4; ++k) {
        const int list = IDC_WEEK_PRESET1 + k;
        ::SendDlgItemMessageW(m_hWnd, list, CB_RESETCONTENT, 0, 0);
        // Filled in ascending order, so that an item's index is its preset less one; LoadDay and
        // ApplyEntry rely on this.
        for (int preset = 1; preset <= kPresetCount; ++preset) {
            wchar_t item[8];
            swprintf(item, 8, L"%d", preset);
            ::SendDlgItemMessageW(m_hWnd, list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        }
        ::SendDlgItemMessageW(m_hWnd, list, CB_SETCURSEL, 0, 0);
        if (m_nMode == kModeAlarm)
            ::ShowWindow(::GetDlgItem(m_hWnd, list), SW_HIDE);
    }
    if (m_nMode == kModeAlarm)
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_WEEK_PRESET_LABEL), SW_HIDE);
    // A fixed day is ticked and the day boxes are locked, so OK writes that day only. LoadDay
    // comes last because it selects in the filled lists and replaces the defaults set above.
    if (m_nMode == kModeRecord && m_nDay >= 0 && m_nDay < 7) {
        for (int d = 0; d < 7; ++d)
            ::EnableWindow(::GetDlgItem(m_hWnd, IDC_WEEK_SUNDAY + d), FALSE);
        ::CheckDlgButton(m_hWnd, IDC_WEEK_SUNDAY + m_nDay, BST_CHECKED);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_WEEK_WHOLE), SW_HIDE);
        LoadDay(m_nDay);
    }
    return TRUE;
}

void CDlgRecordSetting::LoadDay(int day)
{
    DevDaySchedule schedule = {};
    // When the day can't be read, the pickers stay at midnight and the lists at preset 1.
    if (!m_pTarget || !m_pTarget->ReadDay(day, schedule))
        return;
    for (int k = 0; k < 4; ++k) {
        const DevTimeBucket& bucket = schedule.buckets[k];
        SetPicker(IDC_WEEK_START1 + 2 * k, bucket.byStartHour, bucket.byStartMinute, bucket.byStartSecond);
        SetPicker(IDC_WEEK_START1 + 2 * k + 1, bucket.byEndHour, bucket.byEndMinute, bucket.byEndSecond);
        // A preset outside 1 to 63 selects nothing.
        const int item = bucket.byPreset >= 1 && bucket.byPreset <= kPresetCount ? bucket.byPreset - 1 : -1;
        ::SendDlgItemMessageW(m_hWnd, IDC_WEEK_PRESET1 + k, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    }
    ::CheckDlgButton(m_hWnd, IDC_WEEK_ENABLE, schedule.byEnable ? BST_CHECKED : BST_UNCHECKED);
}

void CDlgRecordSetting::SetPicker(int id, int hour, int minute, int second)
{
    // The control needs a valid date even though it shows only the time.
    SYSTEMTIME time = CScheduleTarget::TodayAt(hour, minute, second);
    ::SendDlgItemMessageW(m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

SYSTEMTIME CDlgRecordSetting::GetPicker(int id) const
{
    SYSTEMTIME time = {};
    // A picker without a valid time reads as all zeros, which ApplyEntry takes as not entered.
    if (::SendDlgItemMessageW(m_hWnd, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID)
        memset(&time, 0, sizeof(time));
    return time;
}

void CDlgRecordSetting::OnWholeWeek()
{
    ::CheckDlgButton(m_hWnd, IDC_WEEK_WHOLE, BST_UNCHECKED);
    // Each click flips the state, and the button's text then names what the next click does. The
    // first click ticks all seven days and sets each span to 00:00:00 to 23:59:59; the second
    // unticks them and returns the spans to midnight.
    m_bWholeWeek = m_bWholeWeek ? 0 : 1;
    ::SetDlgItemTextW(m_hWnd, IDC_WEEK_WHOLE, TableString(m_bWholeWeek ? IDS_WEEK_CLEAR : IDS_WEEK_ALL));
    for (int d = 0; d < 7; ++d)
        ::CheckDlgButton(m_hWnd, IDC_WEEK_SUNDAY + d, m_bWholeWeek ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_WEEK_ENABLE, m_bWholeWeek ? BST_CHECKED : BST_UNCHECKED);
    for (int k = 0; k < 4; ++k) {
        SetPicker(IDC_WEEK_START1 + 2 * k, 0, 0, 0);
        if (m_bWholeWeek)
            SetPicker(IDC_WEEK_START1 + 2 * k + 1, 23, 59, 59);
        else
            SetPicker(IDC_WEEK_START1 + 2 * k + 1, 0, 0, 0);
    }
}

CDlgRecordSetting::Entry CDlgRecordSetting::ReadEntry() const
{
    Entry entry = {};
    entry.bWholeWeek = m_bWholeWeek != 0;
    for (int d = 0; d < 7; ++d)
        entry.days[d] = ::IsDlgButtonChecked(m_hWnd, IDC_WEEK_SUNDAY + d) == BST_CHECKED;
    for (int k = 0; k < 4; ++k) {
        entry.starts[k] = GetPicker(IDC_WEEK_START1 + 2 * k);
        entry.ends[k] = GetPicker(IDC_WEEK_START1 + 2 * k + 1);
        // CB_GETCURSEL gives -1 when nothing is selected.
        entry.presetIndex[k] = static_cast<int>(
            ::SendDlgItemMessageW(m_hWnd, IDC_WEEK_PRESET1 + k, CB_GETCURSEL, 0, 0));
    }
    return entry;
}

void CDlgRecordSetting::OnOK()
{
    // Times without a day keep the editor open with its entries intact. The controls are read
    // before the base class closes the dialog.
    if (ApplyEntry(m_nMode, ReadEntry(), m_pTarget) == kOutcomeNoDay) {
        ::MessageBoxW(m_hWnd, TableString(IDS_WEEK_NO_DAY), TableString(IDS_WEEK_NOTE), MB_OK);
        return;
    }
    CDialog::OnOK();
}

BOOL CDlgRecordSetting::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only a click on the whole-week button is handled here; other commands go to the base class.
    if (LOWORD(wParam) == IDC_WEEK_WHOLE && HIWORD(wParam) == BN_CLICKED) {
        OnWholeWeek();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
