/*
 * Edits the alarm inputs of a device, one input at a time, on a block that holds records for four.
 * FillInput copies the selected record into the controls and the seven day bars; Collect goes the
 * other way, reading the controls into an Entry and letting CollectEntry check and store it. The
 * week's times take a separate path: SetTimeBucket writes them straight into the block and the
 * bar. The selection in the input list decides which record all of these use, and also which one
 * GetBlock hands out for the set command.
 */
#include "pagealarmdlg.h"
#include <string.h>
#include <algorithm>
#include "configpagetable.h"
#include "pagehost.h"
#include "dlgrecordsetting.h"
#include "tunedeckres.h"

namespace {
const int kInputs = 4;
const uint32_t kCmdGetAlarm = 0x2500;
const uint32_t kCmdSetAlarm = 0x2600;
const int kNameLimit = 16;
const int kNumberDigits = 3;
// The position in this table is the day index used for the days of a record and for m_bars, with
// Sunday at 0.
const int kBarIds[7] = {IDC_ALARM_BAR_SUNDAY,     IDC_ALARM_BAR_MONDAY,     IDC_ALARM_BAR_MONDAY + 1,
                        IDC_ALARM_BAR_MONDAY + 2, IDC_ALARM_BAR_MONDAY + 3, IDC_ALARM_BAR_MONDAY + 4,
                        IDC_ALARM_BAR_MONDAY + 5};
const int kOutputBoxes[4] = {IDC_ALARM_OUTPUT1, IDC_ALARM_OUTPUT1 + 1, IDC_ALARM_OUTPUT1 + 2, IDC_ALARM_OUTPUT1 + 3};
const int kSnapshotBoxes[4] = {IDC_ALARM_SNAPSHOT1, IDC_ALARM_SNAPSHOT2, IDC_ALARM_SNAPSHOT3, IDC_ALARM_SNAPSHOT4};
const int kRecordBoxes[4] = {IDC_ALARM_RECORD1, IDC_ALARM_RECORD1 + 1, IDC_ALARM_RECORD1 + 2, IDC_ALARM_RECORD1 + 3};
// What "Enable" enables: every control of the input but the bars and the input list.
const int kFollowEnable[] = {IDC_ALARM_NAME,        IDC_ALARM_CONTACT,   IDC_ALARM_SCAN,        IDC_ALARM_ARM,
                             IDC_ALARM_SET,         IDC_ALARM_RECORD1,   IDC_ALARM_RECORD1 + 1, IDC_ALARM_RECORD1 + 2,
                             IDC_ALARM_RECORD1 + 3, IDC_ALARM_SNAPSHOT1, IDC_ALARM_SNAPSHOT2,   IDC_ALARM_SNAPSHOT3,
                             IDC_ALARM_SNAPSHOT4,   IDC_ALARM_OUTPUT1,   IDC_ALARM_OUTPUT1 + 1, IDC_ALARM_OUTPUT1 + 2,
                             IDC_ALARM_OUTPUT1 + 3, IDC_ALARM_BUZZER,    IDC_ALARM_RECORD_TIME, IDC_ALARM_SNAPSHOTS,
                             IDC_ALARM_OUTPUT_TIME};
static_assert(sizeof(kFollowEnable) / sizeof(kFollowEnable[0]) == 21, "the controls after Enable");

// A number of one byte typed into an edit: empty is 0; false above 255 or for anything but digits.
bool ReadByte(const std::string& text, uint8_t* value)
{
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        // The limit is tested after each digit, so a long row of digits is refused before the int
        // can overflow: "256" fails at its third digit, while "255" passes.
        number = number * 10 + (c - '0');
        if (number > 255)
            return false;
    }
    *value = static_cast<uint8_t>(number);
    return true;
}

// Bits 0 to 3 from the boxes; the device's other bits as they were.
uint32_t MaskWith(uint32_t mask, const bool* boxes)
{
    // With a mask of 0xF5 and only the second box checked, clearing the low bits leaves 0xF0 and
    // the box adds 2, giving 0xF2.
    mask &= ~0xFu;
    for (int i = 0; i < 4; ++i) {
        if (boxes[i])
            mask |= 1u << i;
    }
    return mask;
}

void CheckBoxes(HWND page, const int* ids, uint32_t mask)
{
    // Box i shows bit i: a mask of 5 checks the first and the third box.
    for (int i = 0; i < 4; ++i)
        ::CheckDlgButton(page, ids[i], (mask >> i) & 1 ? BST_CHECKED : BST_UNCHECKED);
}

