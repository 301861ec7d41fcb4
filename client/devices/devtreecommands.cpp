// The device tree panel's commands. What a command decides itself (selection, rights, devices,
// control word) is here, the windows of other subsystems are the program's.
#include "devices/devtreecommands.h"
#include <windows.h>
#include <cstring>
#include <string>
#include "devices/devbase.h"
#include "devices/devicecommands.h"
#include "devices/devgroup.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "core/langtext.h"
#include "linkdesk.h"
#include "devices/realtimereads.h"
#include "core/resulttext.h"
#include "core/useroptions.h"

namespace {
// The limit counts every recording RealtimeGetCount reports, whichever device it belongs to. The
// same number is put into the refusal text, so the check and the message cannot drift apart.
const int kMaxRecordings = 64;
const int kTextTooManyRecordings = 39704;
const int kTextAlreadyListed = 61021;
const int kTextNoDevices = 68030;
const int kRightCommands = 656;
// The selection reports a device item as channel -1. Control words and the voice window take this
// number in its place, since a negative channel cannot go into the upper half of a control word.
const int kDeviceItemChannel = 98;

// Puts the number where the text has its first "%d", or after a space at the end when it has none.
// The text is searched, not used as a format, so other percent signs in a translation stay as they
// are. "Limit: %d files" with 64 becomes "Limit: 64 files".
CString WithNumber(const CString& text, int number)
{
    wchar_t digits[16];
    // _snwprintf leaves out the terminator when the output fills the buffer, hence the explicit
    // one below. An int needs at most 11 characters, sign included, so 16 are enough.
    _snwprintf(digits, 16, L"%d", number);
    digits[15] = 0;
    int at = text.Find(L"%d");
    return at < 0 ? text + L" " + digits : text.Left(at) + digits + text.Mid(at + 2);
}

// Converts to the system's ANSI code page in two calls, the first to learn the size. The result
// depends on the machine: a character the code page lacks is replaced by a similar or default one.
// A failed size query gives an empty string.
std::string ToAnsi(const CString& text)
{
    // Length -1 means "up to and including the terminator", so the count has one byte for it:
    // "abc" gives 4.
    int bytes = ::WideCharToMultiByte(CP_ACP, 0, text.GetString(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.GetString(), -1, &out[0], bytes, nullptr, nullptr);
    // Drops the terminator the conversion wrote, or size() would count it: 4 bytes become 3.
    out.resize(static_cast<size_t>(bytes - 1));
    return out;
}

// The device's number as its record holds it, NUL-terminated.
void DeviceNumber(CDevBase* device, char (&number)[32])
{
    // Copies all 32 bytes wherever the number ends, so szIDNO must be at least that long. The last
    // byte is then overwritten, which leaves room for 31 characters.
    memcpy(number, device->GetDeviceInfo()->szIDNO, sizeof(number));
    number[31] = 0;
}

// The entry text of a control command, which names it in a refusal.
int ControlTextId(int kind, int parameter)
{
    // The kinds are those SendControl receives: 1 to 4 from the vehicle commands, the others from
    // kControlCommands. Just kind 13 looks at the parameter, as its on and off have separate
    // texts. Kind 15 has no case and gets its text from the default, as would a new kind added to
    // the table alone.
    switch (kind) {
    case 1:
        return 16070;
    case 2:
        return 16071;
    case 3:
        return 16072;
    case 4:
        return 16073;
    case 5:
        return 16074;
    case 6:
        return 16075;
    case 7:
        return 64100;
    case 8:
        return 64101;
    case 9:
        return 64102;
    case 10:
        return 64103;
    case 13:
        return parameter ? 64104 : 64105;
    case 14:
        return 64108;
    default:
        return 64109;
    }
}

// Devices of a group and its subgroups that pass the filter.
void CollectGroupFamily(int groupId, DevRecordMap& out, int onlineMask, int typeMask, int stateMask)
{
    // The store returns the group's record and its ancestors too, but the descendants are all that
    // is used. The group's own id goes to CollectDevicesInGroups separately, beside the
    // descendants. The masks are handed on unchanged.
    CDevStore& store = CDevStore::GetInstance();
    GPSGroupInfo record;
    GroupRecordMap ancestors, descendants;
    store.GetGroupFamily(groupId, record, ancestors, descendants);
    store.CollectDevicesInGroups(groupId, descendants, out, onlineMask, typeMask, stateMask);
}
}

CDevTreeCommands::CDevTreeCommands(const CDevTreeSelection& selection, CDevTreeCommandsHost& host)
    : m_selection(selection), m_host(host)
{
}

// Ends the sharing of a login between SMS commands: with the flag down, the next SendSmsToDevice
// that gets as far as the login asks for one again, starting from empty fields.
void CDevTreeCommands::ResetSharedLogin()
{
    m_bSharedLogin = false;
    m_strSharedUser.Empty();
    m_strSharedPassword.Empty();
}

// Stores the pair without raising m_bSharedLogin. SendSmsToDevice raises the flag itself when the
// user wants the login applied to all; until then the pair just serves as the starting values of
// the next login dialog, and GetSharedLogin still returns false.
void CDevTreeCommands::SetSharedLogin(const CString& user, const CString& password)
{
    m_strSharedUser = user;
    m_strSharedPassword = password;
}

// On false, user and password keep what the caller had in them, even if a pair is stored.
bool CDevTreeCommands::GetSharedLogin(CString& user, CString& password) const
{
    if (!m_bSharedLogin)
        return false;
    user = m_strSharedUser;
    password = m_strSharedPassword;
    return true;
}

// The second argument of OpenWindow tells what the id names: 3 a device, 2 a group, 1 the root,
// which goes with id 0. The channel is ignored, so a channel item opens the window for its device.
// With nothing selected no window opens.
void CDevTreeCommands::OpenForSelection(int window)
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    DevWindow kind = static_cast<DevWindow>(window);
    if (device)
        CDevTreeActions::Get().OpenWindow(kind, 3, device->GetId());
    else if (CDevGroup* group = m_selection.Group())
        CDevTreeActions::Get().OpenWindow(kind, 2, group->GetId());
    else if (m_selection.IsRoot())
        CDevTreeActions::Get().OpenWindow(kind, 1, 0);
}

