/*
 * Turns the operator's clicks, menu choices and drags on one video window into calls on its
 * content and on the grid host that holds it. The menu is built for what the window plays, and the
 * chosen id goes through RunCommand, which looks it up in a table of handlers. Commands for the
 * whole grid go to the host when there is one; the others act on the content. A drop is first
 * tested by CanAccept and then decoded into a live channel, a swap of two windows or a tour. No
 * playing state is kept here: mode, cells and host are asked from the content when needed.
 */
#include "video/live/videowndcommands.h"
#include <cstdio>
#include "alarms/alarmcommands.h"
#include "coledataobject.h"
#include "core/dragdata.h"
#include "core/langtext.h"
#include "cwnd.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devices/pollgroup.h"
#include "devices/pollgroupstore.h"
#include "messageboxdlg.h"
#include "video/control/controlpanel.h"
#include "video/core/videocommands.h"
#include "video/core/videoservices.h"
#include "video/core/videowndhost.h"
#include "video/live/livecell.h"
#include "video/live/tourcell.h"
#include "video/live/videodrag.h"
#include "video/live/videowndcontent.h"
#include "video/live/videowndtext.h"
#include "video/pictures/pictureplay.h"

using VideoWndRules::Replace;

namespace {
// The control panel's voice kinds; talk names no channel.
const int kVoiceTalk = 2;
const int kVoiceListen = 3;
const int kVoiceNoChannel = 98;
}

void CVideoWndCommands::Select()
{
    if (CVideoWndHost* host = m_content.GetHost())
        host->SelectWindow(m_content.GetIndex());
    // The PTZ page's light and wiper follow the selected channel.
    CControlPanel* panel = CVideoServices::Get().GetControlPanel();
    if (!panel)
        return;
    // These zeros stand when the cell names no channel or the device is gone, so the panel does
    // not keep the light and wiper of the channel selected before.
    int device = 0, channel = 0, light = 0, wiper = 0;
    m_content.GetLiveCell()->GetDeviceChannel(&device, &channel);
    {
        CDevStore& store = CDevStore::GetInstance();
        // The device pointer is used only inside this block, under the store's lock. The two bits
        // are copied out so that the panel is called with the lock released.
        CAutoLock guard(store.GetLock());
        if (CDevBase* dev = store.FindById(device)) {
            light = dev->GetPtzSwitchBit(0, channel);
            wiper = dev->GetPtzSwitchBit(1, channel);
        }
    }
    panel->SetPtzSwitchState(light, wiper, 0);
}

void CVideoWndCommands::OnDoubleClick()
{
    CVideoWndHost* host = m_content.GetHost();
    if (!host)
        return;
    // ToggleMaximise takes no index, so this window is made the selected one first; in the other
    // order the host could act on the window selected before.
    host->SelectWindow(m_content.GetIndex());
    host->ToggleMaximise();
}

void CVideoWndCommands::OnPlayButton()
{
    if (!CVideoServices::Get().CheckRight(VideoWndText::kRightPlay))
        return;
    m_content.ShowPlayButton(false);
    m_content.ReopenLast();
    Select();
}

void CVideoWndCommands::Voice(UINT command)
{
    int device = 0, channel = 0;
    if (m_content.GetMode() != CVideoWndContent::kLive || !m_content.GetLiveCell()->GetDeviceChannel(&device, &channel))
        return;
    {
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        if (!store.FindById(device))
            return;
    }
    CControlPanel* panel = CVideoServices::Get().GetControlPanel();
    if (!panel)
        return;
    // Talk goes to the whole device and passes 98 in the channel's place, while listening passes
    // the real channel: device 5, channel 2 gives OpenVoiceTab(5, 2, 98) for talk and (5, 3, 2)
    // for listen. Both stop commands end in the last branch, which needs the device alone.
    if (command == ID_DEV_TALK)
        panel->OpenVoiceTab(device, kVoiceTalk, kVoiceNoChannel);
    else if (command == ID_DEV_LISTEN)
        panel->OpenVoiceTab(device, kVoiceListen, channel);
    else
        panel->StopVoice(device);
}

// ---- drag and drops

void CVideoWndCommands::StartDrag() { VideoWndRules::DragVideoWindow(m_content.GetIndex(), m_content.HostKind()); }

