/*
 * Runs the dialog that edits one device's alarm linkage on a working copy, m_record. Selecting a
 * device in the tree copies its record from CAlarmLinkStore into m_record, and ShowRecord and
 * ShowEntry put the copy into the controls. Input travels back in two steps: CollectEntry writes
 * the controls into the entry of m_nCurrentType, and CollectRecord adds the daily period and hands
 * out the whole record for saving. CollectEntry must therefore run before m_nCurrentType changes.
 * m_bChanged records unsaved input, and m_bFilling keeps the dialog's own updates from setting it.
 */
#include "alarms/dlgalarmlink.h"
#include <commctrl.h>
#include <shellapi.h>
#include <cstring>
#include "alarms/alarmlinkage.h"
#include "alarms/alarmlinkstore.h"
#include "devices/devbase.h"
#include "devices/devlistenerregistry.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "devices/devtreeimages.h"
#include "alarms/dlgalarmparam.h"
#include "devices/dlgselectdevices.h"
#include "core/dlgtexts.h"
#include "alarms/eventpanelres.h"
#include "core/langtext.h"
#include "messageboxdlg.h"
#include "paths.h"
#include "vxcommctrl.h"

namespace {
constexpr int kSaveFailedTextId = 22500;
constexpr int kNotANumberTextId = 22501;
// Byte 200 of the device record: class 8 lists type 2 in two variants.
constexpr int kTwoSpeedClass = 8;
// Matches the two type ranges ListAlarmTypes gives to inputs: 19 to 26 for the first eight and 41
// to 44 for the other four.
constexpr int kMaxIoInputs = 12;

// The controls EnableSet switches together, depending on whether a device is selected. The tree is
// left out, so a device can still be picked while the rest is disabled.
const int kEnableSet[] = {IDC_ALARMLINK_TYPES,     IDC_ALARMLINK_PREVIEW,     IDC_ALARMLINK_CHANNELS,
                          IDC_ALARMLINK_STREAMS,   IDC_ALARMLINK_SOUND,       IDC_ALARMLINK_SOUNDS,
                          IDC_ALARMLINK_COUNT,     IDC_ALARMLINK_MAPLOCK,     IDC_ALARMLINK_ARMED,
                          IDC_ALARMLINK_START,     IDC_ALARMLINK_END,         IDC_ALARMLINK_SAVE,
                          IDC_ALARMLINK_SAVE_COPY, IDC_ALARMLINK_SET_DEFAULT, IDC_ALARMLINK_LOAD_DEFAULT,
                          IDC_ALARMLINK_LISTEN,    IDC_ALARMLINK_RECORD,      IDC_ALARMLINK_RECORD_SECONDS};

// Joins text 31004, the number in brackets and the given text, so that one alarm type can be
// listed once for each variant.
CString TypeText(int textId, int number)
{
    CString text;
    text.Format(L"%s(%d)%s", static_cast<LPCWSTR>(LangText(31004)), number, static_cast<LPCWSTR>(LangText(textId)));
    return text;
}

// The wait cursor while the store writes its file.
class WaitCursor {
public:
    // SetCursor returns the cursor it replaces, which the destructor puts back. Callers keep the
    // object in an inner block, so the old cursor is back before the result message opens.
    WaitCursor() : m_old(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { ::SetCursor(m_old); }

private:
    HCURSOR m_old;
};
}  // namespace

CDlgAlarmLink::CDlgAlarmLink(CWnd* pParent, const CString& soundFolder, PlaySoundFn play)
    : CSkinDialog(IDD, pParent), m_strSoundFolder(soundFolder), m_play(std::move(play)), m_record{}
{
    // The template names the date-time picker's class.
    EnsureCommonControls();
}

CDlgAlarmLink::~CDlgAlarmLink()
{
    // The window has to go while this is still a CDlgAlarmLink: once the base destructor runs,
    // virtual calls no longer reach OnDestroy here, and the tree would stay registered after its
    // member is gone.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDlgAlarmLink::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    // Stays set until the end of the method, because filling the controls can send the same
    // notifications as the operator's input.
    m_bFilling = true;
    SetWindowText(LangText(30001));
    static const DlgText kTexts[] = {
        {IDC_ALARMLINK_TYPE_LABEL, 30002},    {IDC_ALARMLINK_LINK_LABEL, 30003},   {IDC_ALARMLINK_PREVIEW, 30012},
        {IDC_ALARMLINK_CHANNEL_LABEL, 30011}, {IDC_ALARMLINK_STREAM_LABEL, 30027}, {IDC_ALARMLINK_SOUND, 30013},
        {IDC_ALARMLINK_SOUND_LABEL, 30010},   {IDC_ALARMLINK_LISTEN, 30024},       {IDC_ALARMLINK_COUNT_LABEL, 30009},
        {IDC_ALARMLINK_COUNT_RANGE, 30025},   {IDC_ALARMLINK_MAPLOCK, 30007},      {IDC_ALARMLINK_RECORD, 30031},
        {IDC_ALARMLINK_RECORD_LABEL, 30032},  {IDC_ALARMLINK_PARAMS, 39041},       {IDC_ALARMLINK_PERIOD_GROUP, 30004},
        {IDC_ALARMLINK_ARMED, 30005},         {IDC_ALARMLINK_TO, 30006},           {IDC_ALARMLINK_SAVE, 30022},
        {IDC_ALARMLINK_SAVE_COPY, 30023},     {IDC_ALARMLINK_SET_DEFAULT, 30028},  {IDC_ALARMLINK_LOAD_DEFAULT, 30029},
        {IDC_ALARMLINK_DEFAULT_NOTE, 30030},  {IDC_ALARMLINK_SOUND_NOTE, 30034},   {IDC_ALARMLINK_BROWSE, 39764},
        {IDC_ALARMLINK_RECORD_RANGE, 30048}};
    ApplyDlgTexts(m_hWnd, kTexts);
    SetDlgItemText(IDC_ALARMLINK_SOUND_FOLDER, CString(GetProgramFolder()) + L"AlarmWav");
    m_types.SubclassDlgItem(IDC_ALARMLINK_TYPES, this);
    m_channels.SubclassDlgItem(IDC_ALARMLINK_CHANNELS, this);
    m_streams.SubclassDlgItem(IDC_ALARMLINK_STREAMS, this);
    m_sounds.SubclassDlgItem(IDC_ALARMLINK_SOUNDS, this);
    m_start.SubclassDlgItem(IDC_ALARMLINK_START, this);
    m_end.SubclassDlgItem(IDC_ALARMLINK_END, this);
    // Item 0 is the sub stream (1), item 1 the main stream (0).
    m_streams.AddString(LangText(16055));
    m_streams.AddString(LangText(16054));
    FillSoundList();

    CheckDlgButton(IDC_ALARMLINK_ARMED, BST_CHECKED);
    m_tree.SubclassDlgItem(IDC_ALARMLINK_TREE, this);
    // A tree control does not own its normal image list, so the list is a member and lives as long
    // as the tree. If the icons fail to load, the tree simply has none.
    if (LoadDeviceIcons(m_images))
        m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    // Until a device is selected the list holds one item with type 0. FillTypeList replaces it
    // with the device's own types.
    m_types.SetItemData(m_types.AddString(LangText(16055)), 0);
    m_types.SetCurSel(0);
    // Hiding the box does not cut it off from the data: ShowEntry still sets it and CollectEntry
    // still reads it, so a stored nMonitor flag survives editing while the box is hidden.
    if (!CDevTreeHost::Get().GetDisplayFlag(5))
        if (CWnd* mapLock = GetDlgItem(IDC_ALARMLINK_MAPLOCK))
            mapLock->ShowWindow(SW_HIDE);

    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    registry.RebuildTree(&m_tree, LangText(11003), 0, 0, 0);
    // The registry is given the address of m_tree here, so OnDestroy has to unregister it before
    // the dialog goes away.
    registry.RegisterTree(&m_tree, LangText(11003), 0, 0, this, 0);

    m_start.SetFormat(L"HH':'mm':'ss");
    m_end.SetFormat(L"HH':'mm':'ss");
    m_start.SetTime(TimeOfDay(0));
    // 86399 is 23:59:59, the last second of the day, so the pickers start out with the full day.
    m_end.SetTime(TimeOfDay(86399));
    EnableSet(false);
    m_bFilling = false;
    return TRUE;
}

// The type numbers returned here become the item data of the type list and later the key for
// GetLinkEntryIndex. The order matters too, because FillTypeList selects the first item. A DVS
// device gets the common types and, if its device type is 1 or 3, its inputs.
std::vector<CDlgAlarmLink::AlarmTypeItem> CDlgAlarmLink::ListAlarmTypes(const CDevBase& device)
{
    std::vector<AlarmTypeItem> items;
    if (device.GetProtocolKind() == kTwoSpeedClass) {
        items.push_back({TypeText(64008, 1), 2});
        items.push_back({TypeText(64008, 5), 48});
    } else {
        items.push_back({LangText(31004), 2});
    }
    struct TypeRow {
        int textId;
        int type;
    };
    static const TypeRow kCommon[] = {{31005, 3}, {31006, 4}, {31012, 10}, {31024, 15}};
    for (const TypeRow& row : kCommon)
        items.push_back({LangText(row.textId), row.type});
    if (!device.IsDvs()) {
        items.push_back({LangText(31025), 18});
        if (device.IsMdvr()) {
            static const TypeRow kMdvr[] = {{31008, 6},  {31013, 11}, {31023, 14}, {31011, 9},  {31068, 46},
                                        {31069, 47}, {31072, 49}, {31029, 29}, {31031, 31}, {31033, 33},
                                        {31030, 30}, {31032, 32}, {31034, 34}};
            for (const TypeRow& row : kMdvr)
                items.push_back({LangText(row.textId), row.type});
        }
        items.push_back({LangText(31027), 27});
        items.push_back({LangText(31028), 28});
    }
    if (device.GetType() == 1 || device.GetType() == 3) {
        // Inputs past the twelfth have no entry in the record, so they are not offered.
        const int inputs = device.GetIoCount() < kMaxIoInputs ? device.GetIoCount() : kMaxIoInputs;
        // The numbering jumps because 27 and 28 are already used by types listed above: input
        // index 7 gets 26, index 8 gets 41 and index 11 gets 44.
        for (int i = 0; i < inputs; ++i)
            items.push_back({device.GetIoName(i), i < 8 ? 19 + i : 41 + (i - 8)});
    }
    return items;
}

// Converts the name to ANSI and back and accepts it if nothing changed. A name of 31 plain ASCII
// characters needs 32 bytes with its NUL and passes; one of 32 characters needs 33 and is refused.
// Null and empty names are refused as well.
bool CDlgAlarmLink::IsStorableSoundName(LPCWSTR name)
{
    if (!name || !*name)
        return false;
    char ansi[64] = {};
    BOOL lossy = FALSE;
    // WC_NO_BEST_FIT_CHARS stops Windows from quietly swapping a character for a similar one; such
    // a character sets `lossy` instead. A name too long for the buffer makes the call return 0,
    // which the next test refuses.
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, ansi, sizeof ansi, nullptr, &lossy);
    // The count holds the NUL; the field keeps 31 bytes and its NUL.
    if (bytes <= 0 || bytes > static_cast<int>(sizeof(AlarmLinkEntry::szSoundFile)) || lossy)
        return false;
    wchar_t back[64] = {};
    if (MultiByteToWideChar(CP_ACP, 0, ansi, -1, back, 64) <= 0)
        return false;
    return wcscmp(back, name) == 0;
}