// Works on the half-open range from first to end: channel 2 alone gives 2 to 3, all channels of a
// four-channel device 0 to 4. When the limit is met midway, the channels already added keep
// recording and the rest are left out. The device must not be null.
void CDevTreeCommands::StartRecording(CDevBase* device, int channel, bool allChannels)
{
    // Read once, so that every channel of one command is recorded from the same stream.
    int stream = CDevTreeSettings::Get().GetDragMainStream();
    int first = allChannels ? 0 : channel;
    int end = allChannels ? device->GetChannelCount() : channel + 1;
    for (int i = first; i < end; ++i) {
        // Before each channel: one check before the loop would let a device take the total past 64.
        if (RealtimeGetCount() >= kMaxRecordings) {
            m_host.ShowTextMessage(WithNumber(LangText(kTextTooManyRecordings), kMaxRecordings));
            return;
        }
        RealtimeAdd(device->GetId(), i, stream, 0);
    }
}

// Works for a channel item only. It does nothing when no file name is reported for that channel.
void CDevTreeCommands::OpenRecordFolder()
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    if (!device || channel < 0)
        return;
    CString file = RealtimeGetRecordFileName(device->GetId(), channel, 0);
    if (file.IsEmpty())
        return;
    // The Windows folder's own explorer, and the path quoted: a file name may hold commas or spaces.
    wchar_t windows[MAX_PATH] = {};
    // The call returns 0 on failure and the needed size, not a length, when the buffer is too
    // small. Either way the buffer is not used, and the bare program name is left for the shell to
    // find.
    UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
    CString explorer = (length > 0 && length < MAX_PATH) ? CString(windows) + L"\\explorer.exe"
                                                         : CString(L"explorer.exe");
    // With /select, Explorer opens the folder that holds the file and highlights it, instead of
    // opening the file itself.
    m_host.RunShellOpen(explorer, L" /select,\"" + file + L"\"");
}

// Asks for the password, builds the control word, sends it and reports a refusal. It takes an id,
// not a pointer, because the device object may not outlive the dialog. Rights are not checked
// here: the four vehicle commands do that before they call. Channel matters for kinds 9 and 10
// alone, parameter for the word of kinds 13 and 14.
void CDevTreeCommands::SendControl(int deviceId, int channel, int kind, int parameter)
{
    CString password;
    if (!CDevTreeActions::Get().RunPasswordConfirm(kind, parameter, deviceId, password))
        return;
    // The password dialog ran a message loop: a merge handled meanwhile may have deleted the device
    // or replaced its object. A device that is gone gets nothing.
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    if (!device)
        return;
    // The kind fills the low 16 bits, and the high 16 carry a channel or a parameter for the kinds
    // that have one. Kind 9 on channel 2 gives 0x00020009, on a device item (98) 0x00620009; kind
    // 13 with parameter 1 gives 0x0001000D; kind 5 stays 5.
    uint32_t word = static_cast<uint32_t>(kind);
    if (kind == 9 || kind == 10)
        word = (static_cast<uint32_t>(channel < 0 ? kDeviceItemChannel : channel) << 16) | kind;
    else if (kind == 13 || kind == 14)
        word = (static_cast<uint32_t>(parameter) << 16) | kind;
    char number[32];
    DeviceNumber(device, number);
    // Held in a local so that the buffer behind c_str() lives until the library call has returned.
    std::string ansi = ToAnsi(password);
    int result = LINKDESK_MCSendCtrl(number, word, "", ansi.c_str());
    // A command the library refused would otherwise look sent.
    if (result != 0) {
        // ": " and the longest int take 13 characters, so the code fits. The user sees the
        // command's own name followed by the result, such as ": -5".
        wchar_t code[16];
        _snwprintf(code, 16, L": %d", result);
        code[15] = 0;
        m_host.ShowTextMessage(LangText(ControlTextId(kind, parameter)) + code);
    }
}