// Decides by the first of three formats found in the data: a device channel, another video window,
// a channel group. Channels and groups are taken by a pane of kind 0 only. Drop calls this before
// it reads, so both must go through the formats in the same order.
BOOL CVideoWndCommands::CanAccept(COleDataObject* data)
{
    if (!data)
        return FALSE;
    CDragFormats& formats = CDragFormats::GetInstance();
    const int kind = m_content.HostKind();
    if (data->IsDataAvailable(static_cast<CLIPFORMAT>(formats.GetDevChnDragFormat())))
        return kind == 0;
    if (data->IsDataAvailable(static_cast<CLIPFORMAT>(formats.GetVideoDragFormat()))) {
        CVideoWndHost* host = m_content.GetHost();
        std::string bytes;
        VideoWndRules::VideoDrag drag;
        // The bytes are read already while the drag hovers, because the answer depends on which
        // window is dragged. Window 3 over itself is refused, and so is a window from a pane of
        // kind 1 over a pane of kind 0.
        return DragData::ReadBlock(data, formats.GetVideoDragFormat(), DragData::kVideoSize, &bytes) &&
               VideoWndRules::ReadVideoDrag(bytes.data(), bytes.size(), host ? host->GetWindowCount() : 0, &drag) &&
               drag.index != m_content.GetIndex() && drag.paneKind == kind;
    }
    if (data->IsDataAvailable(static_cast<CLIPFORMAT>(formats.GetChnGroupDragFormat())))
        return kind == 0;
    return FALSE;
}

BOOL CVideoWndCommands::Drop(COleDataObject* data)
{
    // The pane kind and a drop of the window on itself are checked only through this call; the
    // branches below test neither.
    if (!CanAccept(data))
        return FALSE;
    CDragFormats& formats = CDragFormats::GetInstance();
    std::string bytes;
    // TRUE means that the data was understood, not that something opened: OpenLiveFromDrop and
    // DropGroup return nothing and may leave the window as it was.
    if (DragData::ReadBlock(data, formats.GetDevChnDragFormat(), DragData::kDevChnSize, &bytes)) {
        int device = 0, channel = 0;
        if (!DragData::DecodeDevChn(bytes.data(), bytes.size(), &device, &channel))
            return FALSE;
        m_content.OpenLiveFromDrop(device, channel);
        return TRUE;
    }
    if (DragData::ReadBlock(data, formats.GetVideoDragFormat(), DragData::kVideoSize, &bytes)) {
        CVideoWndHost* host = m_content.GetHost();
        VideoWndRules::VideoDrag drag;
        if (!host || !VideoWndRules::ReadVideoDrag(bytes.data(), bytes.size(), host->GetWindowCount(), &drag))
            return FALSE;
        host->SwapWindows(drag.index, m_content.GetIndex());
        return TRUE;
    }
    if (DragData::ReadBlock(data, formats.GetChnGroupDragFormat(), DragData::kChnGroupSize, &bytes)) {
        std::string name;
        if (!DragData::DecodeChnGroup(bytes.data(), bytes.size(), &name))
            return FALSE;
        DropGroup(name);
        return TRUE;
    }
    return FALSE;
}

void CVideoWndCommands::DropGroup(const std::string& nameA)
{
    CString name;
    // With length -1 the count includes the closing null, so "abc" gives 4. Assigning from c_str()
    // then stops at that null and leaves it out of the name. A failed conversion gives 0 and the
    // name stays empty.
    int wide = MultiByteToWideChar(CP_ACP, 0, nameA.c_str(), -1, nullptr, 0);
    if (wide > 0) {
        std::wstring buffer(wide, L'\0');
        MultiByteToWideChar(CP_ACP, 0, nameA.c_str(), -1, &buffer[0], wide);
        name = buffer.c_str();
    }
    CPollGroup* group = CPollGroupStore::GetInstance().FindByName(name.GetString());
    if (!group || group->GetCount() == 0)
        return;
    int index = -1;
    CVideoWndHost* host = m_content.GetHost();
    // When the host finds the group already running, the operator is told where and no second tour
    // starts. The index counts from 0 and the message from 1, so index 4 is shown as 5.
    if (host && host->FindTourGroup(name, &index)) {
        wchar_t number[16];
        _snwprintf(number, 16, L"%d", index + 1);
        number[15] = 0;
        CString text = Replace(LangText(VideoWndText::kGroupRunning), L"%s", name);
        ShowMessageText(Replace(text, L"%d", number), 0);
        return;
    }
    m_content.StartTour(name);
}

// ---- menu and its commands