int CDlgAlarmLink::SecondsOfDay(const SYSTEMTIME& time) { return time.wHour * 3600 + time.wMinute * 60 + time.wSecond; }

// Inverse of SecondsOfDay: 3725 becomes 01:02:05, from 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60
// = 5. A value outside 0 to 86399 becomes midnight, so a bad stored number still gives the picker
// a valid time.
SYSTEMTIME CDlgAlarmLink::TimeOfDay(int seconds)
{
    if (seconds < 0 || seconds > 86399)
        seconds = 0;
    SYSTEMTIME time = {};
    // The picker needs a valid date beside the time of day.
    GetLocalTime(&time);
    time.wHour = static_cast<WORD>(seconds / 3600);
    time.wMinute = static_cast<WORD>(seconds / 60 % 60);
    time.wSecond = static_cast<WORD>(seconds % 60);
    time.wMilliseconds = 0;
    return time;
}

// Rebuilds the list from the folder. This drops the selection, so a caller that wants to keep one
// has to call SelectSound afterwards.
void CDlgAlarmLink::FillSoundList()
{
    // The former value is restored at the end instead of false, because callers such as
    // OnInitDialog may be in the middle of filling themselves. The other filling methods do the
    // same.
    const bool filling = m_bFilling;
    m_bFilling = true;
    m_sounds.ResetContent();
    // The blank first item stands for no sound file; an entry with an empty name selects it.
    m_sounds.AddString(L"");
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(m_strSoundFolder + L"*.wav", &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsStorableSoundName(found.cFileName))
                m_sounds.AddString(found.cFileName);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    m_bFilling = filling;
}

