// The device tree panel's context menu: the entries come from the program's shared menu builders
// (through CDevTreeActions), chosen here by the selected item, the rights and the settings.
#include "devices/devtreemenu.h"
#include <windows.h>
#include "devices/devbase.h"
#include "devices/devgroup.h"
#include "devices/devicecommands.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "core/langtext.h"
#include "devices/realtimereads.h"

namespace {
const int kSmsMenuTextId = 61002;
const int kSmsWindowTextId = 47500;
const int kRightPreview = 621;
const int kRightSnapshot = 625;
const int kRightTalk = 626;
const int kRightListen = 624;
const int kRightCommands = 656;
const int kDeviceItemChannel = 98;

// Inserts at `position` and then moves it on. Build passes its running count here, so the entries
// stand in the order of the calls.
void AddEntry(HMENU menu, int& position, int textId, UINT command)
{
    // The local string keeps the text alive until the system has copied it into the menu.
    CString text = LangText(textId);
    ::InsertMenuW(menu, position, MF_BYPOSITION | MF_STRING, command, text.GetString());
    ++position;
}

// Command, its text.
struct SmsEntry {
    UINT command;
    int textId;
};
const SmsEntry kSmsToVehicles[] = {
    {ID_DEV_SMS_VEHICLES, 16074}, {ID_DEV_SMS_VEHICLES_CENTRE, 61013}, {ID_DEV_SMS_VEHICLES_NETWORK, 61014}};
const SmsEntry kSmsToDevice[] = {{ID_DEV_SMS_DEVICE_NUMBER, 61011}, {ID_DEV_SMS_DEVICE_STATE, 61012}};

// The array's size is deduced from the argument, so a table can grow without a separate count to
// keep in step. The entries go to the end of the sub-menu and do not touch the running count of
// the menu above it.
template <size_t N>
void AppendEntries(HMENU menu, const SmsEntry (&entries)[N])
{
    for (const SmsEntry& e : entries)
        ::AppendMenuW(menu, MF_STRING, e.command, LangText(e.textId).GetString());
}
}

// Takes one of three ways: a device item, a channel item, or a group or the root. The order of the
// calls is the order of the entries, and a result of 0 makes the panel show no menu.
int CDevTreeMenu::Build(HMENU menu) const
{
    const CDevTreeSettings& settings = CDevTreeSettings::Get();
    const CDevTreeActions& actions = CDevTreeActions::Get();
    HTREEITEM item = m_selection.Item();
    if (!item || !menu)
        return 0;
    int count = 0;
    int stream = settings.GetDragMainStream();
    auto add = [&](DevMenuPart part, CDevBase* device, int channel = 0, int value = 0) {
        actions.AddMenuEntries(part, menu, count, device, channel, value);
    };
    // Talk and listen each need their display flag and their right. A whole device passes 98 where
    // a channel item passes its own number.
    auto talkListen = [&](CDevBase* device, int channel) {
        if (settings.GetDisplayFlag(8) && settings.HasRight(kRightTalk))
            add(DevMenuPart::Talk, device);
        if (settings.GetDisplayFlag(9) && settings.HasRight(kRightListen))
            add(DevMenuPart::Listen, device, channel);
    };
    CVideoGridOps* grid = CDevTreeWindows::Get().GetVideoGrid();
    int channel = -1;
    // Leaves `channel` at -1 for a device item, which is what separates the two device branches
    // below.
    CDevBase* device = m_selection.Device(channel);
    if (device && channel < 0) {
        if (device->IsServiceExpired())
            return 0;
        bool online = device->GetOnline() != 0;
        // A missing grid counts as a channel that is not shown yet, so the entry is still offered.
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
        // Outside the online tests: an offline device gets the SMS sub-menu too, as long as the
        // right is there.
        AddSmsMenu(menu, count, device);
        // A type 3 device gets neither the device commands nor the traffic and interval entries,
        // online or not.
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
        if (online && settings.HasRight(kRightPreview)) {
            // The two tests are separate, so both entries can appear together. Without a grid,
            // Preview is offered and PreviewAll is not.
            if (!(grid && grid->FindChannelWindow(id, channel, stream) > 0))
                add(DevMenuPart::Preview, device);
            if (grid && grid->AnyPaneShows(id, channel, stream))
                add(DevMenuPart::PreviewAll, device);
        }
        if (online && settings.HasRight(kRightSnapshot))
            AddEntry(menu, count, 33031, ID_DEV_SNAPSHOT);
        talkListen(device, channel);
        if (online) {
            add(DevMenuPart::Record, device, channel, stream);
            if (!RealtimeGetRecordFileName(id, channel, 0).IsEmpty())
                AddEntry(menu, count, 16077, ID_DEV_RECORD_FOLDER);
        }
        add(DevMenuPart::MotionDetect, device);
        // These two entries depend on the protocol kind and subtype alone, so they also appear
        // while the device is offline.
        if (device->GetProtocolKind() == 1 && device->GetSubType() == 4) {
            AddEntry(menu, count, 64102, ID_DEV_DEVICE_RECORD);
            AddEntry(menu, count, 64103, ID_DEV_DEVICE_RECORD_STOP);
        }
        return count;
    }
    CDevGroup* group = m_selection.Group();
    // A group must still be found in the store by its id, otherwise the menu stays empty; the root
    // needs no such lookup. The null device tells the builders that no single device is meant.
    if ((group && CDevStore::GetInstance().FindGroup(group->GetId())) || m_selection.IsRoot()) {
        add(DevMenuPart::Sms, nullptr);
        AddSmsMenu(menu, count, nullptr);
        add(DevMenuPart::DeviceUpgrade, nullptr);
        add(DevMenuPart::Netflow, nullptr, 0, 0);
        add(DevMenuPart::FeeStats, nullptr);
    }
    return count;
}

void CDevTreeMenu::AddSmsMenu(HMENU menu, int& count, CDevBase* device) const
{
    // Leaves before anything is inserted, so without the right no stray separator remains in the
    // menu.
    if (!CDevTreeSettings::Get().HasRight(kRightCommands))
        return;
    HMENU sms = ::CreatePopupMenu();
    // The sub-menu is made before the separator, so a failure here leaves the menu above
    // unchanged.
    if (!sms)
        return;
    AppendEntries(sms, kSmsToVehicles);
    if (device) {
        ::AppendMenuW(sms, MF_SEPARATOR, 0, nullptr);
        AppendEntries(sms, kSmsToDevice);
    }
    ::AppendMenuW(sms, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(sms, MF_STRING, ID_DEV_SMS_WINDOW, LangText(kSmsWindowTextId).GetString());
    // The separator goes in first, and the sub-menu then takes the position `count` has after it.
    CDevTreeActions::Get().AddMenuEntries(DevMenuPart::Separator, menu, count, device);
    // The menu that takes it destroys it with itself.
    if (!::InsertMenuW(menu, count, MF_BYPOSITION | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sms),
                       LangText(kSmsMenuTextId).GetString())) {
        ::DestroyMenu(sms);
        return;
    }
    // Counted only once the sub-menu is really in the menu, so a failed insert leaves no gap in
    // the positions.
    ++count;
}
