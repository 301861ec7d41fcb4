/*
 * Carries requests from the video panes, the device tree, the left tab bar and the map windows to
 * the rest of the program. Most calls find the application, its main window and the wanted panel
 * anew each time, and do nothing or return a neutral value when a link of that chain is missing.
 * Settings, options, rights and menu building go to process-wide objects, which need no main
 * window. The service objects are globals here: InstallProgramServices hands out their addresses
 * together with tables of plain functions for recordings and voice sessions, and
 * RemoveProgramServices replaces the service pointers with null.
 */
#include "shell/shellservices.h"
#include "alarms/dlgsmsdevice.h"
#include "alarms/dlgsmsmulti.h"
#include "alarms/dlgsmswindow.h"
#include "alarms/dlgdispatch.h"
#include "core/langconfig.h"
#include <shellapi.h>
#include "devices/dlgpollgrouptree.h"
#include "shell/passworddlg.h"
#include "admin/dlgdevlogin.h"
#include "admin/dlggpsinterval.h"
#include "admin/dlgmotiondetect.h"
#include "admin/dlgdevextinfo.h"
#include "admin/dlgnetflowconfig.h"
#include "admin/dlgnetflowstat.h"
#include "video/pictures/remotesnapshot.h"
#include "admin/devuserinfostore.h"
#include "admin/devicecall.h"
#include "pluginhost/pluginhostdlg.h"
#include "core/apppaths.h"
#include "shell/clientapp.h"
#include "video/control/controlpanel.h"
#include "devices/dlgdevtree.h"
#include "alarms/dlgeventlist.h"
#include "devices/dlglefttabbar.h"
#include "map/dlgmarkereditor.h"
#include "map/dlgmymap.h"
#include "map/dlgmapview.h"
#include "map/dlgtrackhost.h"
#include "shell/shellcommands.h"
#include "shell/topbardlg.h"
#include "core/dragdata.h"
#include "shell/maindlg.h"
#include "shell/popupmenubuilder.h"
#include "shell/previewpage.h"
#include "video/live/quadviewdlg.h"
#include "video/records/recordsearchpage.h"
#include "devices/realtimereads.h"
#include "video/live/realtimesessionregistry.h"
#include "core/clientconfig.h"
#include "cmenu.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "core/langconfig.h"
#include "video/live/liveviewpane.h"
#include "map/mapeventlinks.h"
#include "video/live/tourcell.h"
#include "core/useroptions.h"
#include "video/live/videownd.h"
#include "video/control/pttintercomsettings.h"
#include "alarms/vehialarmchannel.h"
#include "alarms/vehiclestatustext.h"
#include "video/control/voicesessions.h"

int CShellUiServices::GetSpeedUnit() const { return GetAppSettings().GetSpeedUnit(); }
int CShellUiServices::GetLanguageIndex() const { return CLangConfig::GetInstance().GetLanguageIndex(); }
bool CShellUiServices::IsFullScreen() const { return CClientOptions::GetInstance().IsFullScreen(); }
CString CShellUiServices::GetMarkerPictureDir() const { return CAppPaths::GetInstance().GetMarkerPictureDir(); }
int CShellUiServices::GetDirPort() const { return GetAppSettings().GetDirPort(); }
void CShellUiServices::SetDirPort(int port) const { GetAppSettings().SetDirPort(port); }

// False means the id is not in the store, and channelName is then left as the caller had it.
bool CShellUiServices::FindChannelNameById(int deviceId, int channel, CString& channelName) const
{
    CDevStore& store = CDevStore::GetInstance();
    // The guard is taken before the lookup and lasts until return, so the lock covers both finding
    // the device and reading its channel name.
    CAutoLock guard(store.GetLock());
    CDevBase* device = store.FindById(deviceId);
    if (!device)
        return false;
    channelName = device->GetChannelName(channel);
    return true;
}

// Same locking as FindChannelNameById, but the key is the device number. The three output strings
// are written together after the lookup succeeds, so a caller never sees a half-filled set.
bool CShellUiServices::FindDeviceByIdno(LPCWSTR deviceNumber, int channel, CString& name, CString& number,
                                        CString& channelName) const
{
    CDevStore& store = CDevStore::GetInstance();
    CAutoLock guard(store.GetLock());
    CDevBase* device = store.FindByIdno(deviceNumber);
    if (!device)
        return false;
    name = device->GetName();
    number = device->GetIdno();
    channelName = device->GetChannelName(channel);
    return true;
}

// The null result has several causes: no application, no main window, no tree panel, or a panel
// whose window is not created yet. Callers cannot tell them apart.
HWND CShellVideoServices::GetDeviceTreeWnd() const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgDevTree* tree = main ? main->GetDeviceTreePanel() : nullptr;
    return tree ? tree->GetSafeHwnd() : nullptr;
}

HWND CShellVideoServices::GetEventPanelWnd() const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    return main ? main->GetEventPanelWindow() : nullptr;
}

void CShellVideoServices::RefreshDeviceItem(int deviceId, int) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgDevTree* tree = main ? main->GetDeviceTreePanel() : nullptr;
    // The panel object can exist before its window does, so the handle is checked as well as the
    // pointer.
    if (!tree || !tree->GetSafeHwnd())
        return;
    if (CDevBase* device = CDevStore::GetInstance().FindById(deviceId))
        tree->FindDeviceItem(device);
}

int CShellVideoServices::GetViewMode() const { return GetAppSettings().GetViewMode(); }
int CShellVideoServices::GetDelayMinSec() const { return GetAppSettings().GetDelayMinSec(); }
int CShellVideoServices::GetDelayMaxSec() const { return GetAppSettings().GetDelayMaxSec(); }
int CShellVideoServices::GetCntMode() const { return GetAppSettings().GetCntMode(); }
int CShellVideoServices::GetPolling() const { return GetAppSettings().GetPolling(); }

// The folder belongs to the main window, so without one the result is an empty string, which the
// caller has to tell from a real path.
CString CShellVideoServices::GetUserFolder() const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    return main ? main->GetFolders().GetUserFolder() : CString();
}

bool CShellVideoServices::HasRight(int rightId) const { return CRightList::GetInstance().HasRight(rightId); }
bool CShellVideoServices::CheckRight(int rightId) const { return CRightList::GetInstance().CheckRight(rightId); }
int CShellVideoServices::GetViewSize() const { return GetAppSettings().GetViewSize(); }
bool CShellVideoServices::GetShowViewTitle() const { return GetAppSettings().GetShowViewTitle() != FALSE; }
void CShellVideoServices::SetShowViewTitle(bool show) const { GetAppSettings().SetShowViewTitle(show ? TRUE : FALSE); }
int CShellVideoServices::GetDragMainStream() const { return GetAppSettings().GetDragMainStream(); }
int CShellVideoServices::GetSoundOpen() const { return GetAppSettings().GetSoundOpen(); }
int CShellVideoServices::GetVideoClose() const { return GetAppSettings().GetVideoClose(); }
int CShellVideoServices::GetAlarmCheckClose() const { return GetAppSettings().GetAlarmCheckClose(); }
int CShellVideoServices::GetLayoutMode() const { return CClientOptions::GetInstance().GetLayoutMode(); }
bool CShellVideoServices::GetEventListFlag() const { return CClientOptions::GetInstance().GetEventListFlag() != 0; }
bool CShellVideoServices::IsFullScreen() const { return CClientOptions::GetInstance().IsFullScreen(); }