// Selects the first item equal to the name. If there is none, index -1 clears the selection.
void CDlgAlarmLink::SelectSound(const CString& name)
{
    int index = -1;
    for (int i = 0; i < m_sounds.GetCount() && index < 0; ++i) {
        CString item;
        m_sounds.GetLBText(i, item);
        if (item == name)
            index = i;
    }
    m_sounds.SetCurSel(index);
}

// Coarse switch for the whole set. After enabling, ShowRecord has to follow, since
// EnableEntryControls then disables again what the check boxes rule out.
void CDlgAlarmLink::EnableSet(bool enable)
{
    for (int id : kEnableSet)
        if (HWND control = ::GetDlgItem(m_hWnd, id))
            ::EnableWindow(control, enable ? TRUE : FALSE);
}

// Returns null when nothing is selected or the row is not a device. The item data may be read as a
// CDevBase pointer only after IsDeviceTreeItem has confirmed the row.
CDevBase* CDlgAlarmLink::SelectedDevice() const
{
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item || !CDevListenerRegistry::IsDeviceTreeItem(&m_tree, item))
        return nullptr;
    return reinterpret_cast<CDevBase*>(m_tree.GetItemData(item));
}

// Decides whether the selection may leave the current device. Unsaved input leads to a question:
// Cancel drops the changes and lets the selection move, while OK saves first and holds the
// selection if the input is invalid.
bool CDlgAlarmLink::OnTreeChanging()
{
    if (m_nCurrentDevice == -1 || !m_bChanged)
        return true;
    if (!Ask(30020)) {
        m_bChanged = false;
        return true;
    }
    return Save();
}