void ReadBoxes(HWND page, const int* ids, bool* boxes)
{
    for (int i = 0; i < 4; ++i)
        boxes[i] = ::IsDlgButtonChecked(page, ids[i]) == BST_CHECKED;
}
}  // namespace

CPageAlarmDlg::CPageAlarmDlg() : CConfigPage(IDD_PAGE_ALARM, kPageAlarm) { memset(&m_block, 0, sizeof(m_block)); }

// The get command takes the whole block with all four records, the set command just the record of
// the selected input. Without a selection the first record stands in, which keeps the index from
// going negative.
void* CPageAlarmDlg::GetBlock(uint32_t command)
{
    if (command == kCmdGetAlarm)
        return &m_block;
    if (command == kCmdSetAlarm)
        return &m_block.inputs[std::max(SelectedInput(), 0)];
    return nullptr;
}

BOOL CPageAlarmDlg::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    Translate();
    // Three digits still allow numbers up to 999, so the limit of one byte is checked again in
    // ReadByte when the entry is collected.
    const int numbers[] = {IDC_ALARM_SCAN, IDC_ALARM_RECORD_TIME, IDC_ALARM_SNAPSHOTS, IDC_ALARM_OUTPUT_TIME};
    for (int id : numbers)
        ::SendDlgItemMessageW(m_hWnd, id, EM_LIMITTEXT, kNumberDigits, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_ALARM_NAME, EM_LIMITTEXT, kNameLimit, 0);
    const std::string contacts[] = {GetLangText(IDS_ALARM_NORMALLY_OPEN), GetLangText(IDS_ALARM_NORMALLY_CLOSED)};
    FillList(IDC_ALARM_CONTACT, contacts, 2);
    // The bars' texts in the page's own face: a 20-point one overflows bars of this height.
    LOGFONTW face = {};
    // The font is made once and kept as a member, because the bars are given a pointer to it and
    // it has to live as long as they use it.
    if (!m_font.GetSafeHandle() && ::GetObjectW(GetFont(), sizeof(face), &face))
        m_font.CreateFontIndirect(&face);
    for (int d = 0; d < 7; ++d) {
        m_bars[d].SubclassDlgItem(kBarIds[d], this);
        m_bars[d].SetTextFont(&m_font);
    }
    memset(&m_block, 0, sizeof(m_block));
    return TRUE;
}

// A device reporting eight inputs gets a list of four, one reporting two gets two, and without a
// host the list stays empty.
void CPageAlarmDlg::OnFirstShow()
{
    // The block holds four, however many the device reports.
    FillNumberedList(IDC_ALARM_INPUT, IDS_ALARM_INPUT,
                     m_pHost ? std::min<int>(m_pHost->GetSysInfo().byAlarmIn, kInputs) : 0);
}

// Negative when no input is selected; callers must test for that or clamp it before using it as an
// index.
int CPageAlarmDlg::SelectedInput() const { return SelectedEntry(IDC_ALARM_INPUT, kInputs); }

void CPageAlarmDlg::ShowParams() { FillInput(); }

// Overwrites every control from the block, both after new parameters arrive and when another input
// is picked. Values typed into the controls reach the block only through Collect.
void CPageAlarmDlg::FillInput()
{
    const int i = SelectedInput();
    if (i < 0)
        return;
    const DevAlarmInputRecord& r = m_block.inputs[i];
    ::CheckDlgButton(m_hWnd, IDC_ALARM_ENABLE, r.byEnable ? BST_CHECKED : BST_UNCHECKED);
    SetItemTextA(IDC_ALARM_NAME, FieldText(r.szName, sizeof(r.szName)));
    ::SendDlgItemMessageW(m_hWnd, IDC_ALARM_CONTACT, CB_SETCURSEL, r.byContact, 0);
    ::CheckDlgButton(m_hWnd, IDC_ALARM_ARM, r.byArmed ? BST_CHECKED : BST_UNCHECKED);
    SetItemTextA(IDC_ALARM_SCAN, std::to_string(r.byScanInterval));
    CheckBoxes(m_hWnd, kOutputBoxes, r.dwOutputs);
    CheckBoxes(m_hWnd, kSnapshotBoxes, r.dwSnapshotChannels);
    CheckBoxes(m_hWnd, kRecordBoxes, r.dwRecordChannels);
    ::CheckDlgButton(m_hWnd, IDC_ALARM_BUZZER, r.byBuzzer ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_ALARM_EMAIL, r.byEmail ? BST_CHECKED : BST_UNCHECKED);
    SetItemTextA(IDC_ALARM_OUTPUT_TIME, std::to_string(r.byOutputTime));
    SetItemTextA(IDC_ALARM_RECORD_TIME, std::to_string(r.byRecordTime));
    SetItemTextA(IDC_ALARM_SNAPSHOTS, std::to_string(r.bySnapshots));
    // The bars belong to the selected input as well, so all seven are refilled along with the
    // other controls.
    for (int d = 0; d < 7; ++d)
        FillDayBar(i, d, m_bars[d]);
    // Arming first: "Enable" has the last word on the scan interval.
    ApplyArming();
    ApplyEnabling();
}