// The function static is set on the first call and kept until the process ends. 64 wins over 36,
// and 16 is the fallback: with only the 36 setting on at the first call this stays 36, even if 64
// is switched on later. GetConfiguredWindowCount gives the current setting instead.
int CShellVideoServices::GetPaneWindowCount() const
{
    // Read once: a pane keeps the count it was made with.
    static const int count = GetAppSettings().GetView64() ? 64 : GetAppSettings().GetView36() ? 36 : 16;
    return count;
}

namespace {
// Short form of the lookup for the services below. The result is null while the application object
// or its main window is missing, so each caller tests it before use, and none keeps it beyond the
// call.
CMainDlg* MainDlg() { return GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr; }
}

// The switch lives with the main window's view commands, not in the settings, so without a main
// window the sound counts as off.
bool CShellVideoServices::IsLiveSoundOn() const
{
    CMainDlg* main = MainDlg();
    return main && main->GetViewCommands().GetLiveSoundSwitch() != 0;
}

void CShellVideoServices::SetLiveSoundOn(bool on) const
{
    if (CMainDlg* main = MainDlg())
        main->GetViewCommands().SetLiveSoundSwitch(on ? 1 : 0);
}

// Zero is also the answer when there is no main window.
int CShellVideoServices::GetTalkPanelState() const
{
    CMainDlg* main = MainDlg();
    return main ? main->GetViewCommands().GetTalkPanelState() : 0;
}

void CShellVideoServices::StopSoundEverywhere() const
{
    if (CMainDlg* main = MainDlg())
        main->GetViewCommands().ViewsCommandA();
}

void CShellVideoServices::SetSingleViewMode(int on) const
{
    if (CMainDlg* main = MainDlg())
        main->GetViewCommands().SetSingleViewMode(on);
}

CString CShellVideoServices::GetDownloadPath() const { return GetAppSettings().GetDownloadPath(); }

void CShellVideoServices::SetDownloadPath(const CString& path) const { GetAppSettings().SetDownloadPath(path); }

namespace {
CString ServerWebRoot()
{
    // The array starts zeroed, so without an application object the result is an empty string.
    wchar_t root[260] = {0};
    if (GetClientApp())
        GetClientApp()->GetServerWebRoot(root);
    // Ends the text within the array even if the call above filled it to the last element, since
    // the CString constructor reads up to the first zero.
    root[259] = 0;
    return CString(root);
}
}

CString CShellVideoServices::GetServerWebRoot() const { return ServerWebRoot(); }

// Body first, caption second. The device tree's ShowPopupNotice takes the same two texts the other
// way round, so the two services cannot be swapped without swapping the arguments.
void CShellVideoServices::ShowPopupNotice(const CString& body, const CString& caption) const
{
    if (CMainDlg* main = MainDlg())
        main->ShowPopupNotice(body.GetString(), caption.GetString());
}

CUiImage* CShellVideoServices::GetIdlePicture() const
{
    CMainDlg* main = MainDlg();
    return main ? main->GetViewCommands().GetCellBackground() : nullptr;
}

// The condition is the main window and the platform title feature together. With the feature off
// the result is null even though the main window exists.
CUiImage* CShellVideoServices::GetIdleLogo() const
{
    CMainDlg* main = MainDlg();
    return main && CFeatureBits::GetInstance().HasPlatformTitle() ? main->GetViewCommands().GetCellLogo() : nullptr;
}

void CShellVideoServices::AddModeChoice(HMENU menu, int& position, int viewMode) const
{
    // FromHandle gives a temporary wrapper that MFC deletes in idle time, so it serves this one
    // call and must not be stored. The same holds for the other menu calls here. The position goes
    // by reference, so the builder can move it on for the next entry.
    CMenu* wrapper = CMenu::FromHandle(menu);
    CPopupMenuBuilder::GetInstance().PopupMenuAddViewModeChoice(wrapper, position, viewMode);
}

void CShellVideoServices::AddRatioChoice(HMENU menu, int& position, int ratio) const
{
    CMenu* wrapper = CMenu::FromHandle(menu);
    CPopupMenuBuilder::GetInstance().PopupMenuAddViewSizeChoice(wrapper, position, ratio);
}

void CShellVideoServices::AddMenuSeparator(HMENU menu, int& position) const
{
    CPopupMenuBuilder::GetInstance().PopupMenuAddSeparator(CMenu::FromHandle(menu), position);
}

void CShellVideoServices::AddViewTitleItem(HMENU menu, int& position) const
{
    CPopupMenuBuilder::GetInstance().PopupMenuAddViewTitle(CMenu::FromHandle(menu), position);
}

// The setting is written before the views are told, so a view that reads it back finds the new
// value. It is stored even when there is no main window to tell.
void CShellVideoServices::StoreViewSize(int value) const
{
    GetAppSettings().SetViewSize(value);
    if (CMainDlg* main = MainDlg())
        main->GetViewCommands().ViewsCommandC();
}

// Works in the same order as StoreViewSize: the setting first, then the views, which get a
// different command here.
void CShellVideoServices::StoreViewMode(int value) const
{
    GetAppSettings().SetViewMode(value);
    if (CMainDlg* main = MainDlg())
        main->GetViewCommands().ViewsCommandB();
}

void CShellVideoServices::RelayoutViewTitles() const
{
    CMainDlg* main = MainDlg();
    if (!main)
        return;
    // The grid may be missing while the main window exists, in which case the titles are still
    // updated. When it exists, the windows are laid out before the titles are refreshed.
    if (CQuadViewDlg* grid = main->GetVideoGrid())
        grid->RelayoutAllWindows();
    main->GetViewCommands().UpdateViewTitles();
}

void CShellVideoServices::AddFileActions(HMENU menu, int& position, const std::vector<CString>& names) const
{
    CPopupMenuBuilder::GetInstance().PopupMenuAddNameList(CMenu::FromHandle(menu), position, names);
}

// Both sides have to agree: the server's switch and the client's own option.
bool CShellVideoServices::HasDownloadServer() const
{
    return CServerSwitches::GetInstance().HasSwitch2() && CClientOptions::GetInstance().GetFlagC();
}

bool CShellVideoServices::GetDevLogOpen() const { return GetAppSettings().GetDevLogOpen() != 0; }

// Copies the settings field by field, and SavePttSettings writes the same seven back. A field
// added to one must be added to the other, or it is lost between loading and saving. Note that
// strPassword is paired with the MsPassword setting.
void CShellVideoServices::LoadPttSettings(PttIntercomSettings& settings) const
{
    CClientConfig& config = GetAppSettings();
    settings.strIp = config.GetPttIp();
    settings.strPort = config.GetPttPort();
    settings.strBaudRate = config.GetPttBaudRate();
    settings.strMsId = config.GetPttMsId();
    settings.strMsName = config.GetPttMsName();
    settings.strPassword = config.GetPttMsPassword();
    settings.strGroupId = config.GetPttGroupId();
}