void CDlgAlarmLink::OnTreeSelected()
{
    CDevBase* device = SelectedDevice();
    if (!device) {
        EnableSet(false);
        // With -1 here, saving, copying, setting the default and changing the type all return at
        // once, so leftovers in m_record cannot be stored for a device.
        m_nCurrentDevice = -1;
        return;
    }
    EnableSet(true);
    // The type list has to be filled before ShowRecord, which takes the current type from the
    // list's selection.
    FillTypeList(*device);
    m_nCurrentDevice = device->GetId();
    CAlarmLinkStore::GetInstance().Get(m_nCurrentDevice, &m_record);
    ShowRecord(*device);
    m_bChanged = false;
}

void CDlgAlarmLink::FillTypeList(const CDevBase& device)
{
    const bool filling = m_bFilling;
    m_bFilling = true;
    m_types.ResetContent();
    for (const AlarmTypeItem& item : ListAlarmTypes(device))
        m_types.SetItemData(m_types.AddString(item.text), static_cast<DWORD_PTR>(item.type));
    m_types.SetCurSel(0);
    m_bFilling = filling;
}

// Shows m_record for the device: channels, daily period and the entry of the selected type. The
// caller must have filled m_record and the type list.
void CDlgAlarmLink::ShowRecord(const CDevBase& device)
{
    const bool filling = m_bFilling;
    m_bFilling = true;
    m_channels.ResetContent();
    for (int i = 0; i < device.GetChannelCount(); ++i)
        m_channels.AddString(device.GetChannelName(i));
    m_channels.SetCurSel(0);
    CheckDlgButton(IDC_ALARMLINK_ARMED, m_record.nArmed ? BST_CHECKED : BST_UNCHECKED);
    m_start.SetTime(TimeOfDay(m_record.nWindowStart));
    m_end.SetTime(TimeOfDay(m_record.nWindowEnd));
    const int selected = m_types.GetCurSel();
    m_nCurrentType = selected >= 0 ? static_cast<int>(m_types.GetItemData(selected)) : 0;
    // For type 4 the channel list stays disabled even when preview is checked; see
    // EnableEntryControls.
    m_bChannelChoice = m_nCurrentType != 4;
    ShowEntry();
    m_bFilling = filling;
}

// Points into m_record, so writing through it changes the working copy at once. It is null for a
// type without an entry; ShowEntry then leaves the controls alone and CollectEntry succeeds
// without storing anything.
AlarmLinkEntry* CDlgAlarmLink::CurrentEntry()
{
    const int index = GetLinkEntryIndex(m_nCurrentType);
    return index >= 0 ? &m_record.entries[index] : nullptr;
}