// Does nothing without a device or without the right, so callers may pass the selection's result
// unchecked. The channel is -1 because the word of kinds 1 to 4 carries none; the next three
// functions differ from this one in the kind alone.
void CDevTreeCommands::OnCutOil(CDevBase* device)
{
    if (device && CDevTreeSettings::Get().HasRight(kRightCommands))
        SendControl(device->GetId(), -1, 1, 0);
}

void CDevTreeCommands::OnRestoreOil(CDevBase* device)
{
    if (device && CDevTreeSettings::Get().HasRight(kRightCommands))
        SendControl(device->GetId(), -1, 2, 0);
}

void CDevTreeCommands::OnPowerOff(CDevBase* device)
{
    if (device && CDevTreeSettings::Get().HasRight(kRightCommands))
        SendControl(device->GetId(), -1, 3, 0);
}

void CDevTreeCommands::OnPowerOn(CDevBase* device)
{
    if (device && CDevTreeSettings::Get().HasRight(kRightCommands))
        SendControl(device->GetId(), -1, 4, 0);
}

// Returns true once the device, with a login, has been handed over as the SMS target. False means
// that ShowMultiSms reported it as already listed, that the login was cancelled, or that the
// device vanished meanwhile. The device must not be null on entry.
bool CDevTreeCommands::SendSmsToDevice(CDevBase* device, int variant, bool tellDuplicate)
{
    // Taken before the first window opens: afterwards the pointer may be stale, and the id is what
    // finds the device again.
    const int id = device->GetId();
    if (CDevTreeActions::Get().ShowMultiSms(variant, device)) {
        if (tellDuplicate)
            m_host.ShowTextMessage(LangText(kTextAlreadyListed));
        return false;
    }
    // Found again after each window that may run a message loop: a merge handled meanwhile may have
    // deleted or replaced the device.
    device = CDevStore::GetInstance().FindById(id);
    if (!device)
        return false;
    // With the shared flag up, this pair is used without asking. Otherwise it goes into the dialog
    // as the starting values, so a login entered earlier but not shared is offered again.
    CString user = m_strSharedUser, password = m_strSharedPassword;
    if (!m_bSharedLogin) {
        // Offered for a single vehicle too: the further vehicles may come with the next command.
        bool applyToAll = true;
        // A cancelled dialog leaves the stored pair and the flag as they were.
        if (!CDevTreeActions::Get().RunDeviceLogin(device, user, password, applyToAll))
            return false;
        // Stored even when it is not to apply to all; the flag, not the stored pair, decides
        // whether the next device is asked for.
        SetSharedLogin(user, password);
        if (applyToAll)
            m_bSharedLogin = true;
        device = CDevStore::GetInstance().FindById(id);
        if (!device)
            return false;
    }
    CDevTreeActions::Get().SetMultiSmsTarget(device, user, password);
    return true;
}

// A single device gets a message if it is already listed. For a group or the root such devices are
// passed over silently, or a large selection would show one message after another.
void CDevTreeCommands::SendSmsToVehicles(int variant)
{
    int channel = -1;
    if (CDevBase* device = m_selection.Device(channel)) {
        SendSmsToDevice(device, variant, true);
        return;
    }
    DevRecordMap devices;
    if (CDevGroup* group = m_selection.Group())
        CollectGroupFamily(group->GetId(), devices, 1, 0x11, 0x11);
    else if (m_selection.IsRoot())
        CDevStore::GetInstance().CollectDevices(devices, 0x11, DEV_MASK_ALL, 0x11);
    // Each id is looked up at its turn, as the windows of an earlier device may have let a merge
    // change the store. The results are ignored, so a cancelled login skips just that device. With
    // three vehicles and "apply to all" accepted on the first, the second and third are not asked
    // for a login.
    for (const auto& entry : devices)
        if (CDevBase* device = CDevStore::GetInstance().FindById(entry.first))
            SendSmsToDevice(device, variant, false);
}