void CShellVideoServices::SavePttSettings(const PttIntercomSettings& settings) const
{
    CClientConfig& config = GetAppSettings();
    config.SetPttIp(settings.strIp);
    config.SetPttPort(settings.strPort);
    config.SetPttBaudRate(settings.strBaudRate);
    config.SetPttMsId(settings.strMsId);
    config.SetPttMsName(settings.strMsName);
    config.SetPttMsPassword(settings.strPassword);
    config.SetPttGroupId(settings.strGroupId);
}
CString CShellVideoServices::GetCapturePath() const { return GetAppSettings().GetCapturePath(); }

// Pictures have no download folder of their own: this reads the same setting as GetDownloadPath,
// so SetDownloadPath moves both.
CString CShellVideoServices::GetPictureDownloadPath() const { return GetAppSettings().GetDownloadPath(); }

void CShellVideoServices::ToggleFullScreen() const
{
    CMainDlg* main = MainDlg();
    if (!main)
        return;
    main->ToggleFullScreen();
}

// Bit 0 stands for the 36-window setting and bit 1 for the 64-window setting. They are independent
// here, unlike in GetPaneWindowCount: with both on the flags are 3, while the count is 64.
int CShellVideoServices::GetPaneViewFlags() const
{
    // Read once, like the window count: the panes keep the buttons they were made with.
    static const int flags = (GetAppSettings().GetView36() ? 1 : 0) | (GetAppSettings().GetView64() ? 2 : 0);
    return flags;
}

// Zero is returned when there is no main window, so it cannot be told from a zero that the view
// commands return.
int CShellVideoServices::PtzOnActiveView(int command, int speed, int value) const
{
    CMainDlg* main = MainDlg();
    return main ? main->GetViewCommands().PtzOnActiveView(command, speed, value) : 0;
}

void CShellVideoServices::ColorOnActiveView(const void* colour) const
{
    if (CMainDlg* main = MainDlg())
        main->GetViewCommands().ColorOnActiveView(colour);
}

void CShellVideoServices::ShowPollSetupDlg(int windowIndex) const
{
    if (CMainDlg* main = MainDlg())
        main->GetDialogs().ShowPollSetupDlg(windowIndex);
}

// Reads the settings on each call, with the same priority as GetPaneWindowCount. After the user
// changes the setting the two can differ until the program starts again: this one may say 64 while
// the existing panes still report 36.
int CShellVideoServices::GetConfiguredWindowCount() const
{
    return GetAppSettings().GetView64() ? 64 : GetAppSettings().GetView36() ? 36 : 16;
}

CControlPanel* CShellVideoServices::GetControlPanel() const
{
    CMainDlg* main = MainDlg();
    return main ? main->GetControlPanel() : nullptr;
}

bool CShellVideoServices::GetDisplayFlag(int index) const { return CClientOptions::GetInstance().GetFlag(index); }
bool CShellVideoServices::HasFeature(int bit) const { return CFeatureBits::GetInstance().HasFeature(bit); }
int CShellVideoServices::GetVoiceClose() const { return GetAppSettings().GetVoiceClose(); }
int CShellVideoServices::GetUiStyle() const { return GetAppSettings().GetUiStyle(); }

void CShellVideoServices::ToggleActiveSound() const
{
    if (CMainDlg* main = MainDlg())
        main->GetViewCommands().ToggleActiveSound();
}

void CShellVideoServices::DeviceCall(const CString& deviceNumber, const CString& phone, int show) const
{
    // The main window is only a condition here. The call itself is made by the process-wide device
    // call object.
    if (MainDlg())
        CDeviceCall::GetInstance().DeviceCall(deviceNumber, phone, show);
}

void CShellVideoServices::CaptureAndSaveSnapshot(int deviceId, int channel) const
{
    if (CMainDlg* main = MainDlg())
        main->GetDialogs().CaptureAndSaveSnapshot(deviceId, channel);
}

// Adds talk, listen and record in that order, all through the same position, so each entry can
// follow the one before. Talk concerns the device as a whole, while listen and record also need
// the channel. An unknown device id leaves the menu and the position untouched.
void CShellVideoServices::AddChannelMenuItems(HMENU menu, int& position, int deviceId, int channel,
                                              int mainStream) const
{
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    if (!device)
        return;
    CPopupMenuBuilder& builder = CPopupMenuBuilder::GetInstance();
    CMenu* popup = CMenu::FromHandle(menu);
    builder.PopupMenuAddTalk(popup, position, device);
    builder.PopupMenuAddListen(popup, position, channel, device);
    builder.PopupMenuAddRecord(popup, position, channel, mainStream, device);
}

bool CShellDevTreeHost::HasRight(int rightId) const { return CRightList::GetInstance().HasRight(rightId); }
bool CShellDevTreeHost::CheckRight(int rightId) const { return CRightList::GetInstance().CheckRight(rightId); }
bool CShellDevTreeHost::HasFeature(int bit) const { return CFeatureBits::GetInstance().HasFeature(bit); }
bool CShellDevTreeHost::GetDisplayFlag(int index) const { return CClientOptions::GetInstance().GetFlag(index); }
int CShellDevTreeHost::GetDragMainStream() const { return GetAppSettings().GetDragMainStream(); }
// The device tree gets the grid through its CVideoGridOps interface, and only once the grid has a
// window. A null result therefore also covers a grid object that is not created on screen yet.
CVideoGridOps* CShellDevTreeHost::GetVideoGrid() const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CQuadViewDlg* grid = main ? main->GetVideoGrid() : nullptr;
    return grid && grid->GetSafeHwnd() ? grid : nullptr;
}

// Follows the same rule as GetVideoGrid: an event panel without a window counts as missing.
// GetEventPanelWnd below asks the main window for a handle directly instead.
CEventPanelOps* CShellDevTreeHost::GetEventPanel() const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgEventList* panel = main ? main->GetEventPanel() : nullptr;
    return panel && panel->GetSafeHwnd() ? panel : nullptr;
}

HWND CShellDevTreeHost::GetEventPanelWnd() const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    return main ? main->GetEventPanelWindow() : nullptr;
}

int CShellDevTreeHost::GetPreviewCoverTip() const { return GetAppSettings().GetPreviewCoverTip(); }
int CShellDevTreeHost::GetPreviewCover() const { return GetAppSettings().GetPreviewCover(); }
void CShellDevTreeHost::SetPreviewCover(int tip, int cover) const { GetAppSettings().SetPreviewCover(tip, cover); }
UINT CShellDevTreeHost::GetDevChnDragFormat() const { return CDragFormats::GetInstance().GetDevChnDragFormat(); }
UINT CShellDevTreeHost::GetDevNodeDragFormat() const { return CDragFormats::GetInstance().GetDevNodeDragFormat(); }

void CShellDevTreeHost::RefreshReportDevices() const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    // The report host is asked for only when the main window has a handle, so a refresh during
    // start or shutdown does nothing.
    CReportHostDlg* reports = main && main->GetSafeHwnd() ? main->GetReportHost() : nullptr;
    if (reports)
        reports->RefreshDevices();
}

void CShellDevTreeHost::ShowPopupNotice(const CString& title, const CString& text) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    if (main && main->GetSafeHwnd())
        main->ShowPopupNotice(text, title);
}

void CShellDevTreeHost::RunAlarmAction(CDevBase* device, int online) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    if (main && main->GetSafeHwnd())
        main->GetAlarmIntake().RunAlarmAction(device, online);
}

