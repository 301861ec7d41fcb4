// The device tree panel's context menu and its commands. The entries come from the program's shared
// menu builders (through CDevTreeHost); what a command decides itself (selection, rights, devices,
// control word) is here, the windows of other subsystems are the host's.
#include <windows.h>
#include <shellapi.h>
#include <cstring>
#include <string>
#include "cmenu.h"
#include "devices/devbase.h"
#include "devices/devicecommands.h"
#include "devices/devgroup.h"
#include "devices/devlistenerregistry.h"
#include "devices/devres.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "devices/dlgdevtree.h"
#include "core/langtext.h"
#include "linkdesk.h"
#include "devices/realtimereads.h"
#include "core/resulttext.h"

namespace {
// The cap counts recordings across all devices together, because StartRecording compares it with
// RealtimeGetCount, which takes no device.
const int kMaxRecordings = 64;
const int kTextTooManyRecordings = 39704;
const int kTextAlreadyListed = 61021;
const int kTextNoDevices = 68030;
const int kSmsMenuTextId = 61002;
const int kSmsWindowTextId = 47500;
const int kRightSnapshot = 625;
const int kRightTalk = 626;
const int kRightListen = 624;
const int kRightCommands = 656;
// Stands in the channel argument when the device's own item is meant and no channel is chosen.
// BuildItemMenu passes it for the listen entries, the talk and listen handlers pass it on, and
// SendControl puts it in the control word where the channel is below 0.
const int kDeviceItemChannel = 98;

// `position` is both the insert index and the running entry count, so a caller that starts at 0
// gets its entries in call order and ends with the count that BuildItemMenu returns.
void AddEntry(HMENU menu, int& position, int textId, UINT command)
{
    CString text = LangText(textId);
    ::InsertMenuW(menu, position, MF_BYPOSITION | MF_STRING, command, text.GetString());
    ++position;
}

// Command, its text.
struct SmsEntry {
    UINT command;
    int textId;
};
// Table order is menu order, as AppendEntries appends row by row. OnSmsVehiclesCommand turns these
// three ids into variants 0, 1 and 2.
const SmsEntry kSmsToVehicles[] = {
    {ID_DEV_SMS_VEHICLES, 16074}, {ID_DEV_SMS_VEHICLES_CENTRE, 61013}, {ID_DEV_SMS_VEHICLES_NETWORK, 61014}};
const SmsEntry kSmsToDevice[] = {{ID_DEV_SMS_DEVICE_NUMBER, 61011}, {ID_DEV_SMS_DEVICE_STATE, 61012}};

// The table's length is deduced from the array, so a row can be added without keeping a count in
// step.
template <size_t N>
void AppendEntries(HMENU menu, const SmsEntry (&entries)[N])
{
    for (const SmsEntry& e : entries)
        ::AppendMenuW(menu, MF_STRING, e.command, LangText(e.textId).GetString());
}

// Puts the number in place of the first %d by plain text search and not by formatting, so another
// percent sign in a translated text stays as it is. With 64, "at most %d files" becomes "at most
// 64 files"; a text without %d gets " 64" at its end.
CString WithNumber(const CString& text, int number)
{
    wchar_t digits[16];
    _snwprintf(digits, 16, L"%d", number);
    // _snwprintf writes no terminator when the output fills the buffer, so the last element is set
    // by hand. An int needs at most 11 characters, so no digit is lost here.
    digits[15] = 0;
    int at = text.Find(L"%d");
    return at < 0 ? text + L" " + digits : text.Left(at) + digits + text.Mid(at + 2);
}

// Converts to the system's ANSI code page in two calls, the first for the size and the second for
// the bytes. A character that the code page lacks is replaced during the conversion.
std::string ToAnsi(const CString& text)
{
    // A source length of -1 makes the API count the terminator too: "abc" gives 4, and an empty
    // text gives 1. So 0 means only failure, which yields an empty string.
    int bytes = ::WideCharToMultiByte(CP_ACP, 0, text.GetString(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.GetString(), -1, &out[0], bytes, nullptr, nullptr);
    // The second call needed room for the terminator; this drops it again, so that size() matches
    // the text: 4 bytes become 3.
    out.resize(static_cast<size_t>(bytes - 1));
    return out;
}

// The device's number as its record holds it, NUL-terminated.
void DeviceNumber(CDevBase* device, char (&number)[32])
{
    memcpy(number, device->GetDeviceInfo()->szIDNO, sizeof(number));
    // A number that fills all 32 bytes of the record has no terminator of its own; it is cut to 31
    // characters here so that the library can read it as a C string.
    number[31] = 0;
}

// The entry text of a control command, which names it in a refusal.
int ControlTextId(int kind, int parameter)
{
    // The kinds are those of kControlCommands and of the four vehicle commands. A new kind needs a
    // case here, or its refusal is shown under the text of the default case, which kind 15 uses
    // now.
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
        // This kind serves two menu commands that differ only in the parameter, 1 or 0, so the
        // parameter selects the text.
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
    // The group's family is looked up first, then the store collects the devices of the group
    // itself and of its descendants. The group's record and the ancestors are filled by the same
    // call but not used here.
    CDevStore& store = CDevStore::GetInstance();
    GPSGroupInfo record;
    GroupRecordMap ancestors, descendants;
    store.GetGroupFamily(groupId, record, ancestors, descendants);
    store.CollectDevicesInGroups(groupId, descendants, out, onlineMask, typeMask, stateMask);
}
}

// Resolves the selection for the command handlers. On a channel item it returns the parent's
// device and sets `channel` to that channel; otherwise `channel` is -1 and the device is the
// selected item's own, or null. Handlers therefore test the device first and then the sign of
// `channel` to tell a device item from a channel item.
CDevBase* CDlgDevTree::SelectedDevice(int& channel) const
{
    channel = -1;
    HTREEITEM item = m_treeDev.GetSelectedItem();
    if (CDevListenerRegistry::IsChannelItem(&m_treeDev, item)) {
        // A channel item keeps its channel number as item data, not a pointer, so its device has
        // to come from the parent item.
        channel = static_cast<int>(m_treeDev.GetItemData(item));
        return DeviceOf(m_treeDev.GetParentItem(item));
    }
    return DeviceOf(item);
}

CDevGroup* CDlgDevTree::SelectedGroup() const
{
    HTREEITEM item = m_treeDev.GetSelectedItem();
    // The kind of item must be checked before the cast below: the data of a channel item is a
    // plain number and would be taken for a group's address.
    if (!CDevListenerRegistry::IsGroupItem(&m_treeDev, item))
        return nullptr;
    return reinterpret_cast<CDevGroup*>(m_treeDev.GetItemData(item));
}

bool CDlgDevTree::IsRootSelected() const
{
    return CDevListenerRegistry::IsRootItem(&m_treeDev, m_treeDev.GetSelectedItem());
}

// Clears the flag together with the pair, so the next SendSmsToDevice asks for a login again and
// starts it with empty fields.
void CDlgDevTree::ResetSharedLogin()
{
    m_bSharedLogin = false;
    m_strSharedUser.Empty();
    m_strSharedPassword.Empty();
}

// Stores the pair without turning sharing on. The flag is set separately, so a login kept for one
// vehicle only is remembered as the next dialog's starting values but not used unasked.
void CDlgDevTree::SetSharedLogin(const CString& user, const CString& password)
{
    m_strSharedUser = user;
    m_strSharedPassword = password;
}

// When the flag is off, both output strings keep what the caller had in them, so the result must
// be checked before they are used.
bool CDlgDevTree::GetSharedLogin(CString& user, CString& password) const
{
    if (!m_bSharedLogin)
        return false;
    user = m_strSharedUser;
    password = m_strSharedPassword;
    return true;
}

// Builds the entries for one of three selections: a device, a channel, or a group or the root.
// Each branch returns the number of entries, and ShowItemMenu shows nothing when it is 0. Rights
// and online state decide here only what is offered; the handlers check the selection again when a
// command arrives.
int CDlgDevTree::BuildItemMenu(HMENU menu)
{
    HTREEITEM item = m_treeDev.GetSelectedItem();
    if (!item || !menu)
        return 0;
    const CDevTreeHost& host = CDevTreeHost::Get();
    int count = 0;
    int stream = host.GetDragMainStream();
    // Captures `count` by reference, so that entries added by the host and those added by AddEntry
    // share one running position and stay in order.
    auto add = [&](DevMenuPart part, CDevBase* device, int channel = 0, int value = 0) {
        host.AddMenuEntries(part, menu, count, device, channel, value);
    };
    // Each of the two entries needs both its display flag and its right. Talk takes no channel,
    // while listen gets the one passed in, which is 98 for a device item.
    auto talkListen = [&](CDevBase* device, int channel) {
        if (host.GetDisplayFlag(8) && host.HasRight(kRightTalk))
            add(DevMenuPart::Talk, device);
        if (host.GetDisplayFlag(9) && host.HasRight(kRightListen))
            add(DevMenuPart::Listen, device, channel);
    };
    CVideoGridOps* grid = host.GetVideoGrid();
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    if (device && channel < 0) {
        // An expired device gets no menu at all, not a shortened one; its channel items follow the
        // same rule further down.
        if (device->IsServiceExpired())
            return 0;
        bool online = device->GetOnline() != 0;
        // Offered only while no window is found for the device's channel 0 on the current stream.
        // Without a video grid nothing can be showing, so the entry is offered.
        if (online && !(grid && grid->FindChannelWindow(device->GetId(), 0, stream) > 0))
            add(DevMenuPart::PicturePreview, device);
        talkListen(device, kDeviceItemChannel);
        add(DevMenuPart::RecordOnChannels, device, 0, stream);
        if (online)
            add(DevMenuPart::DeviceUpgrade, device);
        if (online) {
            add(DevMenuPart::VehicleCommands, device);
            add(DevMenuPart::TextCommands, device);
        }
        AddSmsMenu(menu, count, device);
        // Devices of type 3 get none of these entries. For the others only the device commands
        // depend on being online; the two after them are offered offline as well.
        if (device->GetType() != 3) {
            if (online)
                add(DevMenuPart::DeviceCommands, device);
            add(DevMenuPart::Netflow, device, 0, 1);
            add(DevMenuPart::GpsInterval, device);
        }
        add(DevMenuPart::ParamConfig, device);
        add(DevMenuPart::VehicleInfo, device);
        return count;
    }
    if (device) {
        if (device->IsServiceExpired())
            return 0;
        bool online = device->GetOnline() != 0;
        int id = device->GetId();
        if (online && host.HasRight(kRightPreview)) {
            // The two preview entries have separate conditions: the first needs the channel to
            // have no window yet, the second needs a grid with a pane that already shows it.
            if (!(grid && grid->FindChannelWindow(id, channel, stream) > 0))
                add(DevMenuPart::Preview, device);
            if (grid && grid->AnyPaneShows(id, channel, stream))
                add(DevMenuPart::PreviewAll, device);
        }
        if (online && host.HasRight(kRightSnapshot))
            AddEntry(menu, count, 33031, ID_DEV_SNAPSHOT);
        talkListen(device, channel);
        if (online) {
            add(DevMenuPart::Record, device, channel, stream);
            // The folder entry appears only when a record file name is known for this channel.
            // OpenRecordFolder asks for the name again, since it may be gone by the time the
            // command runs.
            if (!RealtimeGetRecordFileName(id, channel, 0).IsEmpty())
                AddEntry(menu, count, 16077, ID_DEV_RECORD_FOLDER);
        }
        add(DevMenuPart::MotionDetect, device);
        // Both conditions must hold for the two recording commands. Their texts are the ones
        // ControlTextId gives for kinds 9 and 10, so a refusal carries the same name as the menu
        // entry.
        if (device->GetProtocolKind() == 1 && device->GetSubType() == 4) {
            AddEntry(menu, count, 64102, ID_DEV_DEVICE_RECORD);
            AddEntry(menu, count, 64103, ID_DEV_DEVICE_RECORD_STOP);
        }
        return count;
    }
    CDevGroup* group = SelectedGroup();
    // The tree item may still point to a group that the store no longer holds, so the group is
    // looked up by id before anything is offered. The root has no group object and is accepted as
    // it is.
    if ((group && CDevStore::GetInstance().FindGroup(group->GetId())) || IsRootSelected()) {
        add(DevMenuPart::Sms, nullptr);
        AddSmsMenu(menu, count, nullptr);
        add(DevMenuPart::DeviceUpgrade, nullptr);
        add(DevMenuPart::Netflow, nullptr, 0, 0);
        add(DevMenuPart::FeeStats, nullptr);
    }
    return count;
}

// Adds the SMS sub-menu at position `count` and advances it. `device` is null for a group or the
// root, which leaves out the entries addressed to a single device. Without the command right
// nothing is added, not even the separator.
void CDlgDevTree::AddSmsMenu(HMENU menu, int& count, CDevBase* device)
{
    const CDevTreeHost& host = CDevTreeHost::Get();
    if (!host.HasRight(kRightCommands))
        return;
    // The handle belongs to this function until the insertion succeeds; after that the parent menu
    // owns it. A new early return between the two would have to destroy it.
    HMENU sms = ::CreatePopupMenu();
    if (!sms)
        return;
    AppendEntries(sms, kSmsToVehicles);
    if (device) {
        ::AppendMenuW(sms, MF_SEPARATOR, 0, nullptr);
        AppendEntries(sms, kSmsToDevice);
    }
    ::AppendMenuW(sms, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(sms, MF_STRING, ID_DEV_SMS_WINDOW, LangText(kSmsWindowTextId).GetString());
    host.AddMenuEntries(DevMenuPart::Separator, menu, count, device);
    // The menu that takes it destroys it with itself.
    if (!::InsertMenuW(menu, count, MF_BYPOSITION | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sms),
                       LangText(kSmsMenuTextId).GetString())) {
        ::DestroyMenu(sms);
        return;
    }
    ++count;
}

// Loads the menu resource only for its first popup, empties that and fills it for the current
// selection. The popup belongs to `container`, which has to live until TrackMenu returns.
int CDlgDevTree::ShowItemMenu()
{
    if (!m_treeDev.GetSelectedItem())
        return 0;
    CMenu container;
    if (!container.LoadMenu(IDR_DEVTREE_MENU))
        return 0;
    HMENU popup = ::GetSubMenu(container.GetSafeHmenu(), 0);
    if (!popup)
        return 0;
    // Deleting always at position 0 avoids skipping entries, because the rest move up after each
    // deletion. The loaded entries must go first, as BuildItemMenu counts its positions from 0.
    while (::GetMenuItemCount(popup) > 0)
        ::DeleteMenu(popup, 0, MF_BYPOSITION);
    int count = BuildItemMenu(popup);
    if (count > 0)
        TrackMenu(popup);
    return count;
}

void CDlgDevTree::TrackMenu(HMENU menu)
{
    // Without a return-command flag, the choice arrives at the panel's window as a WM_COMMAND
    // message and is not returned here.
    POINT cursor;
    ::GetCursorPos(&cursor);
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, m_hWnd, nullptr);
}