// Puts the day's four time spans into the bar. Only the time of day matters, but a segment takes
// full SYSTEMTIME values, so TodayAt supplies the date.
void CPageAlarmDlg::FillDayBar(int input, int day, CAlarmStatic& bar)
{
    if (input < 0 || input >= kInputs || day < 0 || day >= 7)
        return;
    const DevDaySchedule& schedule = m_block.inputs[input].days[day];
    for (int k = 0; k < 4; ++k) {
        const DevTimeBucket& b = schedule.buckets[k];
        bar.SetSegment(0, k, TodayAt(b.byStartHour, b.byStartMinute, b.byStartSecond),
                       TodayAt(b.byEndHour, b.byEndMinute, b.byEndSecond));
    }
    // The segments are stored even when the bar has no window yet; only the repaint needs one.
    if (bar.m_hWnd)
        ::RedrawWindow(bar.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// The button's caption names what the next click does, so it reads as disarm while the button is
// down. The scan interval can be edited only in that state.
void CPageAlarmDlg::ApplyArming()
{
    const bool down = ::IsDlgButtonChecked(m_hWnd, IDC_ALARM_ARM) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ALARM_SCAN), down);
    ::SetDlgItemTextW(m_hWnd, IDC_ALARM_ARM, TableTextW(down ? IDS_ALARM_DISARM : IDS_ALARM_ARM).c_str());
}

void CPageAlarmDlg::ApplyEnabling()
{
    // The enable box and the input list are not in the table, so a disabled input can be switched
    // on again and another one can be chosen.
    const bool on = ::IsDlgButtonChecked(m_hWnd, IDC_ALARM_ENABLE) == BST_CHECKED;
    for (int id : kFollowEnable)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
}

// Checks the entry and stores it in the record without touching any window. An interval of "300"
// is refused and the record stays as it was, while an empty one is stored as 0. The day schedules
// are not part of an entry and keep their values.
bool CPageAlarmDlg::CollectEntry(int input, const Entry& entry, DevAlarmInputRecord& record)
{
    if (input < 0 || input >= kInputs)
        return false;
    // Numbers are checked first: a refused one leaves the whole record as it was.
    uint8_t scan = 0, recordTime = 0, snapshots = 0, outputTime = 0;
    if (!ReadByte(entry.scanInterval, &scan) || !ReadByte(entry.recordTime, &recordTime) ||
        !ReadByte(entry.snapshots, &snapshots) || !ReadByte(entry.outputTime, &outputTime))
        return false;
    record.byInput = static_cast<uint8_t>(input);
    record.byEnable = entry.bEnabled ? 1 : 0;
    PutFieldText(record.szName, sizeof(record.szName), entry.name.c_str());
    // The list reports -1 when nothing is selected, and the contact type then stays as the device
    // gave it.
    if (entry.nContact >= 0)
        record.byContact = static_cast<uint8_t>(entry.nContact);
    record.byArmed = entry.bArmed ? 1 : 0;
    record.byScanInterval = scan;
    // Only the four low bits have boxes on the page, so the record's own mask is passed in to keep
    // its higher bits.
    record.dwOutputs = MaskWith(record.dwOutputs, entry.outputs);
    record.dwSnapshotChannels = MaskWith(record.dwSnapshotChannels, entry.snapshotChannels);
    record.dwRecordChannels = MaskWith(record.dwRecordChannels, entry.recordChannels);
    record.byBuzzer = entry.bBuzzer ? 1 : 0;
    record.byEmail = entry.bEmail ? 1 : 0;
    record.byRecordTime = recordTime;
    record.bySnapshots = snapshots;
    record.byOutputTime = outputTime;
    return true;
}