void CVideoWndCommands::BuildMenu(HMENU menu)
{
    const CVideoServices& services = CVideoServices::Get();
    CVideoWndHost* host = m_content.GetHost();
    const int mode = m_content.GetMode();
    const int kind = m_content.HostKind();
    int position = 0;
    // Opening the menu selects the window, because the host's RunGridCommand gets only the command
    // id and not the window it was chosen on.
    Select();
    switch (mode) {
    case CVideoWndContent::kTour:
        m_content.GetTourCell()->AppendTourMenuItem(menu, position);
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_VIDEO_TOUR_SETUP,
                    LangText(VideoWndText::kTourSetup).GetString());
        break;
    case CVideoWndContent::kLive:
        m_content.GetLiveCell()->AppendMenuItems(menu, position);
        break;
    case CVideoWndContent::kPictures:
        m_content.GetPictureFeed()->AddMenuItems(menu, position);
        break;
    case CVideoWndContent::kIdle:
        if (m_content.GetTourCell()->HasGroup()) {
            InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_VIDEO_TOUR_TOGGLE,
                        LangText(VideoWndText::kStartTour).GetString());
            InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_VIDEO_TOUR_SETUP,
                        LangText(VideoWndText::kTourSetup).GetString());
            InsertMenuW(menu, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        }
        break;
    default:
        break;
    }
    // A tour or a still picture gets this submenu too, but the ViewMode handler in RunCommand
    // ignores a choice made there.
    if (mode != CVideoWndContent::kPictures && kind != 2) {
        HMENU modes = CreatePopupMenu();
        int inner = 0;
        services.AddModeChoice(modes, inner, services.GetViewMode());
        // MF_POPUP ties the submenu to the parent menu, so DestroyMenu in ShowMenu frees both and
        // the submenu must not be destroyed here. The ratio submenu below works the same way.
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(modes),
                    LangText(VideoWndText::kModeMenu).GetString());
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    }
    HMENU ratios = CreatePopupMenu();
    int inner = 0;
    services.AddRatioChoice(ratios, inner, m_content.GetRatio());
    InsertMenuW(menu, position++, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(ratios),
                LangText(VideoWndText::kRatioMenu).GetString());
    // The paging items need a host, since only the host carries out their commands: without one,
    // the Grid handler in RunCommand has no branch for them.
    if (kind == 0 && host && host->IsColumnMode()) {
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_VIDEO_PAGE_BACK,
                    LangText(VideoWndText::kPageBack).GetString());
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_VIDEO_PAGE_FORWARD,
                    LangText(VideoWndText::kPageForward).GetString());
    }
    services.AddMenuSeparator(menu, position);
    services.AddViewTitleItem(menu, position);
}

void CVideoWndCommands::ShowMenu()
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    BuildMenu(menu);
    POINT at;
    GetCursorPos(&at);
    // Without TPM_RETURNCMD the choice is not returned here but posted to the owner window as
    // WM_COMMAND. The call comes back once the menu has closed, so the menu can be destroyed right
    // after it.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, m_pWindow ? m_pWindow->m_hWnd : nullptr,
                   nullptr);
    DestroyMenu(menu);
}