bool CDlgDevTree::RunShellOpen(const CString& file, const CString& parameters)
{
    auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(m_hWnd, L"open", file.GetString(), parameters.GetString(), nullptr, SW_SHOWNORMAL));
    // ShellExecute reports success with a value above 32; 32 and below are error codes, not
    // handles.
    return result > 32;
}

// Opens a window for whatever is selected, telling the host the scope by number: 3 with the
// device's id, 2 with the group's id, 1 with id 0 for the root. A channel item counts as its
// device. With nothing suitable selected, no window opens.
void CDlgDevTree::OpenForSelection(int window)
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    const CDevTreeHost& host = CDevTreeHost::Get();
    DevWindow kind = static_cast<DevWindow>(window);
    if (device)
        host.OpenWindow(kind, 3, device->GetId());
    else if (CDevGroup* group = SelectedGroup())
        host.OpenWindow(kind, 2, group->GetId());
    else if (IsRootSelected())
        host.OpenWindow(kind, 1, 0);
}

// Records one channel or all of the device's channels as a half-open range: channel 5 gives 5 to
// 6, and all channels of a four-channel device give 0 to 4. At the limit the operator is told once
// and the loop ends; recordings already added go on. With 62 running, a four-channel device gets
// two more.
void CDlgDevTree::StartRecording(CDevBase* device, int channel, bool allChannels)
{
    int stream = CDevTreeHost::Get().GetDragMainStream();
    int first = allChannels ? 0 : channel;
    int end = allChannels ? device->GetChannelCount() : channel + 1;
    for (int i = first; i < end; ++i) {
        // Before each channel: one check before the loop would let a device take the total past 64.
        if (RealtimeGetCount() >= kMaxRecordings) {
            ShowTextMessage(WithNumber(LangText(kTextTooManyRecordings), kMaxRecordings));
            return;
        }
        RealtimeAdd(device->GetId(), i, stream, 0);
    }
}