void CDlgAlarmLink::ShowEntry()
{
    AlarmLinkEntry* entry = CurrentEntry();
    if (!entry)
        return;
    const bool filling = m_bFilling;
    m_bFilling = true;
    CheckDlgButton(IDC_ALARMLINK_PREVIEW, entry->nPreview ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_ALARMLINK_SOUND, entry->nSound ? BST_CHECKED : BST_UNCHECKED);
    // One byte longer than the field, so the text ends in a NUL even if the field is filled to its
    // last byte.
    char name[sizeof entry->szSoundFile + 1] = {};
    memcpy(name, entry->szSoundFile, sizeof entry->szSoundFile);
    wchar_t wide[64] = {};
    MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 64);
    wide[63] = 0;
    SelectSound(wide);
    if (m_sounds.GetCurSel() >= 0)
        m_strSoundFile = wide;
    CString number;
    number.Format(L"%d", entry->nPlayCount);
    // Setting the text of an edit field sends EN_CHANGE. Without m_bFilling, merely showing an
    // entry would mark it as changed.
    SetDlgItemText(IDC_ALARMLINK_COUNT, number);
    number.Format(L"%d", entry->sRecordSeconds);
    SetDlgItemText(IDC_ALARMLINK_RECORD_SECONDS, number);
    // The stored channel may not exist on this device: channel index 6 on a device with four
    // channels leaves the list without a selection.
    m_channels.SetCurSel(entry->nChannel >= 0 && entry->nChannel < m_channels.GetCount() ? entry->nChannel : -1);
    m_streams.SetCurSel(entry->nStreamType == 0 ? 1 : 0);
    CheckDlgButton(IDC_ALARMLINK_MAPLOCK, entry->nMonitor ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_ALARMLINK_RECORD, entry->nRecord ? BST_CHECKED : BST_UNCHECKED);
    // No control here shows the two auto-close values. They wait in members, where EditParams may
    // replace them, until CollectEntry writes them back.
    m_nAutoClose = entry->nAutoClose;
    m_nAutoCloseSeconds = entry->wAutoCloseSeconds;
    EnableEntryControls();
    m_bFilling = filling;
}

// Derives the state of the dependent controls from the check boxes alone, so it has to run after
// the boxes are set and again after each click on one of them.
void CDlgAlarmLink::EnableEntryControls()
{
    auto enable = [this](int id, bool on) {
        if (HWND control = ::GetDlgItem(m_hWnd, id))
            ::EnableWindow(control, on ? TRUE : FALSE);
    };
    const bool sound = IsDlgButtonChecked(IDC_ALARMLINK_SOUND) == BST_CHECKED;
    const bool preview = IsDlgButtonChecked(IDC_ALARMLINK_PREVIEW) == BST_CHECKED;
    const bool armed = IsDlgButtonChecked(IDC_ALARMLINK_ARMED) == BST_CHECKED;
    for (int id : {IDC_ALARMLINK_SOUNDS, IDC_ALARMLINK_COUNT, IDC_ALARMLINK_LISTEN})
        enable(id, sound);
    enable(IDC_ALARMLINK_CHANNELS, preview && m_bChannelChoice);
    enable(IDC_ALARMLINK_STREAMS, preview);
    enable(IDC_ALARMLINK_START, armed);
    enable(IDC_ALARMLINK_END, armed);
    enable(IDC_ALARMLINK_RECORD_SECONDS, IsDlgButtonChecked(IDC_ALARMLINK_RECORD) == BST_CHECKED);
}

// Reads a signed whole number. Empty or non-numeric text raises a message, puts the focus on the
// field and returns false.
bool CDlgAlarmLink::ReadNumber(int id, int& value)
{
    BOOL ok = FALSE;
    value = static_cast<int>(GetDlgItemInt(id, &ok, TRUE));
    if (ok)
        return true;
    Alert(kNotANumberTextId);
    if (CWnd* field = GetDlgItem(id))
        field->SetFocus();
    return false;
}