BOOL CVideoWndCommands::RunCommand(UINT command)
{
    // The handlers; a lambda here has the member's access.
    using Handler = void (*)(CVideoWndCommands&, UINT);
    static const Handler Sound = [](CVideoWndCommands& c, UINT id) {
        const CVideoServices& services = CVideoServices::Get();
        if (id == ID_VIDEO_SOUND_ON) {
            if (!services.GetTalkPanelState())
                return;
            c.m_content.PlaySound();
        } else {
            c.m_content.StopSound();
        }
        if (CVideoWndHost* host = c.m_content.GetHost())
            host->SetSoundButton(c.m_content.GetLiveCell()->GetSoundFlag() != 0);
        // The content reads this setting in AfterLiveStart, so it also decides whether the next
        // live channel opens with sound.
        services.SetLiveSoundOn(!services.IsLiveSoundOn());
    };
    // The commands of the whole grid (every window's tour, paging, the view's size and mode, the
    // capture of the active window, which the menu's window is) go to the host once; a window on its
    // own keeps its own part of them.
    static const Handler Grid = [](CVideoWndCommands& c, UINT id) {
        if (CVideoWndHost* host = c.m_content.GetHost()) {
            host->RunGridCommand(id);
            return;
        }
        // Reached only without a host. Sizes are stored as 0 for fill, 1 for 4:3 and 2 for 16:9,
        // modes as 0 for realtime and 1 for smooth. Tour and paging ids match no branch and change
        // nothing.
        const CVideoServices& services = CVideoServices::Get();
        if (id == ID_VIEW_SIZE_FILL || id == ID_VIEW_SIZE_4_3 || id == ID_VIEW_SIZE_16_9)
            services.StoreViewSize(id == ID_VIEW_SIZE_FILL ? 0 : id == ID_VIEW_SIZE_4_3 ? 1 : 2);
        else if (id == ID_VIEW_MODE_REALTIME || id == ID_VIEW_MODE_SMOOTH)
            services.StoreViewMode(id == ID_VIEW_MODE_REALTIME ? 0 : 1);
        else if (id == ID_DEV_CAPTURE)
            c.m_content.Capture();
    };
    static const Handler ViewMode = [](CVideoWndCommands& c, UINT id) {
        // A tour, a picture feed or a still picture leaves the view mode as it is.
        const int mode = c.m_content.GetMode();
        // Grid can be used here without a capture because it is static. A lambda with a capture
        // would not convert to the plain function pointer Handler.
        if (mode == CVideoWndContent::kIdle || mode == CVideoWndContent::kLive)
            Grid(c, id);
    };
    static const Handler Titles = [](CVideoWndCommands& c, UINT) {
        const CVideoServices& services = CVideoServices::Get();
        services.SetShowViewTitle(!services.GetShowViewTitle());
        // The program lays out the grid's panes and its other windows; a pane of its own goes too.
        if (CVideoWndHost* host = c.m_content.GetHost())
            host->RelayoutAllWindows();
        services.RelayoutViewTitles();
    };
    static const Handler Voice = [](CVideoWndCommands& c, UINT id) { c.Voice(id); };
    static const Handler Record = [](CVideoWndCommands& c, UINT id) { c.m_content.Record(id == ID_DEV_RECORD); };
    static const Handler Ignore = [](CVideoWndCommands&, UINT) {};
    // Every command a video window takes, with its handler.
    // clang-format off
    static const struct {
        UINT id;
        Handler run;
    } kCommands[] = {
        {ID_VIDEO_CLOSE, [](CVideoWndCommands& c, UINT) { c.m_content.CloseVideo(); }},
        {ID_VIDEO_SOUND_ON, Sound},
        {ID_VIDEO_SOUND_OFF, Sound},
        {ID_DEV_CAPTURE, Grid},
        {ID_DEV_SNAPSHOT, [](CVideoWndCommands& c, UINT) { c.m_content.DeviceSnapshot(); }},
        {ID_DEV_TALK, Voice},
        {ID_DEV_LISTEN, Voice},
        {ID_DEV_TALK_STOP, Voice},
        {ID_DEV_LISTEN_STOP, Voice},
        {ID_VIDEO_TOUR_TOGGLE, [](CVideoWndCommands& c, UINT) { c.m_content.ToggleTour(); }},
        {ID_VIDEO_TOUR_SETUP, [](CVideoWndCommands& c, UINT) { CVideoServices::Get().ShowPollSetupDlg(c.m_content.GetIndex()); }},
        {ID_VIDEO_TOURS_START, Grid},
        {ID_VIDEO_TOURS_STOP, Grid},
        {ID_VIDEO_PAGE_FORWARD, Grid},
        {ID_VIDEO_PAGE_BACK, Grid},
        {ID_VIEW_SIZE_FILL, Grid},
        {ID_VIEW_SIZE_4_3, Grid},
        {ID_VIEW_SIZE_16_9, Grid},
        {ID_VIEW_MODE_REALTIME, ViewMode},
        {ID_VIEW_MODE_SMOOTH, ViewMode},
        {ID_DEV_RECORD, Record},
        {ID_DEV_RECORD_STOP, Record},
        {ID_DEV_PICTURES_CLOSE, [](CVideoWndCommands& c, UINT) { c.m_content.CloseCell(); }},
        {ID_VIEW_TITLES, Titles},
        // The event list's track commands: no menu of a video window offers them; taken and dropped.
        {ID_EVENTS_TRACK_VEHICLE, Ignore},
        {ID_EVENTS_STOP_TRACKING, Ignore},
    };
    // clang-format on
    for (const auto& c : kCommands) {
        // TRUE tells that the id is in the table, even when its handler chose to do nothing, as
        // with an Ignore row. A new menu command needs a row there, or it ends in the FALSE below.
        if (c.id == command) {
            c.run(*this, command);
            return TRUE;
        }
    }
    return FALSE;
}