void CDlgDevTree::OpenRecordFolder()
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    if (!device || channel < 0)
        return;
    // An empty name means there is no recording to show, and the command ends without a message.
    CString file = RealtimeGetRecordFileName(device->GetId(), channel, 0);
    if (file.IsEmpty())
        return;
    // The Windows folder's own explorer, and the path quoted: a file name may hold commas or spaces.
    wchar_t windows[MAX_PATH] = {};
    // The call returns 0 on failure and the needed size when the buffer is too small, so only a
    // length between the two means a valid path. Otherwise the bare program name is left for the
    // shell to find.
    UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
    CString explorer = (length > 0 && length < MAX_PATH) ? CString(windows) + L"\\explorer.exe"
                                                         : CString(L"explorer.exe");
    RunShellOpen(explorer, L" /select,\"" + file + L"\"");
}

// Confirms the password, finds the device again, builds the control word and sends it, reporting a
// refusal. It takes an id and not a pointer because the caller's object may not outlive the
// dialog.
void CDlgDevTree::SendControl(int deviceId, int channel, int kind, int parameter)
{
    CString password;
    if (!CDevTreeHost::Get().RunPasswordConfirm(kind, parameter, deviceId, password))
        return;
    // The password dialog ran a message loop: a merge handled meanwhile may have deleted the device
    // or replaced its object. A device that is gone gets nothing.
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    if (!device)
        return;
    // The low 16 bits hold the kind. Kinds 9 and 10 carry the channel above it, kinds 13 and 14
    // the parameter, and the others nothing. Kind 9 on channel 2 gives 0x20009, on a device item
    // 0x620009 (98 is 0x62); kind 14 with parameter 1 gives 0x1000E.
    uint32_t word = static_cast<uint32_t>(kind);
    if (kind == 9 || kind == 10)
        word = (static_cast<uint32_t>(channel < 0 ? kDeviceItemChannel : channel) << 16) | kind;
    else if (kind == 13 || kind == 14)
        word = (static_cast<uint32_t>(parameter) << 16) | kind;
    char number[32];
    DeviceNumber(device, number);
    std::string ansi = ToAnsi(password);
    int result = LINKDESK_MCSendCtrl(number, word, "", ansi.c_str());
    // A command the library refused would otherwise look sent.
    if (result != 0) {
        wchar_t code[16];
        _snwprintf(code, 16, L": %d", result);
        code[15] = 0;
        ShowTextMessage(LangText(ControlTextId(kind, parameter)) + code);
    }
}