// Stands apart from the shared login: the dialog starts empty, its answer is not stored, and the
// applyToAll it returns is not used.
void CDevTreeCommands::SendSmsToOneDevice(int variant)
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    if (!device)
        return;
    const int id = device->GetId();
    CString user, password;
    bool applyToAll = false;
    if (!CDevTreeActions::Get().RunDeviceLogin(device, user, password, applyToAll))
        return;
    // Found again after the modal login: a merge may have deleted or replaced the device.
    if (CDevBase* current = CDevStore::GetInstance().FindById(id))
        CDevTreeActions::Get().RunSmsDevice(current, user, password, variant);
}

// Collects the devices for one statistics window. A group or the root is filtered by the masks; a
// device item is taken directly, if it is online.
void CDevTreeCommands::RunStatistics(int command)
{
    DevRecordMap devices;
    // The fee statistics let through one more state bit, 0x100, than the other command. The mask
    // is used for groups and the root only.
    int stateMask = command == ID_DEV_FEE_STATS ? 0x111 : 0x11;
    int channel = -1;
    if (CDevBase* device = m_selection.Device(channel)) {
        // A channel item fails this test and leaves the map empty, so it ends in the message
        // below, as an offline device does.
        if (channel < 0 && device->GetOnline())
            devices[device->GetId()] = *device->GetDeviceInfo();
    } else if (CDevGroup* group = m_selection.Group()) {
        CollectGroupFamily(group->GetId(), devices, 0x11, DEV_MASK_ALL, stateMask);
    } else if (m_selection.IsRoot()) {
        CDevStore::GetInstance().CollectDevices(devices, 0x11, DEV_MASK_ALL, stateMask);
    }
    // Also reached with nothing selected, or when no device of the group or root passes the
    // filter.
    if (devices.empty()) {
        m_host.ShowTextMessage(LangText(kTextNoDevices));
        return;
    }
    CDevTreeActions::Get().RunStatistics(command, devices);
}

// Needs a channel item. It works out a picture path in the temp folder and hands it over with the
// device and channel.
void CDevTreeCommands::RunMotionDetect()
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    if (!device || channel < 0)
        return;
    wchar_t folder[MAX_PATH] = {};
    wchar_t name[MAX_PATH] = {};
    // The 0 makes Windows choose an unused name and create the file to claim it. Of the prefix,
    // just the first three characters go into the name. Both calls return 0 on failure, and then
    // nothing is opened.
    if (!::GetTempPathW(MAX_PATH, folder) || !::GetTempFileNameW(folder, L"Ostrelbmp", 0, name))
        return;
    // GetTempFileName made the .tmp file; only the .jpg beside it is used.
    ::DeleteFileW(name);
    // The ending is added, not exchanged: Ost1A2B.tmp becomes Ost1A2B.tmp.jpg.
    CString path = CString(name) + L".jpg";
    // Four characters more may exceed what a MAX_PATH buffer holds: 259 characters and the
    // terminator.
    if (path.GetLength() > MAX_PATH - 1)
        return;
    CDevTreeActions::Get().RunMotionDetect(device->GetId(), channel, path);
}

// For a device item the channel arrives as -1 and is passed on like that. The stream is the one
// the drag setting names at this moment. Without a video grid nothing happens.
void CDevTreeCommands::CloseChannelItem(CDevBase* device, int channel)
{
    if (CVideoGridOps* grid = CDevTreeWindows::Get().GetVideoGrid())
        grid->CloseChannel(device->GetId(), channel, CDevTreeSettings::Get().GetDragMainStream());
}

namespace {
// The handler receives the id, so that one function can serve several menu entries and tell them
// apart.
struct MenuCommand {
    UINT id;
    void (CDevTreeCommands::*handler)(UINT id);
};

// The control word of each control command beside the four vehicle commands: its kind and parameter.
struct ControlCommand {
    UINT id;
    int kind;
    int parameter;
};
// A row takes effect only if kMenuCommands also routes its id to OnControlCommand. The parameter
// separates commands that share a kind: the two disks give the words 0x0000000E and 0x0001000E. A
// new kind also needs its text in ControlTextId and, if it carries a value, its place in
// SendControl.
const ControlCommand kControlCommands[] = {
    {ID_DEV_RESTART, 5, 0},       {ID_DEV_FACTORY_RESET, 6, 0},  {ID_DEV_SLEEP, 7, 0},
    {ID_DEV_WAKE_UP, 8, 0},       {ID_DEV_DEVICE_RECORD, 9, 0},  {ID_DEV_DEVICE_RECORD_STOP, 10, 0},
    {ID_DEV_LOG_ON, 13, 1},       {ID_DEV_LOG_OFF, 13, 0},       {ID_DEV_FORMAT_DISK1, 14, 0},
    {ID_DEV_FORMAT_DISK2, 14, 1}, {ID_DEV_CLEAR_MILEAGE, 15, 0},
};
}