// Writes the controls into the entry of m_nCurrentType in m_record. False means that a message has
// been shown and the focus put on the field concerned.
bool CDlgAlarmLink::CollectEntry()
{
    AlarmLinkEntry* entry = CurrentEntry();
    if (!entry)
        return true;
    int count = 0;
    int seconds = 0;
    // Both fields must hold a number even when their check boxes are off. The range checks further
    // down apply only to a box that is checked.
    if (!ReadNumber(IDC_ALARMLINK_COUNT, count) || !ReadNumber(IDC_ALARMLINK_RECORD_SECONDS, seconds))
        return false;
    const int soundIndex = m_sounds.GetCurSel();
    CString soundName;
    if (soundIndex >= 0) {
        m_sounds.GetLBText(soundIndex, soundName);
        m_strSoundFile = soundName;
    }
    const bool sound = IsDlgButtonChecked(IDC_ALARMLINK_SOUND) == BST_CHECKED;
    // A count of 0 is refused while sound is on, but stored as it is while sound is off.
    if (sound && (count < 1 || count > 10)) {
        Alert(30021);
        if (CWnd* field = GetDlgItem(IDC_ALARMLINK_COUNT))
            field->SetFocus();
        return false;
    }
    entry->nPreview = IsDlgButtonChecked(IDC_ALARMLINK_PREVIEW) == BST_CHECKED ? 1 : 0;
    entry->nChannel = m_channels.GetCurSel();
    entry->nStreamType = 0;
    entry->nSound = sound ? 1 : 0;
    entry->nPlayCount = count;
    // Clearing the whole field first leaves no tail of a longer former name, and the blank choice
    // is stored as an empty name.
    memset(entry->szSoundFile, 0, sizeof entry->szSoundFile);
    // The list offers only names that fit the field unchanged.
    if (!soundName.IsEmpty())
        WideCharToMultiByte(CP_ACP, 0, soundName, -1, entry->szSoundFile, sizeof entry->szSoundFile - 1, nullptr,
                            nullptr);
    entry->nMonitor = IsDlgButtonChecked(IDC_ALARMLINK_MAPLOCK) == BST_CHECKED ? 1 : 0;
    const bool record = IsDlgButtonChecked(IDC_ALARMLINK_RECORD) == BST_CHECKED;
    entry->nRecord = record ? 1 : 0;
    if (record && (seconds < 30 || seconds > 1800)) {
        CString message;
        message.Format(LangText(30033), 30, 1800);
        AlertText(message);
        if (CWnd* field = GetDlgItem(IDC_ALARMLINK_RECORD_SECONDS))
            field->SetFocus();
        return false;
    }
    entry->sRecordSeconds = static_cast<int16_t>(seconds);
    entry->nAutoClose = m_nAutoClose;
    entry->wAutoCloseSeconds = static_cast<uint16_t>(m_nAutoCloseSeconds);
    return true;
}

// Checks all input and builds the record to store. The daily period goes only into `out`, which
// stays untouched when a check fails.
bool CDlgAlarmLink::CollectRecord(AlarmLinkRecord& out)
{
    const bool armed = IsDlgButtonChecked(IDC_ALARMLINK_ARMED) == BST_CHECKED;
    CString count;
    GetDlgItemText(IDC_ALARMLINK_COUNT, count);
    // Checked ahead of CollectEntry so that an empty count gets the same message as one out of
    // range, not the one about a missing number.
    if (count.IsEmpty()) {
        Alert(30021);
        if (CWnd* field = GetDlgItem(IDC_ALARMLINK_COUNT))
            field->SetFocus();
        return false;
    }
    if (!CollectEntry())
        return false;
    SYSTEMTIME start = {}, end = {};
    m_start.GetTime(start);
    m_end.GetTime(end);
    const int startSecond = SecondsOfDay(start);
    const int endSecond = SecondsOfDay(end);
    // The period cannot run past midnight: 22:00 to 06:00 gives 79200 and 21600 and is refused.
    // Equal times are accepted, and the order is not checked while the period is off.
    if (armed && endSecond < startSecond) {
        Alert(30026);
        m_end.SetFocus();
        return false;
    }
    out = m_record;
    out.nArmed = armed ? 1 : 0;
    out.nWindowStart = startSecond;
    out.nWindowEnd = endSecond;
    return true;
}

void CDlgAlarmLink::OnTypeChanged()
{
    if (m_nCurrentDevice == -1)
        return;
    // The list already shows the new type, but m_nCurrentType still names the old one, so the
    // controls are stored in the entry they belong to. On invalid input the loop puts the list
    // back on the old type.
    if (!CollectEntry()) {
        m_bFilling = true;
        for (int i = 0; i < m_types.GetCount(); ++i)
            if (static_cast<int>(m_types.GetItemData(i)) == m_nCurrentType)
                m_types.SetCurSel(i);
        m_bFilling = false;
        return;
    }
    const int selected = m_types.GetCurSel();
    m_nCurrentType = selected >= 0 ? static_cast<int>(m_types.GetItemData(selected)) : 0;
    m_bChannelChoice = m_nCurrentType != 4;
    ShowEntry();
}