// Takes a plain copy of the controls with the numbers still as text, so that checking them is left
// entirely to CollectEntry.
CPageAlarmDlg::Entry CPageAlarmDlg::ReadEntry() const
{
    auto checked = [this](int id) { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; };
    Entry entry;
    entry.bEnabled = checked(IDC_ALARM_ENABLE);
    entry.name = GetItemTextA(IDC_ALARM_NAME);
    entry.nContact = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_ALARM_CONTACT, CB_GETCURSEL, 0, 0));
    entry.bArmed = checked(IDC_ALARM_ARM);
    entry.scanInterval = GetItemTextA(IDC_ALARM_SCAN);
    entry.recordTime = GetItemTextA(IDC_ALARM_RECORD_TIME);
    entry.snapshots = GetItemTextA(IDC_ALARM_SNAPSHOTS);
    entry.outputTime = GetItemTextA(IDC_ALARM_OUTPUT_TIME);
    ReadBoxes(m_hWnd, kOutputBoxes, entry.outputs);
    ReadBoxes(m_hWnd, kSnapshotBoxes, entry.snapshotChannels);
    ReadBoxes(m_hWnd, kRecordBoxes, entry.recordChannels);
    entry.bBuzzer = checked(IDC_ALARM_BUZZER);
    entry.bEmail = checked(IDC_ALARM_EMAIL);
    return entry;
}

// Returns 1 when the entry was stored and 0 otherwise. The prompt appears only for a refused
// number, as that is the one failure left once the input index is known to be valid.
int CPageAlarmDlg::Collect()
{
    const int i = SelectedInput();
    if (i < 0)
        return 0;
    if (CollectEntry(i, ReadEntry(), m_block.inputs[i]))
        return 1;
    ShowPrompt(IDS_ALARM_BYTE_RANGE);
    return 0;
}

bool CPageAlarmDlg::SaveParams()
{
    // A device without inputs gets nothing.
    return SelectedInput() >= 0 && Collect() == 1;
}

// Stores one time span of a day for the selected input and updates the bar in the same step, so
// that the bar and the block agree. The last argument is not used.
void CPageAlarmDlg::SetTimeBucket(int enable, int day, int bucket, const SYSTEMTIME& start, const SYSTEMTIME& end, int)
{
    const int i = SelectedInput();
    if (i < 0 || day < 0 || day >= 7 || bucket < 0 || bucket >= 4)
        return;
    DevDaySchedule& schedule = m_block.inputs[i].days[day];
    // The flag belongs to the whole day and not to one span, so when several spans of a day are
    // set, the value from the last call stays.
    schedule.byEnable = static_cast<uint8_t>(enable);
    // The alarm week has no presets: the seventh byte stays as read.
    DevTimeBucket& b = schedule.buckets[bucket];
    b.byStartHour = static_cast<uint8_t>(start.wHour);
    b.byStartMinute = static_cast<uint8_t>(start.wMinute);
    b.byStartSecond = static_cast<uint8_t>(start.wSecond);
    b.byEndHour = static_cast<uint8_t>(end.wHour);
    b.byEndMinute = static_cast<uint8_t>(end.wMinute);
    b.byEndSecond = static_cast<uint8_t>(end.wSecond);
    m_bars[day].SetSegment(0, bucket, start, end);
    if (m_bars[day].m_hWnd)
        ::RedrawWindow(m_bars[day].m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Hands out a copy, so changes to it reach the block only through SetTimeBucket. The schedule is
// left untouched when the day is out of range.
bool CPageAlarmDlg::ReadDay(int day, DevDaySchedule& schedule) const
{
    const int i = std::max(SelectedInput(), 0);
    if (day < 0 || day >= 7)
        return false;
    schedule = m_block.inputs[i].days[day];
    return true;
}

// DoModal returns only after the editor has closed, so the editor can live on the stack. The bars
// need no refill afterwards, since SetTimeBucket redraws them as spans are stored.
void CPageAlarmDlg::OpenEditor()
{
    CDlgRecordSetting editor(this, this);
    editor.m_nMode = CDlgRecordSetting::kModeAlarm;
    editor.m_nDay = -1;
    editor.DoModal();
}

BOOL CPageAlarmDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // BN_CLICKED is 0, so the control id has to be checked too; ids not handled here go on to the
    // base class.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (id) {
        case IDC_ALARM_ARM:
            ApplyArming();
            return TRUE;
        case IDC_ALARM_ENABLE:
            ApplyEnabling();
            return TRUE;
        case IDC_ALARM_SET:
            OpenEditor();
            return TRUE;
        default:
            break;
        }
    }
    // The index of the selected input has already changed at this point, so FillInput reads the
    // record of the new one.
    if (id == IDC_ALARM_INPUT && HIWORD(wParam) == CBN_SELCHANGE) {
        FillInput();
        return TRUE;
    }
    return CConfigPage::OnCommand(wParam, lParam);
}