void CDlgDevTree::OnCutOil(CDevBase* device)
{
    // The right is checked here as well as in the menu, because this method is public and can be
    // called without BuildItemMenu. A null device is accepted and ignored, which
    // OnVehicleControlCommand relies on.
    if (device && CDevTreeHost::Get().HasRight(kRightCommands))
        SendControl(device->GetId(), -1, 1, 0);
}

void CDlgDevTree::OnRestoreOil(CDevBase* device)
{
    if (device && CDevTreeHost::Get().HasRight(kRightCommands))
        SendControl(device->GetId(), -1, 2, 0);
}

void CDlgDevTree::OnPowerOff(CDevBase* device)
{
    if (device && CDevTreeHost::Get().HasRight(kRightCommands))
        SendControl(device->GetId(), -1, 3, 0);
}

void CDlgDevTree::OnPowerOn(CDevBase* device)
{
    if (device && CDevTreeHost::Get().HasRight(kRightCommands))
        SendControl(device->GetId(), -1, 4, 0);
}

// Puts one vehicle into the multi-vehicle SMS window. It returns false when the vehicle was
// already listed, the login was cancelled or the device vanished meanwhile, and true once the
// target is set. `device` must not be null on entry.
bool CDlgDevTree::SendSmsToDevice(CDevBase* device, int variant, bool tellDuplicate)
{
    const CDevTreeHost& host = CDevTreeHost::Get();
    const int id = device->GetId();
    if (host.ShowMultiSms(variant, device)) {
        if (tellDuplicate)
            ShowTextMessage(LangText(kTextAlreadyListed));
        return false;
    }
    // Found again after each window that may run a message loop: a merge handled meanwhile may have
    // deleted or replaced the device.
    device = CDevStore::GetInstance().FindById(id);
    if (!device)
        return false;
    // The remembered pair is used directly while sharing is on. Otherwise it only supplies the
    // values that the login dialog starts with.
    CString user = m_strSharedUser, password = m_strSharedPassword;
    if (!m_bSharedLogin) {
        // Offered for a single vehicle too: the further vehicles may come with the next command.
        bool applyToAll = true;
        if (!host.RunDeviceLogin(device, user, password, applyToAll))
            return false;
        SetSharedLogin(user, password);
        // Set only after the dialog was confirmed with the choice for all, so a cancelled login
        // never turns sharing on. The flag stays set for later commands until it is reset or set
        // otherwise.
        if (applyToAll)
            m_bSharedLogin = true;
        device = CDevStore::GetInstance().FindById(id);
        if (!device)
            return false;
    }
    host.SetMultiSmsTarget(device, user, password);
    return true;
}