// The result says whether the id belongs to the panel, not whether anything was done: a known
// command with an unsuitable selection returns true as well.
bool CDevTreeCommands::OnMenuCommand(UINT id)
{
    // Every command the panel takes, with its handler; a handler whose selection does not fit does nothing.
    static const MenuCommand kMenuCommands[] = {
        {ID_DEV_PREVIEW, &CDevTreeCommands::OnPreviewCommand},
        {ID_DEV_PREVIEW_MAIN, &CDevTreeCommands::OnPreviewCommand},
        {ID_DEV_PREVIEW_SUB, &CDevTreeCommands::OnPreviewCommand},
        {ID_DEV_PREVIEW_STOP, &CDevTreeCommands::OnPreviewStopCommand},
        {ID_DEV_PICTURES, &CDevTreeCommands::OnPicturesCommand},
        {ID_DEV_PICTURES_CLOSE, &CDevTreeCommands::OnPicturesCommand},
        {ID_DEV_DRAG_MAIN_STREAM, &CDevTreeCommands::OnDragStreamCommand},
        {ID_DEV_DRAG_SUB_STREAM, &CDevTreeCommands::OnDragStreamCommand},
        // Offered by no menu of this program and sent by no window: taken as handled and dropped.
        {ID_DEV_UNUSED_32876, &CDevTreeCommands::OnIgnoredCommand},
        {ID_DEV_UNUSED_32879, &CDevTreeCommands::OnIgnoredCommand},
        {ID_DEV_UNUSED_33002, &CDevTreeCommands::OnIgnoredCommand},
        {ID_DEV_UNUSED_32825, &CDevTreeCommands::OnIgnoredCommand},
        {ID_DEV_UNUSED_32925, &CDevTreeCommands::OnIgnoredCommand},
        {ID_DEV_UNUSED_32884, &CDevTreeCommands::OnIgnoredCommand},
        {ID_DEV_UNUSED_32885, &CDevTreeCommands::OnIgnoredCommand},
        {ID_DEV_MONITOR, &CDevTreeCommands::OnMonitorCommand},
        {ID_DEV_MONITOR_STOP, &CDevTreeCommands::OnMonitorStopCommand},
        {ID_DEV_CAPTURE, &CDevTreeCommands::OnCaptureCommand},
        {ID_DEV_CAPTURE_ALT, &CDevTreeCommands::OnCaptureCommand},
        {ID_DEV_SNAPSHOT, &CDevTreeCommands::OnSnapshotCommand},
        {ID_DEV_TALK, &CDevTreeCommands::OnTalkCommand},
        {ID_DEV_TALK_STOP, &CDevTreeCommands::OnTalkStopCommand},
        {ID_DEV_LISTEN, &CDevTreeCommands::OnListenCommand},
        {ID_DEV_LISTEN_STOP, &CDevTreeCommands::OnListenStopCommand},
        {ID_DEV_RECORD, &CDevTreeCommands::OnRecordCommand},
        {ID_DEV_RECORD_ALL, &CDevTreeCommands::OnRecordAllCommand},
        {ID_DEV_RECORD_STOP, &CDevTreeCommands::OnRecordStopCommand},
        {ID_DEV_RECORD_ALL_STOP, &CDevTreeCommands::OnRecordAllStopCommand},
        {ID_DEV_RECORD_FOLDER, &CDevTreeCommands::OnRecordFolderCommand},
        {ID_DEV_ALARM_CONFIRM, &CDevTreeCommands::OnAlarmConfirmCommand},
        {ID_DEV_CHAT, &CDevTreeCommands::OnChatCommand},
        {ID_DEV_SMS, &CDevTreeCommands::OnChatCommand},
        {ID_DEV_TRANSPARENT_DATA, &CDevTreeCommands::OnTransparentDataCommand},
        {ID_DEV_VEHICLE_INFO, &CDevTreeCommands::OnVehicleInfoCommand},
        {ID_DEV_UPGRADE, &CDevTreeCommands::OnUpgradeCommand},
        {ID_DEV_PARAM, &CDevTreeCommands::OnParamCommand},
        {ID_DEV_PARAM_EXT, &CDevTreeCommands::OnParamCommand},
        {ID_DEV_CUT_OIL, &CDevTreeCommands::OnVehicleControlCommand},
        {ID_DEV_RESTORE_OIL, &CDevTreeCommands::OnVehicleControlCommand},
        {ID_DEV_POWER_OFF, &CDevTreeCommands::OnVehicleControlCommand},
        {ID_DEV_POWER_ON, &CDevTreeCommands::OnVehicleControlCommand},
        {ID_DEV_RESTART, &CDevTreeCommands::OnControlCommand},
        {ID_DEV_FACTORY_RESET, &CDevTreeCommands::OnControlCommand},
        {ID_DEV_SLEEP, &CDevTreeCommands::OnControlCommand},
        {ID_DEV_WAKE_UP, &CDevTreeCommands::OnControlCommand},
        {ID_DEV_DEVICE_RECORD, &CDevTreeCommands::OnControlCommand},
        {ID_DEV_DEVICE_RECORD_STOP, &CDevTreeCommands::OnControlCommand},
        {ID_DEV_LOG_ON, &CDevTreeCommands::OnControlCommand},
        {ID_DEV_LOG_OFF, &CDevTreeCommands::OnControlCommand},
        {ID_DEV_FORMAT_DISK1, &CDevTreeCommands::OnControlCommand},
        {ID_DEV_FORMAT_DISK2, &CDevTreeCommands::OnControlCommand},
        {ID_DEV_CLEAR_MILEAGE, &CDevTreeCommands::OnControlCommand},
        {ID_DEV_SMS_VEHICLES, &CDevTreeCommands::OnSmsVehiclesCommand},
        {ID_DEV_SMS_VEHICLES_CENTRE, &CDevTreeCommands::OnSmsVehiclesCommand},
        {ID_DEV_SMS_VEHICLES_NETWORK, &CDevTreeCommands::OnSmsVehiclesCommand},
        {ID_DEV_SMS_DEVICE_NUMBER, &CDevTreeCommands::OnSmsDeviceCommand},
        {ID_DEV_SMS_DEVICE_STATE, &CDevTreeCommands::OnSmsDeviceCommand},
        {ID_DEV_SMS_WINDOW, &CDevTreeCommands::OnSmsWindowCommand},
        {ID_DEV_GPS_INTERVAL, &CDevTreeCommands::OnGpsIntervalCommand},
        {ID_DEV_MOTION_DETECT, &CDevTreeCommands::OnMotionDetectCommand},
        {ID_DEV_TRAFFIC_STATS, &CDevTreeCommands::OnStatisticsCommand},
        {ID_DEV_FEE_STATS, &CDevTreeCommands::OnStatisticsCommand},
        {ID_DEV_TRAFFIC_CONFIG, &CDevTreeCommands::OnTrafficConfigCommand},
    };
    // The first row with the id wins, so a second row for the same id would never be reached.
    for (const MenuCommand& c : kMenuCommands) {
        if (c.id == id) {
            (this->*c.handler)(id);
            return true;
        }
    }
    return false;
}