// The alarm channel takes the list whether or not the main window is up: it is process-wide.
void CShellDevTreeHost::SetAlarmChannelDevices(const char* numbers, int count) const
{
    CVehiAlarmChannel::GetInstance().SetDevices(numbers, count);
}

bool CShellDevTreeHost::HasServerSwitch(int bit) const { return CServerSwitches::GetInstance().HasSwitch(bit); }
void CShellDevTreeHost::SetDragMainStream(int value) const { GetAppSettings().SetDragMainStream(value); }

// The meaning of a, b and c depends on the window asked for; in most cases a is a device id.
// Nothing opens without a created main window. Some cases show a dialog and return, while the
// traffic configuration one blocks until it is closed.
void CShellDevTreeHost::OpenWindow(DevWindow window, int a, int b, int c) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    if (!main || !main->GetSafeHwnd())
        return;
    switch (window) {
    case DevWindow::Snapshot:
        main->GetDialogs().CaptureAndSaveSnapshot(a, b);
        break;
    case DevWindow::PttIntercom:
        main->GetDialogs().ShowPttIntercomDlg();
        break;
    case DevWindow::Chat:
        // The dialog is shown first and then pointed at the vehicle, so the second call works on a
        // dialog that has already been asked for. The transparent data case keeps the same order.
        main->GetDialogs().ShowChatDlg();
        main->GetDialogs().OpenChatFor(a, b);
        break;
    case DevWindow::TransparentData:
        main->GetDialogs().ShowTransparentDataDlg();
        main->GetDialogs().OpenTransparentDataFor(a, b);
        break;
    case DevWindow::DeviceParam:
        // (device id, 1 for the encoding parameters)
        main->GetDialogs().ShowDeviceParamDlg(CDevStore::GetInstance().FindById(a), b);
        break;
    case DevWindow::DeviceCall:
        // The number and the driver's phone are read from the device record, so an id that is not
        // in the store starts no call.
        if (CDevBase* device = CDevStore::GetInstance().FindById(a))
            CDeviceCall::GetInstance().DeviceCall(device->GetIdno(), device->GetDriverPhone(), 1);
        break;
    case DevWindow::VoiceTab:
        // The control panel is looked up each time and may be missing, in which case the voice
        // request is dropped. StopVoice below treats it the same way.
        if (CControlPanel* panel = main->GetControlPanel())
            panel->OpenVoiceTab(a, b, c);
        break;
    case DevWindow::StopVoice:
        if (CControlPanel* panel = main->GetControlPanel())
            panel->StopVoice(a);
        break;
    case DevWindow::NetFlowConfig: {
        // The dialog lives on the stack and DoModal returns only when it is closed, so the device
        // id has to be set before that call.
        CDlgNetFlowConfig dialog(main);
        dialog.SetDeviceId(a);
        dialog.DoModal();
        break;
    }
    case DevWindow::Upgrade:
        // (1 all, 2 a group, 3 a device, and its id)
        main->GetDialogs().ShowDeviceUpgradeDlg();
        main->GetDialogs().AddUpgradeDevices(a, b);
        break;
    case DevWindow::VehicleInfo:
        if (CDevBase* device = CDevStore::GetInstance().FindById(a))
            main->GetDialogs().ShowDeviceInfoDlg(device);
        break;
    case DevWindow::AlarmConfirmed:
        // (device id, channel or -1)
        main->GetAlarmIntake().ConfirmAlarm(CDevStore::GetInstance().FindById(a), b);
        break;
    case DevWindow::SmsWindow:
        // The getter returns a more general type and static_cast does not check it at run time, so
        // GetSmsWindowDlg must keep returning a CDlgSmsWindow.
        if (auto* sms = static_cast<CDlgSmsWindow*>(main->GetDialogs().GetSmsWindowDlg())) {
            sms->AddVehicles(a, b);
            // Only a hidden window is centred and shown. One that is already open stays where the
            // user put it, gets the added vehicles and comes to the front.
            if (!sms->IsWindowVisible()) {
                sms->CenterWindow();
                sms->ShowWindow(SW_SHOW);
            }
            sms->SetForegroundWindow();
        }
        break;
    default:
        // Window kinds without a case here fall back to the base class, so a new DevWindow value
        // needs a case above to have any effect of its own in the shell.
        CDevTreeHost::OpenWindow(window, a, b, c);
        break;
    }
}

// Runs modally and returns true only when the user confirms with OK. On cancel the password
// argument keeps its old content, so callers must look at the result first.
bool CShellDevTreeHost::RunPasswordConfirm(int kind, int parameter, int deviceId, CString& password) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CPasswordConfirmDlg dialog(main);
    dialog.SetTarget(kind, parameter);
    dialog.SetDeviceId(deviceId);
    if (dialog.DoModal() != IDOK)
        return false;
    password = dialog.GetPassword();
    return true;
}

// The return value tells whether the given vehicle is already in the dialog's list, not whether
// the dialog opened. False therefore also covers a null device and a missing dialog or main
// window. SetMultiSmsTarget is the call that adds a vehicle.
bool CShellDevTreeHost::ShowMultiSms(int variant, CDevBase* device) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    if (!main || !main->GetSafeHwnd())
        return false;
    main->GetDialogs().ShowMultiSmsDlg();
    // Fetched after the show call, because the dialog may not exist before it. The command is
    // chosen even when no device is given.
    CDlgSmsMulti* dialog = main->GetDialogs().GetMultiSmsDlg();
    if (!dialog)
        return false;
    dialog->SelectCommand(variant);
    return device && dialog->ContainsVehicle(device->GetId());
}

// Works on an existing dialog and does not make one, so ShowMultiSms has to come first. The login
// is set before the vehicle is added.
void CShellDevTreeHost::SetMultiSmsTarget(CDevBase* device, const CString& user, const CString& password) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgSmsMulti* dialog = main ? main->GetDialogs().GetMultiSmsDlg() : nullptr;
    if (!dialog || !device)
        return;
    dialog->SetTarget(device->GetId(), user, password);
    dialog->AddVehicles(3, device->GetId());
    // The device login that came first gave the activation back to the main window on closing,
    // which left the commands under it (Wine without a window manager): they come to the front.
    if (dialog->IsWindowVisible())
        dialog->SetForegroundWindow();
}

// Target, command and language are all set before DoModal, because that call creates the window
// and does not return until the user closes it. The dialog object goes away with this function, so
// each run starts afresh.
void CShellDevTreeHost::RunSmsDevice(CDevBase* device, const CString& user, const CString& password, int variant) const
{
    if (!device)
        return;
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgSmsDevice dialog(main);
    dialog.SetTarget(device->GetId(), user, password);
    dialog.SetCommand(variant);
    dialog.SetLanguageName(CLangConfig::GetInstance().GetLanguageName());
    dialog.DoModal();
}

namespace {
// Returns the panel without asking for its window, unlike DeviceTreePanel further down. The shared
// login calls below need only the object.
CDlgDevTree* TreePanel()
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    return main ? main->GetDeviceTreePanel() : nullptr;
}
}  // namespace