// Handles a selected device directly, and a group or the root by collecting the devices first.
// With three vehicles and a login confirmed for all at the first, the other two are added without
// a further login dialog.
void CDlgDevTree::SendSmsToVehicles(int variant)
{
    int channel = -1;
    if (CDevBase* device = SelectedDevice(channel)) {
        SendSmsToDevice(device, variant, true);
        return;
    }
    DevRecordMap devices;
    if (CDevGroup* group = SelectedGroup())
        CollectGroupFamily(group->GetId(), devices, 1, 0x11, 0x11);
    else if (IsRootSelected())
        CDevStore::GetInstance().CollectDevices(devices, 0x11, DEV_MASK_ALL, 0x11);
    // The map is a collection of its own, so a change in the store while a window is open does not
    // disturb the loop. Each device is looked up by id when its turn comes, and one that has gone
    // is skipped. Duplicates are passed over silently here, to spare a message box for each
    // vehicle.
    for (const auto& entry : devices)
        if (CDevBase* device = CDevStore::GetInstance().FindById(entry.first))
            SendSmsToDevice(device, variant, false);
}

// Asks for its own login each time and neither reads nor changes the shared pair; the dialog's
// choice for all vehicles is not used.
void CDlgDevTree::SendSmsToOneDevice(int variant)
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    if (!device)
        return;
    const CDevTreeHost& host = CDevTreeHost::Get();
    const int id = device->GetId();
    CString user, password;
    bool applyToAll = false;
    if (!host.RunDeviceLogin(device, user, password, applyToAll))
        return;
    // Found again after the modal login: a merge may have deleted or replaced the device.
    if (CDevBase* current = CDevStore::GetInstance().FindById(id))
        host.RunSmsDevice(current, user, password, variant);
}

void CDlgDevTree::RunStatistics(int command)
{
    DevRecordMap devices;
    int stateMask = command == ID_DEV_FEE_STATS ? 0x111 : 0x11;
    int channel = -1;
    if (CDevBase* device = SelectedDevice(channel)) {
        // A channel item, or a device that is offline, leaves the map empty, so the operator gets
        // the "no devices" text and no window.
        if (channel < 0 && device->GetOnline())
            devices[device->GetId()] = *device->GetDeviceInfo();
    } else if (CDevGroup* group = SelectedGroup()) {
        CollectGroupFamily(group->GetId(), devices, 0x11, DEV_MASK_ALL, stateMask);
    } else if (IsRootSelected()) {
        CDevStore::GetInstance().CollectDevices(devices, 0x11, DEV_MASK_ALL, stateMask);
    }
    if (devices.empty()) {
        ShowTextMessage(LangText(kTextNoDevices));
        return;
    }
    CDevTreeHost::Get().RunStatistics(command, devices);
}

// Prepares a picture path for the host's motion detection window. Only a channel item qualifies,
// since the window needs one channel.
void CDlgDevTree::RunMotionDetect()
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    if (!device || channel < 0)
        return;
    // Windows uses only the first three characters of the prefix. With 0 as the unique number it
    // picks a free name itself and creates that file, which is why it has to be deleted
    // afterwards.
    wchar_t folder[MAX_PATH] = {};
    wchar_t name[MAX_PATH] = {};
    if (!::GetTempPathW(MAX_PATH, folder) || !::GetTempFileNameW(folder, L"Ostrelbmp", 0, name))
        return;
    // GetTempFileName made the .tmp file; only the .jpg beside it is used.
    ::DeleteFileW(name);
    CString path = CString(name) + L".jpg";
    // The added extension can push the path past what a MAX_PATH buffer holds with its terminator.
    // 259 characters still pass; a name of 256 plus ".jpg" makes 260 and is refused.
    if (path.GetLength() > MAX_PATH - 1)
        return;
    CDevTreeHost::Get().RunMotionDetect(device->GetId(), channel, path);
}

void CDlgDevTree::CloseChannelItem(CDevBase* device, int channel)
{
    if (CVideoGridOps* grid = CDevTreeHost::Get().GetVideoGrid())
        grid->CloseChannel(device->GetId(), channel, CDevTreeHost::Get().GetDragMainStream());
}

namespace {
// The handler receives the command id, so that related commands can share one method and tell
// themselves apart by it.
struct MenuCommand {
    UINT id;
    void (CDlgDevTree::*handler)(UINT id);
};

// The control word of each control command beside the four vehicle commands: its kind and parameter.
struct ControlCommand {
    UINT id;
    int kind;
    int parameter;
};
// OnControlCommand looks its id up here, so a new control command needs a row in this table and
// one in kMenuCommands. With only the latter, the command would be taken as handled and send
// nothing.
const ControlCommand kControlCommands[] = {
    {ID_DEV_RESTART, 5, 0},       {ID_DEV_FACTORY_RESET, 6, 0},  {ID_DEV_SLEEP, 7, 0},
    {ID_DEV_WAKE_UP, 8, 0},       {ID_DEV_DEVICE_RECORD, 9, 0},  {ID_DEV_DEVICE_RECORD_STOP, 10, 0},
    {ID_DEV_LOG_ON, 13, 1},       {ID_DEV_LOG_OFF, 13, 0},       {ID_DEV_FORMAT_DISK1, 14, 0},
    {ID_DEV_FORMAT_DISK2, 14, 1}, {ID_DEV_CLEAR_MILEAGE, 15, 0},
};
}