// The main and sub commands fix the stream as 1 or 0; plain preview follows the drag setting.
void CDevTreeCommands::OnPreviewCommand(UINT id)
{
    m_host.OpenSelection(id == ID_DEV_PREVIEW_MAIN  ? 1
                  : id == ID_DEV_PREVIEW_SUB ? 0
                                             : CDevTreeSettings::Get().GetDragMainStream());
}

void CDevTreeCommands::OnPreviewStopCommand(UINT)
{
    int channel = -1;
    if (CDevBase* device = m_selection.Device(channel))
        CloseChannelItem(device, channel);
}

// Both picture commands apply to device items, not channel items. The flag is true to show the
// pictures and false to close them.
void CDevTreeCommands::OnPicturesCommand(UINT id)
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    if (device && channel < 0)
        if (CVideoGridOps* grid = CDevTreeWindows::Get().GetVideoGrid())
            grid->ShowDevicePictures(device->GetId(), id == ID_DEV_PICTURES);
}

// This setting reaches beyond dragging: plain preview, closing a channel and starting or stopping
// a recording read it too, each at the time it runs.
void CDevTreeCommands::OnDragStreamCommand(UINT id)
{
    CDevTreeSettings::Get().SetDragMainStream(id == ID_DEV_DRAG_MAIN_STREAM ? 1 : 0);
}

void CDevTreeCommands::OnIgnoredCommand(UINT) {}