// False when the tree is missing or has no login to share. The two strings are filled by the tree,
// so use them only after true.
bool CShellDevTreeHost::GetSharedLogin(CString& user, CString& password) const
{
    CDlgDevTree* tree = TreePanel();
    return tree && tree->GetSharedLogin(user, password);
}

void CShellDevTreeHost::ShareLogin(const CString& user, const CString& password) const
{
    // The login is stored before the flag is raised, so the flag is not set while the old login is
    // still in place. Without a tree the login is dropped.
    if (CDlgDevTree* tree = TreePanel()) {
        tree->SetSharedLogin(user, password);
        tree->SetSharedLoginFlag(true);
    }
}

// applyToAll works both ways. On entry it decides whether the dialog offers the choice, and after
// OK it holds the user's answer. On cancel, or for a null device, all three output arguments keep
// their values.
bool CShellDevTreeHost::RunDeviceLogin(CDevBase* device, CString& user, CString& password, bool& applyToAll) const
{
    if (!device)
        return false;
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    // Both arrays start zeroed, so the dialog is given empty texts if the store writes nothing for
    // this device.
    wchar_t storedUser[8] = {}, storedPassword[8] = {};
    CDevUserInfoStore::GetInstance().Get(device->GetId(), storedUser, storedPassword);
    CDlgDevLogin dialog(main);
    dialog.SetDevice(device->GetId(), storedUser, storedPassword);
    // Clears this function's own copy of the password before the dialog runs. It has to come after
    // SetDevice, which is given the buffer. SecureZeroMemory is used because a compiler may drop a
    // plain memset on memory that is not read again.
    SecureZeroMemory(storedPassword, sizeof(storedPassword));
    dialog.SetShowApplyToAll(applyToAll);
    if (dialog.DoModal() != IDOK)
        return false;
    user = dialog.GetUserName();
    password = dialog.GetPassword();
    applyToAll = dialog.GetApplyToAll();
    return true;
}

// The interval is written on OK only, so on cancel the caller's value stays as it was.
bool CShellDevTreeHost::RunGpsIntervalDlg(int& interval) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgGpsInterval dialog(main);
    if (dialog.DoModal() != IDOK)
        return false;
    interval = dialog.GetInterval();
    return true;
}

// Two commands are known here, the fee lists and the traffic statistics, and both get the same
// device map. Any other command id returns without opening a dialog.
void CShellDevTreeHost::RunStatistics(int command, const std::map<int, DevInfoRecord>& devices) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    if (command == ID_DEV_FEE_STATS) {
        CDlgDevExtInfo lists(main);
        lists.SetDevices(devices);
        lists.DoModal();
        return;
    }
    if (command != ID_DEV_TRAFFIC_STATS)
        return;
    CDlgNetFlowStat dialog(main);
    dialog.SetDevices(devices);
    dialog.DoModal();
}

void CShellDevTreeHost::RunMotionDetect(int deviceId, int channel, const CString& snapshotPath) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgMotionDetect dialog(main);
    dialog.SetChannel(deviceId, channel);
    // The snapshot object is created for this file, device and channel and handed over before the
    // dialog runs. It is not deleted here.
    dialog.SetSnapshot(new CRemoteSnapshot(snapshotPath, deviceId, channel));
    dialog.DoModal();
}

namespace {
// Walks from the main window through the left tab bar to its poll group page. Null means that some
// step is missing or that the page has no window yet.
CDlgPollGroupTree* PollGroupTree()
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgLeftTabBar* bar = main ? main->GetLeftTabBar() : nullptr;
    CDlgPollGroupTree* tree = bar ? bar->GetPollGroupPage() : nullptr;
    return tree && tree->GetSafeHwnd() ? tree : nullptr;
}
}

// When the page is not there the base class supplies the names, so callers still get an answer
// from some source.
void CShellDevTreeHost::ListPollGroupNames(std::vector<CString>& names) const
{
    if (CDlgPollGroupTree* tree = PollGroupTree())
        tree->ListGroupNames(names);
    else
        CDevTreeHost::ListPollGroupNames(names);
}

// Has no fallback, unlike the name list: without a page there is no tree on screen to fill again.
void CShellDevTreeHost::RefillPollGroupTree() const
{
    if (CDlgPollGroupTree* tree = PollGroupTree())
        tree->Refill();
}

// Which arguments count depends on the part. The channel is used for Listen and Record only, and
// value for Record, RecordOnChannels and Netflow. A part without a case adds nothing and leaves
// the position as it was, so a new DevMenuPart needs its own case here.
void CShellDevTreeHost::AddMenuEntries(DevMenuPart part, HMENU menu, int& position, CDevBase* device, int channel,
                                       int value) const
{
    CPopupMenuBuilder& builder = CPopupMenuBuilder::GetInstance();
    CMenu* popup = CMenu::FromHandle(menu);
    switch (part) {
    case DevMenuPart::Separator:
        builder.PopupMenuAddSeparator(popup, position);
        break;
    case DevMenuPart::Preview:
        builder.PopupMenuAddPreview(popup, position, device);
        break;
    case DevMenuPart::PreviewAll:
        builder.PopupMenuAddPreviewAll(popup, position);
        break;
    case DevMenuPart::Talk:
        builder.PopupMenuAddTalk(popup, position, device);
        break;
    case DevMenuPart::Listen:
        builder.PopupMenuAddListen(popup, position, channel, device);
        break;
    case DevMenuPart::DeviceUpgrade:
        builder.PopupMenuAddDeviceUpgrade(popup, position);
        break;
    case DevMenuPart::PicturePreview:
        builder.PopupMenuAddPicturePreview(popup, position, device);
        break;
    case DevMenuPart::Record:
        // In this entry value takes the place that mainStream has in AddChannelMenuItems, so the
        // two menus must pass the same kind of number.
        builder.PopupMenuAddRecord(popup, position, channel, value, device);
        break;
    case DevMenuPart::RecordOnChannels:
        builder.PopupMenuAddRecordOnChannels(popup, position, value, device);
        break;
    case DevMenuPart::ParamConfig:
        builder.PopupMenuAddParamConfig(popup, position, device);
        break;
    case DevMenuPart::VehicleInfo:
        builder.PopupMenuAddVehicleInfo(popup, position, device);
        break;
    case DevMenuPart::Netflow:
        builder.PopupMenuAddNetflow(popup, position, value);
        break;
    case DevMenuPart::GpsInterval:
        builder.PopupMenuAddGpsInterval(popup, position, device);
        break;
    case DevMenuPart::Sms:
        builder.PopupMenuAddSms(popup, position);
        break;
    case DevMenuPart::VehicleCommands:
        builder.PopupMenuAddVehicleCommands(popup, position, device);
        break;
    case DevMenuPart::TextCommands:
        builder.PopupMenuAddTextCommands(popup, position, device);
        break;
    case DevMenuPart::MotionDetect:
        builder.PopupMenuAddMotionDetect(popup, position, device);
        break;
    case DevMenuPart::DeviceCommands:
        builder.PopupMenuAddDeviceCommands(popup, position, device);
        break;
    case DevMenuPart::FeeStats:
        builder.PopupMenuAddFeeStats(popup, position);
        break;
    }
}

void CShellDevTreeHost::SetRecordSearchVehicle(int deviceId, int channel) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    // The page pointer is declared inside the condition, so a missing main window and a missing
    // page both end in doing nothing.
    if (CRecordSearchPage* page = main ? main->GetRecordSearchPanel() : nullptr)
        page->SetVehicle(deviceId, channel);
}