bool CDlgDevTree::OnMenuCommand(UINT id)
{
    // Every command the panel takes, with its handler; a handler whose selection does not fit does nothing.
    static const MenuCommand kMenuCommands[] = {
        {ID_DEV_PREVIEW, &CDlgDevTree::OnPreviewCommand},
        {ID_DEV_PREVIEW_MAIN, &CDlgDevTree::OnPreviewCommand},
        {ID_DEV_PREVIEW_SUB, &CDlgDevTree::OnPreviewCommand},
        {ID_DEV_PREVIEW_STOP, &CDlgDevTree::OnPreviewStopCommand},
        {ID_DEV_PICTURES, &CDlgDevTree::OnPicturesCommand},
        {ID_DEV_PICTURES_CLOSE, &CDlgDevTree::OnPicturesCommand},
        {ID_DEV_DRAG_MAIN_STREAM, &CDlgDevTree::OnDragStreamCommand},
        {ID_DEV_DRAG_SUB_STREAM, &CDlgDevTree::OnDragStreamCommand},
        // Offered by no menu of this program and sent by no window: taken as handled and dropped.
        {ID_DEV_UNUSED_32876, &CDlgDevTree::OnIgnoredCommand},
        {ID_DEV_UNUSED_32879, &CDlgDevTree::OnIgnoredCommand},
        {ID_DEV_UNUSED_33002, &CDlgDevTree::OnIgnoredCommand},
        {ID_DEV_UNUSED_32825, &CDlgDevTree::OnIgnoredCommand},
        {ID_DEV_UNUSED_32925, &CDlgDevTree::OnIgnoredCommand},
        {ID_DEV_UNUSED_32884, &CDlgDevTree::OnIgnoredCommand},
        {ID_DEV_UNUSED_32885, &CDlgDevTree::OnIgnoredCommand},
        {ID_DEV_MONITOR, &CDlgDevTree::OnMonitorCommand},
        {ID_DEV_MONITOR_STOP, &CDlgDevTree::OnMonitorStopCommand},
        {ID_DEV_CAPTURE, &CDlgDevTree::OnCaptureCommand},
        {ID_DEV_CAPTURE_ALT, &CDlgDevTree::OnCaptureCommand},
        {ID_DEV_SNAPSHOT, &CDlgDevTree::OnSnapshotCommand},
        {ID_DEV_TALK, &CDlgDevTree::OnTalkCommand},
        {ID_DEV_TALK_STOP, &CDlgDevTree::OnTalkStopCommand},
        {ID_DEV_LISTEN, &CDlgDevTree::OnListenCommand},
        {ID_DEV_LISTEN_STOP, &CDlgDevTree::OnListenStopCommand},
        {ID_DEV_RECORD, &CDlgDevTree::OnRecordCommand},
        {ID_DEV_RECORD_ALL, &CDlgDevTree::OnRecordAllCommand},
        {ID_DEV_RECORD_STOP, &CDlgDevTree::OnRecordStopCommand},
        {ID_DEV_RECORD_ALL_STOP, &CDlgDevTree::OnRecordAllStopCommand},
        {ID_DEV_RECORD_FOLDER, &CDlgDevTree::OnRecordFolderCommand},
        {ID_DEV_ALARM_CONFIRM, &CDlgDevTree::OnAlarmConfirmCommand},
        {ID_DEV_CHAT, &CDlgDevTree::OnChatCommand},
        {ID_DEV_SMS, &CDlgDevTree::OnChatCommand},
        {ID_DEV_TRANSPARENT_DATA, &CDlgDevTree::OnTransparentDataCommand},
        {ID_DEV_VEHICLE_INFO, &CDlgDevTree::OnVehicleInfoCommand},
        {ID_DEV_UPGRADE, &CDlgDevTree::OnUpgradeCommand},
        {ID_DEV_PARAM, &CDlgDevTree::OnParamCommand},
        {ID_DEV_PARAM_EXT, &CDlgDevTree::OnParamCommand},
        {ID_DEV_CUT_OIL, &CDlgDevTree::OnVehicleControlCommand},
        {ID_DEV_RESTORE_OIL, &CDlgDevTree::OnVehicleControlCommand},
        {ID_DEV_POWER_OFF, &CDlgDevTree::OnVehicleControlCommand},
        {ID_DEV_POWER_ON, &CDlgDevTree::OnVehicleControlCommand},
        {ID_DEV_RESTART, &CDlgDevTree::OnControlCommand},
        {ID_DEV_FACTORY_RESET, &CDlgDevTree::OnControlCommand},
        {ID_DEV_SLEEP, &CDlgDevTree::OnControlCommand},
        {ID_DEV_WAKE_UP, &CDlgDevTree::OnControlCommand},
        {ID_DEV_DEVICE_RECORD, &CDlgDevTree::OnControlCommand},
        {ID_DEV_DEVICE_RECORD_STOP, &CDlgDevTree::OnControlCommand},
        {ID_DEV_LOG_ON, &CDlgDevTree::OnControlCommand},
        {ID_DEV_LOG_OFF, &CDlgDevTree::OnControlCommand},
        {ID_DEV_FORMAT_DISK1, &CDlgDevTree::OnControlCommand},
        {ID_DEV_FORMAT_DISK2, &CDlgDevTree::OnControlCommand},
        {ID_DEV_CLEAR_MILEAGE, &CDlgDevTree::OnControlCommand},
        {ID_DEV_SMS_VEHICLES, &CDlgDevTree::OnSmsVehiclesCommand},
        {ID_DEV_SMS_VEHICLES_CENTRE, &CDlgDevTree::OnSmsVehiclesCommand},
        {ID_DEV_SMS_VEHICLES_NETWORK, &CDlgDevTree::OnSmsVehiclesCommand},
        {ID_DEV_SMS_DEVICE_NUMBER, &CDlgDevTree::OnSmsDeviceCommand},
        {ID_DEV_SMS_DEVICE_STATE, &CDlgDevTree::OnSmsDeviceCommand},
        {ID_DEV_SMS_WINDOW, &CDlgDevTree::OnSmsWindowCommand},
        {ID_DEV_GPS_INTERVAL, &CDlgDevTree::OnGpsIntervalCommand},
        {ID_DEV_MOTION_DETECT, &CDlgDevTree::OnMotionDetectCommand},
        {ID_DEV_TRAFFIC_STATS, &CDlgDevTree::OnStatisticsCommand},
        {ID_DEV_FEE_STATS, &CDlgDevTree::OnStatisticsCommand},
        {ID_DEV_TRAFFIC_CONFIG, &CDlgDevTree::OnTrafficConfigCommand},
    };
    // True means that the id belongs to the panel, not that something was done: a handler may find
    // the selection unsuitable and return. False leaves the id to the caller.
    for (const MenuCommand& c : kMenuCommands) {
        if (c.id == id) {
            (this->*c.handler)(id);
            return true;
        }
    }
    return false;
}