// A selected channel counts as its device, since the channel is not looked at. A group or the root
// is handed to the panel as a whole, which is left to find the vehicles.
void CDevTreeCommands::OnMonitorCommand(UINT)
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    if (CEventPanelOps* events = CDevTreeWindows::Get().GetEventPanel()) {
        if (device)
            events->AddMonitoredVehicle(device, 1);
        else if (CDevGroup* group = m_selection.Group())
            events->AddGroupVehicles(group->GetId());
        else if (m_selection.IsRoot())
            events->AddAllVehicles();
    }
}

// Unlike adding, removal works for a device or one of its channels only; a group or the root
// changes nothing.
void CDevTreeCommands::OnMonitorStopCommand(UINT)
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    if (CEventPanelOps* events = CDevTreeWindows::Get().GetEventPanel())
        if (device)
            events->RemoveMonitoredVehicle(device);
}

// Requires a channel item, whereas OnSnapshotCommand opens the same window for a device item too,
// with the channel then negative.
void CDevTreeCommands::OnCaptureCommand(UINT)
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    if (device && channel >= 0)
        CDevTreeActions::Get().OpenWindow(DevWindow::Snapshot, device->GetId(), channel);
}

void CDevTreeCommands::OnSnapshotCommand(UINT)
{
    int channel = -1;
    if (CDevBase* device = m_selection.Device(channel))
        CDevTreeActions::Get().OpenWindow(DevWindow::Snapshot, device->GetId(), channel);
}

// The order decides when both features are present: push-to-talk comes before the call window. The
// voice tab, used when neither is there, gets the device-item channel even if a channel is
// selected.
void CDevTreeCommands::OnTalkCommand(UINT)
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    if (!device)
        return;
    if (CDevTreeSettings::Get().HasFeature(FeatureBit::kPttIntercom))
        CDevTreeActions::Get().OpenWindow(DevWindow::PttIntercom, device->GetId());
    else if (CDevTreeSettings::Get().HasFeature(FeatureBit::kDeviceCallEdition))
        CDevTreeActions::Get().OpenWindow(DevWindow::DeviceCall, device->GetId());
    else
        CDevTreeActions::Get().OpenWindow(DevWindow::VoiceTab, device->GetId(), 2, kDeviceItemChannel);
}

// With the push-to-talk feature on, OnTalkCommand opens a different window, and this command does
// nothing.
void CDevTreeCommands::OnTalkStopCommand(UINT)
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    if (device && !CDevTreeSettings::Get().HasFeature(FeatureBit::kPttIntercom))
        CDevTreeActions::Get().OpenWindow(DevWindow::StopVoice, device->GetId());
}

// Opens the voice tab as talking may, but with 3 instead of 2 and with the selected channel, or 98
// for a device item.
void CDevTreeCommands::OnListenCommand(UINT)
{
    int channel = -1;
    if (CDevBase* device = m_selection.Device(channel))
        CDevTreeActions::Get().OpenWindow(DevWindow::VoiceTab, device->GetId(), 3,
                                       channel < 0 ? kDeviceItemChannel : channel);
}

void CDevTreeCommands::OnListenStopCommand(UINT)
{
    int channel = -1;
    if (CDevBase* device = m_selection.Device(channel))
        CDevTreeActions::Get().OpenWindow(DevWindow::StopVoice, device->GetId());
}

void CDevTreeCommands::OnRecordCommand(UINT)
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    if (device && channel >= 0)
        StartRecording(device, channel, false);
}

// Takes device items, where OnRecordCommand takes channel items. The 0 passed as the channel has
// no effect, as allChannels sets the range.
void CDevTreeCommands::OnRecordAllCommand(UINT)
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    if (device && channel < 0)
        StartRecording(device, 0, true);
}

void CDevTreeCommands::OnRecordStopCommand(UINT)
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    if (device && channel >= 0) {
        RealtimeRemove(device->GetId(), channel, CDevTreeSettings::Get().GetDragMainStream());
        // Comes after the removal, so that whoever handles the notice finds the recording already
        // gone. The device's present alarm flag is passed back unchanged.
        m_host.NotifyDeviceChanged(device, device->GetAlarmFlag(), 0);
    }
}

void CDevTreeCommands::OnRecordAllStopCommand(UINT)
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    const int stream = CDevTreeSettings::Get().GetDragMainStream();
    if (device && channel < 0)
        for (int i = 0; i < device->GetChannelCount(); ++i)
            RealtimeRemove(device->GetId(), i, stream);
}

void CDevTreeCommands::OnRecordFolderCommand(UINT) { OpenRecordFolder(); }