void CShellDevTreeHost::SetTrackVehicle(int deviceId) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    if (main)
        main->SetTrackVehicle(deviceId);
}

void CShellDevTreeHost::SetStatusPageDevice(int deviceId) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    if (CDlgLeftTabBar* bar = main ? main->GetLeftTabBar() : nullptr)
        bar->SetStatusDevice(deviceId);
}

namespace {
// Makes a modeless page in two steps, the C++ object and then its window from the template T::IDD.
// The caller gets the page only when both exist. A type used here needs an IDD constant and a
// constructor that takes the parent.
template <class T>
T* CreatePage(CWnd* parent)
{
    T* page = new T(parent);
    if (page->Create(T::IDD, parent))
        return page;
    // Reached when the window could not be created. The pointer has not been returned to the
    // caller yet, so the object is freed here and null reports the failure.
    delete page;
    return nullptr;
}
}

// The tab bar sees the panel as a CLeftControlPanel, while the object made is the shell's
// CControlPanel. Null means its window could not be created.
CLeftControlPanel* CShellLeftPaneHost::CreateControlPanel(CWnd* tabBar) const
{
    return CreatePage<CControlPanel>(tabBar);
}
CDialog* CShellLeftPaneHost::CreateMyMapPage(CWnd* tabBar) const { return CreatePage<CDlgMyMap>(tabBar); }
bool CShellLeftPaneHost::IsExtendedAreaShown() const { return CClientOptions::GetInstance().AnyShownAndSwitchOn(); }
void CShellLeftPaneHost::SetExtendedAreaSwitch(bool on) const { CClientOptions::GetInstance().SetSwitchC(on ? 1 : 0); }

// The index is the tab bar's own numbering and not an option number: index 1 asks for flag 6 and
// index 2 for flag 7, while 0 and 3 go to combined tests. An index outside 0 to 3 gives false.
bool CShellLeftPaneHost::GetLayoutTest(int index) const
{
    const CClientOptions& options = CClientOptions::GetInstance();
    switch (index) {
    case 0:
        return options.IsAnyRightFlag();
    case 1:
        return options.GetFlag(6);
    case 2:
        return options.GetFlag(7);
    case 3:
        return options.IsFlagHWithBit5();
    default:
        return false;
    }
}

bool CShellLeftPaneHost::GetServerSwitch(int index) const { return CServerSwitches::GetInstance().HasSwitch(index); }

// The tour methods below all start from this lookup, so a grid that disappears between two calls
// is noticed. A grid object without a window counts as no grid.
CQuadViewDlg* CShellTourGrid::Grid()
{
    CMainDlg* main = MainDlg();
    CQuadViewDlg* grid = main ? main->GetVideoGrid() : nullptr;
    return grid && grid->GetSafeHwnd() ? grid : nullptr;
}

namespace {
// The tour cell of every window in tour mode, in every pane.
template <class Call>
void ForEachTourCell(CQuadViewDlg* grid, Call call)
{
    // The grid is tested in the loop condition, so a null grid means no passes at all. Callers can
    // therefore pass the result of Grid() unchecked.
    for (int p = 0; grid && p < CQuadViewDlg::kPaneCount; ++p) {
        // A pane that is not available comes back as null and is skipped by the inner loop's
        // condition, and the search goes on with the next pane.
        CLiveViewPane* pane = grid->GetMadePane(p);
        for (int i = 0; pane && i < pane->GetWindowCount(); ++i) {
            CVideoWnd* wnd = pane->GetWindow(i);
            // The mode is checked as well as the cell, so a window outside tour mode is left alone
            // even if it still has a tour cell.
            if (wnd && wnd->GetMode() == CVideoWnd::kTour && wnd->GetTourCell())
                call(*wnd->GetTourCell());
        }
    }
}
}

// A missing grid gives the same answer as a group that is not running.
bool CShellTourGrid::IsGroupRunning(const wchar_t* name)
{
    CQuadViewDlg* grid = Grid();
    return grid && grid->FindTourGroup(name) != 0;
}

void CShellTourGrid::StopGroup(const wchar_t* name)
{
    if (CQuadViewDlg* grid = Grid())
        grid->StopTourGroupAll(name);
}

// False covers both a missing grid and a grid that did not start the group.
bool CShellTourGrid::StartGroup(const wchar_t* name)
{
    CQuadViewDlg* grid = Grid();
    return grid && grid->StartTourGroup(name) != 0;
}

void CShellTourGrid::AddGroupEntry(const wchar_t* name, int deviceId, int channel)
{
    // The cell takes the pair only when it runs that group.
    const CTourCell::Pair pair = {deviceId, channel};
    // The change goes to the tour cell of each window in tour mode, with the group's name for the
    // cell to compare. Capturing by reference is fine because the lambda runs inside this call and
    // is not kept.
    ForEachTourCell(Grid(), [&](CTourCell& cell) { cell.AddPair(pair, name); });
}

void CShellTourGrid::RemoveGroupEntry(const wchar_t* name, int index)
{
    // The index counts pairs in the group's list, so it must be given as it stood before the
    // removal. As with adding, the name goes along so that cells can tell whose list is meant.
    ForEachTourCell(Grid(), [&](CTourCell& cell) { cell.RemovePair(index, name); });
}

void CShellTourGrid::StopFinishedGroups()
{
    if (CQuadViewDlg* grid = Grid())
        grid->StopFinishedToursAll();
}

// Derived from the active pane's split, so it counts the windows laid out on a page and not all
// the windows the pane has. Zero means that there is no grid or no active pane.
int CShellTourGrid::GetActiveSplitCount()
{
    CQuadViewDlg* grid = Grid();
    CLiveViewPane* pane = grid ? grid->GetActivePane() : nullptr;
    return pane ? PaneLayout::SplitWindows(pane->GetSplit()) : 0;
}

void CShellTourGrid::CloseActivePane()
{
    CQuadViewDlg* grid = Grid();
    if (CLiveViewPane* pane = grid ? grid->GetActivePane() : nullptr)
        pane->CloseAllVideo();
}

// The offset counts from the first window of the page on show in the active pane. The two branches
// open the same kind of target by different routes, because one of them needs the window itself.
void CShellTourGrid::OpenAtOffset(int offset, int deviceId, int channel, int mainStream)
{
    CQuadViewDlg* grid = Grid();
    CLiveViewPane* pane = grid ? grid->GetActivePane() : nullptr;
    if (!pane)
        return;
    if (mainStream == 0) {
        pane->OpenAtPageOffset(deviceId, channel, offset);
        return;
    }
    // The pane's own call opens the sub stream only; the same window with the main stream.
    const int count = pane->GetWindowCount();
    // The remainder below divides by this count, so an empty pane has to leave here.
    if (count <= 0)
        return;
    // Adds the page's first window to the offset and wraps round the pane. With 16 windows, first
    // 12 and offset 6, the sum 18 becomes window 2. The second addition of the count is for
    // negative sums, as the C++ remainder keeps the sign: -3 % 16 is -3, and adding 16 gives
    // window 13.
    if (CVideoWnd* wnd = pane->GetWindow(((offset + pane->GetFirst()) % count + count) % count))
        wnd->OpenLive(deviceId, channel, mainStream, 0);
}