void CDlgAlarmLink::SaveResult(bool written)
{
    // A failed write keeps the old file: the operator learns that the change is not on disk.
    if (written)
        Alert(10010);
    else
        Alert(kSaveFailedTextId);
}

// Returns true once the input was valid and handed to the store. Whether the file was written is
// told to the operator by SaveResult, not by the return value.
bool CDlgAlarmLink::Save()
{
    if (m_nCurrentDevice == -1)
        return false;
    AlarmLinkRecord collected;
    if (!CollectRecord(collected))
        return false;
    bool written;
    {
        WaitCursor wait;
        int id = m_nCurrentDevice;
        written = CAlarmLinkStore::GetInstance().SetForDevices(&id, 1, &collected);
    }
    m_bChanged = false;
    m_record = collected;
    SaveResult(written);
    return true;
}

// The input is checked before the chooser opens, so nobody picks devices for a record that cannot
// be stored. Cancelling or choosing no device writes nothing.
void CDlgAlarmLink::SaveAndCopy()
{
    if (m_nCurrentDevice == -1)
        return;
    AlarmLinkRecord collected;
    if (!CollectRecord(collected))
        return;
    std::vector<int> ids;
    if (!ChooseDevices(ids) || ids.empty())
        return;
    bool written;
    {
        WaitCursor wait;
        m_bChanged = false;
        // The store writes each id into the record it is given: the working record keeps its own.
        m_record = collected;
        AlarmLinkRecord copy = collected;
        written = CAlarmLinkStore::GetInstance().SetForDevices(ids.data(), static_cast<int>(ids.size()), &copy);
    }
    SaveResult(written);
}

// Stores the current input as the default record, not for the selected device, so m_bChanged stays
// as it is. Only a failure is reported.
void CDlgAlarmLink::SetAsDefault()
{
    if (m_nCurrentDevice == -1)
        return;
    AlarmLinkRecord collected;
    if (!CollectRecord(collected))
        return;
    if (!CAlarmLinkStore::GetInstance().SetDefault(collected))
        Alert(kSaveFailedTextId);
}

// Replaces the working copy with the default without writing it to the device. The type list is
// kept, so the selected type stays in view.
void CDlgAlarmLink::LoadDefault()
{
    CDevBase* device = SelectedDevice();
    if (!device)
        return;
    EnableSet(true);
    m_nCurrentDevice = device->GetId();
    CAlarmLinkStore::GetInstance().GetDefault(&m_record);
    ShowRecord(*device);
    // The device's stored record still differs from what is shown, so leaving the device now
    // brings up the question about saving.
    m_bChanged = true;
}

void CDlgAlarmLink::Listen()
{
    const int index = m_sounds.GetCurSel();
    if (index < 0)
        return;
    CString name;
    m_sounds.GetLBText(index, name);
    // The blank item has nothing to play, and calling an empty std::function would throw. The
    // sound plays once here, whatever the count field says.
    if (!name.IsEmpty() && m_play)
        m_play(m_strSoundFolder + name, 1);
}

void CDlgAlarmLink::Browse()
{
    const CString folder = CString(GetProgramFolder()) + L"AlarmWav";
    const DWORD attributes = GetFileAttributesW(folder);
    // INVALID_FILE_ATTRIBUTES has all bits set, so the directory test alone would take a missing
    // folder for an existing one.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        OpenFolder(folder);
}

void CDlgAlarmLink::EditParams()
{
    // The dialog works on copies, so cancelling leaves the members as they were. New values reach
    // the entry with the next CollectEntry.
    int autoClose = m_nAutoClose;
    int seconds = m_nAutoCloseSeconds;
    if (RunParamDialog(autoClose, seconds)) {
        m_nAutoClose = autoClose;
        m_nAutoCloseSeconds = seconds;
    }
}

int CDlgAlarmLink::Alert(int textId) { return ShowMessageById(textId, 0); }

int CDlgAlarmLink::AlertText(const CString& text) { return ShowMessageText(text, 0); }

bool CDlgAlarmLink::Ask(int textId) { return ShowMessageById(textId, 1) == IDOK; }

bool CDlgAlarmLink::ChooseDevices(std::vector<int>& ids)
{
    // The chooser reads the live store itself, as every device chooser does.
    CDlgSelectDevices dialog(this);
    dialog.m_nCheckMode = 1;
    dialog.m_nShowChannels = 0;
    if (dialog.DoModal() != IDOK)
        return false;
    ids = dialog.m_vecDevices;
    return true;
}