// Works for a device or a channel item; the window gets -1 as the channel for the former. The host
// is notified before the window is opened.
void CDevTreeCommands::OnAlarmConfirmCommand(UINT)
{
    int channel = -1;
    if (CDevBase* device = m_selection.Device(channel)) {
        m_host.NotifyDeviceChanged(device, 1, 0);
        CDevTreeActions::Get().OpenWindow(DevWindow::AlarmConfirmed, device->GetId(), channel);
    }
}

// The chat and SMS entries both lead here and open the same window.
void CDevTreeCommands::OnChatCommand(UINT) { OpenForSelection(static_cast<int>(DevWindow::Chat)); }

void CDevTreeCommands::OnTransparentDataCommand(UINT) { OpenForSelection(static_cast<int>(DevWindow::TransparentData)); }

void CDevTreeCommands::OnVehicleInfoCommand(UINT)
{
    int channel = -1;
    if (CDevBase* device = m_selection.Device(channel))
        CDevTreeActions::Get().OpenWindow(DevWindow::VehicleInfo, device->GetId());
}

void CDevTreeCommands::OnUpgradeCommand(UINT) { OpenForSelection(static_cast<int>(DevWindow::Upgrade)); }

void CDevTreeCommands::OnParamCommand(UINT id)
{
    int channel = -1;
    if (CDevBase* device = m_selection.Device(channel))
        CDevTreeActions::Get().OpenWindow(DevWindow::DeviceParam, device->GetId(), id == ID_DEV_PARAM_EXT ? 1 : 0);
}

// The device may be null here, as each of the four functions checks it. The last branch takes
// every remaining id, so kMenuCommands must send no others than these four.
void CDevTreeCommands::OnVehicleControlCommand(UINT id)
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    if (id == ID_DEV_CUT_OIL)
        OnCutOil(device);
    else if (id == ID_DEV_RESTORE_OIL)
        OnRestoreOil(device);
    else if (id == ID_DEV_POWER_OFF)
        OnPowerOff(device);
    else
        OnPowerOn(device);
}

void CDevTreeCommands::OnControlCommand(UINT id)
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    if (!device)
        return;
    // The search goes on after a match, and `device` may be stale once SendControl has shown its
    // dialog. An id must therefore stand in one row only.
    for (const ControlCommand& c : kControlCommands)
        if (c.id == id)
            SendControl(device->GetId(), channel, c.kind, c.parameter);
}

// Turns the three menu entries into the variants 0, 1 and 2 that SendSmsToDevice passes to
// ShowMultiSms.
void CDevTreeCommands::OnSmsVehiclesCommand(UINT id)
{
    SendSmsToVehicles(id == ID_DEV_SMS_VEHICLES ? 0 : id == ID_DEV_SMS_VEHICLES_CENTRE ? 1 : 2);
}

void CDevTreeCommands::OnSmsDeviceCommand(UINT id) { SendSmsToOneDevice(id == ID_DEV_SMS_DEVICE_NUMBER ? 0 : 1); }

void CDevTreeCommands::OnSmsWindowCommand(UINT) { OpenForSelection(static_cast<int>(DevWindow::SmsWindow)); }

// The dialog fills in the interval, and a cancel sends nothing. The id is saved first because the
// device is looked up anew afterwards.
void CDevTreeCommands::OnGpsIntervalCommand(UINT)
{
    int channel = -1;
    CDevBase* device = m_selection.Device(channel);
    int interval = 0;
    if (!device)
        return;
    const int deviceId = device->GetId();
    if (!CDevTreeActions::Get().RunGpsIntervalDlg(interval))
        return;
    // Found again after the modal dialog: a merge may have deleted or replaced the device.
    if (CDevBase* current = CDevStore::GetInstance().FindById(deviceId)) {
        char number[32];
        DeviceNumber(current, number);
        // A submission the library refused would otherwise look sent.
        const int result = LINKDESK_MCSetGpsInterval(number, 1, 0, static_cast<uint32_t>(interval), 2);
        if (result != 0)
            m_host.ShowTextMessage(FormatResultMessage(result));
    }
}

void CDevTreeCommands::OnMotionDetectCommand(UINT) { RunMotionDetect(); }

// The menu id itself is the command; RunStatistics compares it with ID_DEV_FEE_STATS to choose the
// mask.
void CDevTreeCommands::OnStatisticsCommand(UINT id) { RunStatistics(static_cast<int>(id)); }

void CDevTreeCommands::OnTrafficConfigCommand(UINT)
{
    int channel = -1;
    if (CDevBase* device = m_selection.Device(channel))
        CDevTreeActions::Get().OpenWindow(DevWindow::NetFlowConfig, device->GetId());
}