namespace {
CShellTourGrid g_tourGrid;
}

// Null tells the tab bar that there is no grid on screen at this moment. A pointer received
// earlier stays valid, because the object is a global and its methods look for the grid again
// themselves.
CTourGridOps* CShellLeftPaneHost::GetTourGrid() const { return CShellTourGrid::Grid() ? &g_tourGrid : nullptr; }

namespace {
CMainDlg* MainWindow() { return GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr; }

// Stricter than TreePanel: the tree must also have a window, since the map services use it to mark
// items and run commands.
CDlgDevTree* DeviceTreePanel()
{
    CMainDlg* main = MainWindow();
    CDlgDevTree* tree = main ? main->GetDeviceTreePanel() : nullptr;
    return tree && tree->GetSafeHwnd() ? tree : nullptr;
}
}

int CShellMapServices::GetMapType() const { return GetAppSettings().GetMapType(); }
void CShellMapServices::SetMapType(int type) const { GetAppSettings().SetMapType(type); }
int CShellMapServices::GetUiStyle() const { return GetAppSettings().GetUiStyle(); }
// For the map windows the view mode is the layout mode from the client options. The video
// service's function of the same name reads a different value, from the settings.
int CShellMapServices::GetViewMode() const { return CClientOptions::GetInstance().GetLayoutMode(); }

// With a top bar the change goes through its page switch, so that the visible page follows. The
// option is written directly only when there is no bar to do the switch.
void CShellMapServices::SetViewMode(int mode) const
{
    CMainDlg* main = MainWindow();
    if (main && main->GetTopBar())
        main->GetTopBar()->SwitchPage(mode);
    else
        CClientOptions::GetInstance().SetLayoutMode(mode);
}

bool CShellMapServices::IsFullScreen() const { return CClientOptions::GetInstance().IsFullScreen(); }

void CShellMapServices::ToggleFullScreen() const
{
    if (CMainDlg* main = MainWindow())
        main->ToggleFullScreen();
}

bool CShellMapServices::IsUserInfoReceived() const { return CUserInfoExtra::GetInstance().IsReceived(); }

// Copies the values as they stand, without checking that they have arrived. IsUserInfoReceived
// answers that question, so ask it before relying on the start view.
void CShellMapServices::GetStartView(int32_t& longitude, int32_t& latitude, int& zoom) const
{
    const CUserInfoExtra& info = CUserInfoExtra::GetInstance();
    longitude = info.GetLongitude();
    latitude = info.GetLatitude();
    zoom = static_cast<int>(info.GetMapStartValue());
}

CString CShellMapServices::GetServerWebRoot() const { return ServerWebRoot(); }

void CShellMapServices::OpenWebPage(const CString& url) const
{
    if (url.Left(7).CompareNoCase(L"http://") != 0 && url.Left(8).CompareNoCase(L"https://") != 0)
        return;
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // Keeps Windows from showing an error box if the page cannot be opened. The result of the call
    // is not used either, so a failure stays silent.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpFile = url;
    info.nShow = SW_SHOWNORMAL;
    ShellExecuteExW(&info);
}

// The flag is set before the close message, so it is already in place when the main window starts
// to close. The message is posted and not sent, which lets the calling map window finish its own
// work first.
void CShellMapServices::RequestRestart() const
{
    if (CClientApp* app = GetClientApp())
        app->m_nRestart = 1;
    if (CMainDlg* main = MainWindow())
        main->PostMessage(WM_CLOSE, 0, 0);
}

void CShellMapServices::ShowGeoQueryDlg(const MapMarkerRecord& area) const
{
    if (CMainDlg* main = MainWindow())
        main->GetDialogs().ShowGeoQueryDlg(&area);
}

void CShellMapServices::MarkDeviceItem(int deviceId) const
{
    if (CDlgDevTree* tree = DeviceTreePanel())
        tree->MarkDeviceItem(deviceId);
}

// The text id of the menu entry doubles as the command: 16072, for example, leads to OnPowerOff
// and 16073 to OnPowerOn. The device tree carries the command out, so nothing happens without its
// window or without a device, and other ids are ignored.
void CShellMapServices::RunVehicleCommand(int commandTextId, CDevBase* device) const
{
    CDlgDevTree* tree = DeviceTreePanel();
    if (!tree || !device)
        return;
    switch (commandTextId) {
    case 16070:
        tree->OnCutOil(device);
        break;
    case 16071:
        tree->OnRestoreOil(device);
        break;
    case 16072:
        tree->OnPowerOff(device);
        break;
    case 16073:
        tree->OnPowerOn(device);
        break;
    default:
        break;
    }
}

void CShellMapServices::SetMapVehicleMenu(void* map, void* vehicle, CDevBase* device) const
{
    CPopupMenuBuilder::GetInstance().SetMapVehicleMenu(map, vehicle, device);
}

// The menu builder decides which entries belong to the device and fills the caller's list, so the
// map need not know those conditions.
void CShellMapServices::GetMapAdminTextIds(CDevBase* device, std::vector<int>& adminTextIds) const
{
    CPopupMenuBuilder::GetInstance().GetMapVehicleAdminTextIds(device, adminTextIds);
}

void CShellMapServices::AddMapTypeEntries(HMENU menu, int& position) const
{
    CPopupMenuBuilder::GetInstance().PopupMenuAddMapTypes(CMenu::FromHandle(menu), position);
}

void CShellMapServices::DispatchToMembers(int32_t longitude, int32_t latitude,
                                          const std::vector<std::pair<int, CString>>& members) const
{
    CMainDlg* main = MainWindow();
    // The cast is not checked at run time, so GetTextDispatchDlg must keep returning a
    // CDlgDispatch. A null pointer passes through the cast and is caught below.
    auto* dispatch = main ? static_cast<CDlgDispatch*>(main->GetDialogs().GetTextDispatchDlg()) : nullptr;
    // A dispatch under way keeps its vehicles.
    if (!dispatch || dispatch->IsWindowVisible())
        return;
    // The centre and the vehicles are set while the dialog is still hidden, so it appears with its
    // new content.
    dispatch->SetCenter(longitude, latitude);
    dispatch->SetVehicles(members);
    dispatch->CenterWindow();
    dispatch->ShowWindow(SW_SHOW);
}

void CShellMapServices::ShowPictureViewer() const
{
    CMainDlg* main = MainWindow();
    CDialog* viewer = main ? main->GetDialogs().GetPictureViewerDlg() : nullptr;
    if (!viewer)
        return;
    // Runs on each request, so a viewer that is already open is moved back to the centre.
    viewer->CenterWindow();
    viewer->ShowWindow(SW_SHOW);
}

namespace {
// The shell makes the tab bar's my-map page (CShellLeftPaneHost::CreateMyMapPage), so the cast holds.
CDlgMyMap* MyMapPage()
{
    CMainDlg* main = MainWindow();
    CDlgLeftTabBar* bar = main ? main->GetLeftTabBar() : nullptr;
    CDialog* page = bar ? bar->GetMyMapPage() : nullptr;
    // The window is checked before the cast, so callers get a page that can take markers and
    // routes at once, or null.
    return page && page->GetSafeHwnd() ? static_cast<CDlgMyMap*>(page) : nullptr;
}
}