void CDlgDevTree::OnPreviewCommand(UINT id)
{
    // The main and sub commands name their stream, 1 or 0. The plain preview command takes the
    // stream currently set for dragging.
    OpenSelection(id == ID_DEV_PREVIEW_MAIN  ? 1
                  : id == ID_DEV_PREVIEW_SUB ? 0
                                             : CDevTreeHost::Get().GetDragMainStream());
}

void CDlgDevTree::OnPreviewStopCommand(UINT)
{
    int channel = -1;
    if (CDevBase* device = SelectedDevice(channel))
        CloseChannelItem(device, channel);
}

// Applies to a device item only; one handler opens and closes the pictures, with the id deciding
// which.
void CDlgDevTree::OnPicturesCommand(UINT id)
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    if (device && channel < 0)
        if (CVideoGridOps* grid = CDevTreeHost::Get().GetVideoGrid())
            grid->ShowDevicePictures(device->GetId(), id == ID_DEV_PICTURES);
}

void CDlgDevTree::OnDragStreamCommand(UINT id)
{
    CDevTreeHost::Get().SetDragMainStream(id == ID_DEV_DRAG_MAIN_STREAM ? 1 : 0);
}

void CDlgDevTree::OnIgnoredCommand(UINT) {}

void CDlgDevTree::OnMonitorCommand(UINT)
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    // The event panel may be absent, in which case the command does nothing. A channel item adds
    // its whole vehicle, and a group or the root is passed on as such, without collecting devices
    // here.
    if (CEventPanelOps* events = CDevTreeHost::Get().GetEventPanel()) {
        if (device)
            events->AddMonitoredVehicle(device, 1);
        else if (CDevGroup* group = SelectedGroup())
            events->AddGroupVehicles(group->GetId());
        else if (IsRootSelected())
            events->AddAllVehicles();
    }
}

void CDlgDevTree::OnMonitorStopCommand(UINT)
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    if (CEventPanelOps* events = CDevTreeHost::Get().GetEventPanel())
        if (device)
            events->RemoveMonitoredVehicle(device);
}

// Unlike OnSnapshotCommand, which opens the same window and passes -1 for a device item, this one
// insists on a channel item.
void CDlgDevTree::OnCaptureCommand(UINT)
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    if (device && channel >= 0)
        CDevTreeHost::Get().OpenWindow(DevWindow::Snapshot, device->GetId(), channel);
}

void CDlgDevTree::OnSnapshotCommand(UINT)
{
    int channel = -1;
    if (CDevBase* device = SelectedDevice(channel))
        CDevTreeHost::Get().OpenWindow(DevWindow::Snapshot, device->GetId(), channel);
}

void CDlgDevTree::OnTalkCommand(UINT)
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    if (!device)
        return;
    const CDevTreeHost& host = CDevTreeHost::Get();
    // The order decides when both features are present: feature 1 wins over feature 5, and the
    // voice tab is used only when neither is there. In each case the whole device is addressed,
    // even if a channel item is selected.
    if (host.HasFeature(1))
        host.OpenWindow(DevWindow::PttIntercom, device->GetId());
    else if (host.HasFeature(5))
        host.OpenWindow(DevWindow::DeviceCall, device->GetId());
    else
        host.OpenWindow(DevWindow::VoiceTab, device->GetId(), 2, kDeviceItemChannel);
}

void CDlgDevTree::OnTalkStopCommand(UINT)
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    // With feature 1, OnTalkCommand opened the intercom window and not a voice call, so there is
    // no voice to stop from here.
    if (device && !CDevTreeHost::Get().HasFeature(1))
        CDevTreeHost::Get().OpenWindow(DevWindow::StopVoice, device->GetId());
}

void CDlgDevTree::OnListenCommand(UINT)
{
    int channel = -1;
    if (CDevBase* device = SelectedDevice(channel))
        CDevTreeHost::Get().OpenWindow(DevWindow::VoiceTab, device->GetId(), 3,
                                       channel < 0 ? kDeviceItemChannel : channel);
}