bool CDlgAlarmLink::RunParamDialog(int& autoClose, int& seconds)
{
    CDlgAlarmParam dialog(this, autoClose, seconds);
    if (dialog.DoModal() != IDOK)
        return false;
    autoClose = dialog.GetAutoClose();
    seconds = dialog.GetSeconds();
    return true;
}

void CDlgAlarmLink::OpenFolder(const CString& folder)
{
    // Quoted: the program folder may hold blanks.
    ShellExecuteW(nullptr, L"open", L"Explorer.exe", L"\"" + folder + L"\"", nullptr, SW_SHOWDEFAULT);
}

BOOL CDlgAlarmLink::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_ALARMLINK_ARMED:
        case IDC_ALARMLINK_SOUND:
        case IDC_ALARMLINK_PREVIEW:
        case IDC_ALARMLINK_RECORD:
            EnableEntryControls();
            m_bChanged = true;
            return TRUE;
        case IDC_ALARMLINK_MAPLOCK:
            m_bChanged = true;
            return TRUE;
        case IDC_ALARMLINK_SAVE:
            Save();
            return TRUE;
        case IDC_ALARMLINK_SAVE_COPY:
            SaveAndCopy();
            return TRUE;
        case IDC_ALARMLINK_SET_DEFAULT:
            SetAsDefault();
            return TRUE;
        case IDC_ALARMLINK_LOAD_DEFAULT:
            LoadDefault();
            return TRUE;
        case IDC_ALARMLINK_LISTEN:
            Listen();
            return TRUE;
        case IDC_ALARMLINK_BROWSE:
            Browse();
            return TRUE;
        case IDC_ALARMLINK_PARAMS:
            EditParams();
            return TRUE;
        default:
            break;
        }
    }
    // Choosing another type does not by itself count as a change; a new sound or channel does.
    if (code == CBN_SELCHANGE && !m_bFilling) {
        switch (id) {
        case IDC_ALARMLINK_TYPES:
            OnTypeChanged();
            return TRUE;
        case IDC_ALARMLINK_SOUNDS: {
            const int index = m_sounds.GetCurSel();
            if (index >= 0)
                m_sounds.GetLBText(index, m_strSoundFile);
            m_bChanged = true;
            return TRUE;
        }
        case IDC_ALARMLINK_CHANNELS:
            m_bChanged = true;
            return TRUE;
        default:
            break;
        }
    }
    if (code == EN_CHANGE && !m_bFilling && (id == IDC_ALARMLINK_COUNT || id == IDC_ALARMLINK_RECORD_SECONDS)) {
        m_bChanged = true;
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

BOOL CDlgAlarmLink::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->hwndFrom == m_tree.GetSafeHwnd()) {
        // A tree view sends the ANSI or the Unicode code depending on the format agreed with its
        // parent, so both are handled. A result of TRUE makes the tree keep its selection.
        if (header->code == TVN_SELCHANGINGW || header->code == TVN_SELCHANGINGA) {
            *pResult = OnTreeChanging() ? FALSE : TRUE;
            return TRUE;
        }
        if (header->code == TVN_SELCHANGEDW || header->code == TVN_SELCHANGEDA) {
            OnTreeSelected();
            *pResult = 0;
            return TRUE;
        }
    }
    if (!m_bFilling && header->code == static_cast<UINT>(DTN_DATETIMECHANGE) &&
        (header->hwndFrom == m_start.GetSafeHwnd() || header->hwndFrom == m_end.GetSafeHwnd())) {
        m_bChanged = true;
        *pResult = 0;
        return TRUE;
    }
    return CSkinDialog::OnNotify(wParam, lParam, pResult);
}

void CDlgAlarmLink::OnActivate(UINT state, CWnd* pOther, BOOL minimized)
{
    CSkinDialog::OnActivate(state, pOther, minimized);
    // Nothing to do when the window loses activation, or while the sound list is not yet attached
    // to its control.
    if (state == WA_INACTIVE || !m_sounds.GetSafeHwnd())
        return;
    // Files copied into the folder meanwhile appear.
    FillSoundList();
    // Refilling has dropped the selection. m_strSoundFile also holds a choice not yet saved, so
    // that choice comes back if its file is still there.
    SelectSound(m_strSoundFile);
}

void CDlgAlarmLink::OnDestroy()
{
    // Done before the base class handles the destruction, while the tree member the registry
    // points to still exists.
    CDevListenerRegistry::GetInstance().Unregister(&m_tree);
    CSkinDialog::OnDestroy();
}