// The result and the edited marker come from the dialog function, with the main window passed as
// its owner. Storing is a separate step: AddToMyMap has to be called for the marker to reach the
// my-map page.
bool CShellMapServices::RunMarkerEditor(int kind, const CString& longitudes, const CString& latitudes,
                                        const CString& colour, MapMarkerRecord& marker) const
{
    return RunMarkerEditorDialog(MainWindow(), kind, longitudes, latitudes, colour, marker);
}

void CShellMapServices::AddToMyMap(const MapMarkerRecord& marker) const
{
    // Without a created my-map page the marker is dropped and the caller is not told.
    if (CDlgMyMap* page = MyMapPage())
        page->AddMarker(marker);
}

// Follows the pattern of the marker editor: it fills the route, and AddRouteToMyMap puts it on the
// page.
bool CShellMapServices::RunRouteEditor(const CString& longitudes, const CString& latitudes,
                                       MapRouteRecord& route) const
{
    return RunRouteEditorDialog(MainWindow(), longitudes, latitudes, route);
}

void CShellMapServices::AddRouteToMyMap(const MapRouteRecord& route) const
{
    if (CDlgMyMap* page = MyMapPage())
        page->AddRoute(route);
}

// Zero selects the main window's own map, and any other number selects the map of the track
// playback page. Callers must expect null in both cases.
CDlgMapView* CShellMapServices::GetMapView(int which) const
{
    CMainDlg* main = MainWindow();
    if (!main)
        return nullptr;
    if (which == 0)
        return main->GetMapView();
    // An unmade track page has no map to update; its map takes the stored objects when it loads.
    CDlgTrackHost* track = main->FindTrackPlaybackPanel();
    return track ? track->GetMapView() : nullptr;
}

namespace {
// These have static storage because only their addresses are handed out below. They must outlast
// the windows that call through those pointers, which a local object would not.
CShellUiServices g_uiServices;
CShellVideoServices g_videoServices;
CShellDevTreeHost g_devTreeHost;
CShellLeftPaneHost g_leftPaneHost;
CShellMapServices g_mapServices;

// This and the next functions give the registry's methods plain function signatures, so that they
// fit the tables filled in InstallProgramServices. The registry is looked up inside each call and
// not when the tables are built.
int RegistryContains(int deviceId, int channel, int mainStream)
{
    return CRealtimeSessionRegistry::GetInstance().Contains(deviceId, channel, mainStream);
}
int RegistryEntryStatus(int deviceId, int channel, int mainStream)
{
    return CRealtimeSessionRegistry::GetInstance().GetEntryStatus(deviceId, channel, mainStream);
}
int RegistryEntryFlags(int deviceId, int channel, int mainStream)
{
    return CRealtimeSessionRegistry::GetInstance().GetEntryFlags(deviceId, channel, mainStream);
}
CString RegistryRecordFileName(int deviceId, int channel, int mainStream)
{
    return CRealtimeSessionRegistry::GetInstance().GetRecordFileName(deviceId, channel, mainStream);
}
void RegistryAdd(int deviceId, int channel, int mainStream, int recordKind)
{
    CRealtimeSessionRegistry::GetInstance().Add(deviceId, channel, mainStream, recordKind);
}
void RegistryRemove(int deviceId, int channel, int mainStream)
{
    CRealtimeSessionRegistry::GetInstance().Remove(deviceId, channel, mainStream);
}
int RegistryCount() { return CRealtimeSessionRegistry::GetInstance().GetCount(); }
// The recorder arrives as a plain pointer, so the recording code that calls this needs no
// knowledge of its type. False leaves both output arguments unchanged.
bool RegistryFindRecorder(void* recorder, int& deviceId, int& channel)
{
    auto* held = static_cast<CLocalRecorder*>(recorder);
    // Asked before the recorder is read. The cast alone does not touch the object, so a pointer
    // the registry does not hold leads to false without being followed.
    if (!CRealtimeSessionRegistry::GetInstance().Holds(held))
        return false;
    deviceId = held->GetDeviceId();
    channel = held->GetChannel();
    return true;
}
void RegistryRemoveFor(void* recorder)
{
    CRealtimeSessionRegistry::GetInstance().RemoveFor(static_cast<CLocalRecorder*>(recorder));
}
// Talk is matched by device number and listening by device id and channel, because the two voice
// sessions identify their target differently.
bool IsTalkingTo(LPCWSTR deviceNumber) { return GetTalkbackSession().IsTalkingTo(deviceNumber); }
bool IsListeningTo(int deviceId, int channel) { return GetListenSession().IsListeningTo(deviceId, channel); }
// Answers from the same registry as RegistryContains, with the number turned into a bool for the
// menu's query table.
bool IsRecording(int deviceId, int channel, int streamKind)
{
    return CRealtimeSessionRegistry::GetInstance().Contains(deviceId, channel, streamKind) != 0;
}
}

namespace {
// The event panel and the alarm store reach the map only through the main window's map view.
CMapVehicleOps* MainMapView()
{
    // Looks the map view up at the time of use and offers it as CMapVehicleOps. Null means that
    // there is no main window or no map view yet.
    CMainDlg* main = MainDlg();
    return main ? main->GetMapView() : nullptr;
}
}

// Connects the parts of the program with the shell. It belongs before the first window that asks
// for a service, since until then no shell object stands behind these interfaces.
void InstallProgramServices()
{
    CUiServices::Install(&g_uiServices);
    CVideoServices::Install(&g_videoServices);
    CDevTreeHost::Install(&g_devTreeHost);
    CLeftPaneHost::Install(&g_leftPaneHost);
    CMapServices::Install(&g_mapServices);
    // A function is installed here and not an object, because the map view may be made later than
    // this call.
    CMapVehicleOps::InstallMainSource(&MainMapView);
    InstallAlarmTexts();
    // The functions are matched to the table's members by position. The first three share one
    // signature, so exchanging two of them would still compile and give wrong answers.
    InstallRealtimeRecordingReads(
        RealtimeRecordingReads{RegistryContains, RegistryEntryStatus, RegistryEntryFlags, RegistryRecordFileName});
    // These are also matched by position, and their order must follow the declaration of the
    // table.
    InstallRealtimeRecordingWrites(
        RealtimeRecordingWrites{RegistryAdd, RegistryRemove, RegistryCount, RegistryFindRecorder, RegistryRemoveFor});
    // Lets the menu builder ask about running sessions through three plain functions, without
    // reaching for the voice sessions and the registry itself.
    SetPopupMenuSessionQueries(PopupMenuSessionQueries{IsTalkingTo, IsListeningTo, IsRecording});
}

// Takes the pointers out in the reverse of the order in which they were installed, so a service is
// withdrawn before those set up ahead of it. Windows that use the services should be gone by then,
// as the pointers are null afterwards.
void RemoveProgramServices()
{
    CMapVehicleTexts::Install(nullptr);
    CMapVehicleOps::InstallMainSource(nullptr);
    CMapServices::Install(nullptr);
    CLeftPaneHost::Install(nullptr);
    CDevTreeHost::Install(nullptr);
    CVideoServices::Install(nullptr);
    CUiServices::Install(nullptr);
}