void CDlgDevTree::OnListenStopCommand(UINT)
{
    int channel = -1;
    if (CDevBase* device = SelectedDevice(channel))
        CDevTreeHost::Get().OpenWindow(DevWindow::StopVoice, device->GetId());
}

void CDlgDevTree::OnRecordCommand(UINT)
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    if (device && channel >= 0)
        StartRecording(device, channel, false);
}

void CDlgDevTree::OnRecordAllCommand(UINT)
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    if (device && channel < 0)
        StartRecording(device, 0, true);
}

void CDlgDevTree::OnRecordStopCommand(UINT)
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    if (device && channel >= 0) {
        RealtimeRemove(device->GetId(), channel, CDevTreeHost::Get().GetDragMainStream());
        NotifyDeviceChanged(device, device->GetAlarmFlag(), 0);
    }
}

void CDlgDevTree::OnRecordAllStopCommand(UINT)
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    const int stream = CDevTreeHost::Get().GetDragMainStream();
    if (device && channel < 0)
        for (int i = 0; i < device->GetChannelCount(); ++i)
            RealtimeRemove(device->GetId(), i, stream);
}

void CDlgDevTree::OnRecordFolderCommand(UINT) { OpenRecordFolder(); }

void CDlgDevTree::OnAlarmConfirmCommand(UINT)
{
    int channel = -1;
    if (CDevBase* device = SelectedDevice(channel)) {
        NotifyDeviceChanged(device, 1, 0);
        CDevTreeHost::Get().OpenWindow(DevWindow::AlarmConfirmed, device->GetId(), channel);
    }
}

void CDlgDevTree::OnChatCommand(UINT) { OpenForSelection(static_cast<int>(DevWindow::Chat)); }

void CDlgDevTree::OnTransparentDataCommand(UINT) { OpenForSelection(static_cast<int>(DevWindow::TransparentData)); }

void CDlgDevTree::OnVehicleInfoCommand(UINT)
{
    int channel = -1;
    if (CDevBase* device = SelectedDevice(channel))
        CDevTreeHost::Get().OpenWindow(DevWindow::VehicleInfo, device->GetId());
}

void CDlgDevTree::OnUpgradeCommand(UINT) { OpenForSelection(static_cast<int>(DevWindow::Upgrade)); }

void CDlgDevTree::OnParamCommand(UINT id)
{
    int channel = -1;
    if (CDevBase* device = SelectedDevice(channel))
        CDevTreeHost::Get().OpenWindow(DevWindow::DeviceParam, device->GetId(), id == ID_DEV_PARAM_EXT ? 1 : 0);
}

void CDlgDevTree::OnVehicleControlCommand(UINT id)
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    // The device may be null, as the four methods check it themselves. The last branch takes any
    // remaining id, so a further command routed here needs a branch of its own.
    if (id == ID_DEV_CUT_OIL)
        OnCutOil(device);
    else if (id == ID_DEV_RESTORE_OIL)
        OnRestoreOil(device);
    else if (id == ID_DEV_POWER_OFF)
        OnPowerOff(device);
    else
        OnPowerOn(device);
}

void CDlgDevTree::OnControlCommand(UINT id)
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    if (!device)
        return;
    // `device` may no longer exist once SendControl returns, because that runs a dialog. It is not
    // read again only because each id occurs once in the table; keep the ids unique or take the
    // device id before the loop.
    for (const ControlCommand& c : kControlCommands)
        if (c.id == id)
            SendControl(device->GetId(), channel, c.kind, c.parameter);
}

void CDlgDevTree::OnSmsVehiclesCommand(UINT id)
{
    SendSmsToVehicles(id == ID_DEV_SMS_VEHICLES ? 0 : id == ID_DEV_SMS_VEHICLES_CENTRE ? 1 : 2);
}

void CDlgDevTree::OnSmsDeviceCommand(UINT id) { SendSmsToOneDevice(id == ID_DEV_SMS_DEVICE_NUMBER ? 0 : 1); }

void CDlgDevTree::OnSmsWindowCommand(UINT) { OpenForSelection(static_cast<int>(DevWindow::SmsWindow)); }

void CDlgDevTree::OnGpsIntervalCommand(UINT)
{
    int channel = -1;
    CDevBase* device = SelectedDevice(channel);
    int interval = 0;
    if (!device)
        return;
    // Taken before the dialog opens, since the pointer may be stale once it closes.
    const int deviceId = device->GetId();
    if (!CDevTreeHost::Get().RunGpsIntervalDlg(interval))
        return;
    // Found again after the modal dialog: a merge may have deleted or replaced the device.
    if (CDevBase* current = CDevStore::GetInstance().FindById(deviceId)) {
        char number[32];
        DeviceNumber(current, number);
        // A submission the library refused would otherwise look sent.
        const int result = LINKDESK_MCSetGpsInterval(number, 1, 0, static_cast<uint32_t>(interval), 2);
        if (result != 0)
            ShowTextMessage(FormatResultMessage(result));
    }
}

void CDlgDevTree::OnMotionDetectCommand(UINT) { RunMotionDetect(); }

void CDlgDevTree::OnStatisticsCommand(UINT id) { RunStatistics(static_cast<int>(id)); }

void CDlgDevTree::OnTrafficConfigCommand(UINT)
{
    int channel = -1;
    if (CDevBase* device = SelectedDevice(channel))
        CDevTreeHost::Get().OpenWindow(DevWindow::NetFlowConfig, device->GetId());
}
