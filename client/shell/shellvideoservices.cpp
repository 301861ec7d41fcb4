/*
 * Gives the video layer one object for the program's settings, rights, windows, menu entries and
 * main-window commands. Settings and rights are read from their singletons, while window requests
 * go through MainDlg(), which is asked again on each call. While there is no main window, commands
 * are dropped and queries return false, 0, null or an empty string. Two values, the pane's window
 * count and its view flags, are fixed at their first read, so the settings must be loaded before
 * either is asked for.
 */
#include "shell/shellvideoservices.h"
#include "cmenu.h"
#include "core/clientconfig.h"
#include "core/useroptions.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devices/dlgdevtree.h"
#include "shell/clientapp.h"
#include "shell/maindlg.h"
#include "shell/popupmenubuilder.h"
#include "video/control/pttintercomsettings.h"
#include "video/live/quadviewdlg.h"

namespace {
// Null both before the application object exists and while it has no main window, so one test in
// the caller covers both.
CMainDlg* MainDlg() { return GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr; }

// Gives an empty string while there is no application object, because the buffer starts zeroed.
CString ServerWebRoot()
{
    wchar_t root[260] = {0};
    if (GetClientApp())
        GetClientApp()->GetServerWebRoot(root);
    // Ends the text at 259 characters even if the buffer was filled to its last place, since
    // CString reads up to the terminator.
    root[259] = 0;
    return CString(root);
}
}

HWND CShellVideoServices::GetDeviceTreeWnd() const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgDevTree* tree = main ? main->GetDeviceTreePanel() : nullptr;
    // Also null when the panel object exists but its window does not.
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
    // The tree needs a window as well as an object before it can be searched.
    if (!tree || !tree->GetSafeHwnd())
        return;
    // A device id that the store does not know leaves the tree alone.
    if (CDevBase* device = CDevStore::GetInstance().FindById(deviceId))
        tree->FindDeviceItem(device);
}

int CShellVideoServices::GetViewMode() const { return GetAppSettings().GetViewMode(); }
int CShellVideoServices::GetDelayMinSec() const { return GetAppSettings().GetDelayMinSec(); }
int CShellVideoServices::GetDelayMaxSec() const { return GetAppSettings().GetDelayMaxSec(); }
int CShellVideoServices::GetCntMode() const { return GetAppSettings().GetCntMode(); }
int CShellVideoServices::GetPolling() const { return GetAppSettings().GetPolling(); }

CString CShellVideoServices::GetUserFolder() const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    // An empty string means that there is no main window to ask.
    return main ? main->GetUserFolder() : CString();
}

bool CShellVideoServices::HasRight(int rightId) const { return CRightList::GetInstance().HasRight(rightId); }
bool CShellVideoServices::CheckRight(int rightId) const { return CRightList::GetInstance().CheckRight(rightId); }
int CShellVideoServices::GetViewSize() const { return GetAppSettings().GetViewSize(); }
// The setting is a BOOL, so it is compared with FALSE here and turned back into TRUE or FALSE by
// the setter.
bool CShellVideoServices::GetShowViewTitle() const { return GetAppSettings().GetShowViewTitle() != FALSE; }
void CShellVideoServices::SetShowViewTitle(bool show) const { GetAppSettings().SetShowViewTitle(show ? TRUE : FALSE); }
int CShellVideoServices::GetDragMainStream() const { return GetAppSettings().GetDragMainStream(); }
int CShellVideoServices::GetSoundOpen() const { return GetAppSettings().GetSoundOpen(); }
int CShellVideoServices::GetVideoClose() const { return GetAppSettings().GetVideoClose(); }
int CShellVideoServices::GetAlarmCheckClose() const { return GetAppSettings().GetAlarmCheckClose(); }
int CShellVideoServices::GetLayoutMode() const { return CClientOptions::GetInstance().GetLayoutMode(); }
bool CShellVideoServices::GetEventListFlag() const { return CClientOptions::GetInstance().GetEventListFlag() != 0; }
bool CShellVideoServices::IsFullScreen() const { return CClientOptions::GetInstance().IsFullScreen(); }

// The 64-window setting wins over the 36-window one: both on give 64, only the latter gives 36,
// and neither gives 16. The static is set by the first call, so a later change of the settings
// shows in GetConfiguredWindowCount but not here.
int CShellVideoServices::GetPaneWindowCount() const
{
    // Read once: a pane keeps the count it was made with.
    static const int count = GetAppSettings().GetView64() ? 64 : GetAppSettings().GetView36() ? 36 : 16;
    return count;
}


bool CShellVideoServices::IsLiveSoundOn() const
{
    CMainDlg* main = MainDlg();
    // Any nonzero switch value counts as on; a missing window counts as off.
    return main && main->GetLiveSoundSwitch() != 0;
}

void CShellVideoServices::SetLiveSoundOn(bool on) const
{
    // The main window keeps the switch as an integer, so the flag is passed as 1 or 0.
    if (CMainDlg* main = MainDlg())
        main->SetLiveSoundSwitch(on ? 1 : 0);
}

int CShellVideoServices::GetTalkPanelState() const
{
    CMainDlg* main = MainDlg();
    return main ? main->GetTalkPanelState() : 0;
}

void CShellVideoServices::StopSoundEverywhere() const
{
    if (CMainDlg* main = MainDlg())
        main->ViewsCommandA();
}

void CShellVideoServices::SetSingleViewMode(int on) const
{
    if (CMainDlg* main = MainDlg())
        main->SetSingleViewMode(on);
}

CString CShellVideoServices::GetDownloadPath() const { return GetAppSettings().GetDownloadPath(); }

void CShellVideoServices::SetDownloadPath(const CString& path) const { GetAppSettings().SetDownloadPath(path); }


CString CShellVideoServices::GetServerWebRoot() const { return ServerWebRoot(); }

void CShellVideoServices::ShowPopupNotice(const CString& body, const CString& caption) const
{
    // The raw text pointers belong to the caller's strings and are good only while those strings
    // live unchanged.
    if (CMainDlg* main = MainDlg())
        main->ShowPopupNotice(body.GetString(), caption.GetString());
}

CUiImage* CShellVideoServices::GetIdlePicture() const
{
    CMainDlg* main = MainDlg();
    // The picture is handed out as a plain pointer to what the main window returns, so the caller
    // has to cope with null.
    return main ? main->GetCellBackground() : nullptr;
}

CUiImage* CShellVideoServices::GetIdleLogo() const
{
    CMainDlg* main = MainDlg();
    // The conditional applies to the whole test: the logo needs both a main window and the
    // platform title feature, and otherwise the result is null.
    return main && CFeatureBits::GetInstance().HasPlatformTitle() ? main->GetCellLogo() : nullptr;
}

void CShellVideoServices::AddModeChoice(HMENU menu, int& position, int viewMode) const
{
    // Wrapped anew on each call and not stored here; the position is passed by reference, so the
    // builder can move it on for the next entry.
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

void CShellVideoServices::StoreViewSize(int value) const
{
    // Stored before the command is sent and also when there is no main window. The command takes
    // no value, so code that reads the setting while handling it finds the new size.
    GetAppSettings().SetViewSize(value);
    if (CMainDlg* main = MainDlg())
        main->ViewsCommandC();
}

void CShellVideoServices::StoreViewMode(int value) const
{
    // Same order as for the view size: the setting first, then the command, which does not carry
    // the mode.
    GetAppSettings().SetViewMode(value);
    if (CMainDlg* main = MainDlg())
        main->ViewsCommandB();
}

void CShellVideoServices::RelayoutViewTitles() const
{
    CMainDlg* main = MainDlg();
    if (!main)
        return;
    // The grid may be missing while the main window exists; only its relayout is skipped then, and
    // the titles are still updated.
    if (CQuadViewDlg* grid = main->GetVideoGrid())
        grid->RelayoutAllWindows();
    main->UpdateViewTitles();
}

void CShellVideoServices::AddFileActions(HMENU menu, int& position, const std::vector<CString>& names) const
{
    CPopupMenuBuilder::GetInstance().PopupMenuAddNameList(CMenu::FromHandle(menu), position, names);
}

bool CShellVideoServices::HasDownloadServer() const
{
    // Both the server's switch and the client's own flag must be on; the flag is not read when the
    // switch is off.
    return CServerSwitches::GetInstance().HasSwitch2() && CClientOptions::GetInstance().GetFlagC();
}

bool CShellVideoServices::GetDevLogOpen() const { return GetAppSettings().GetDevLogOpen() != 0; }

void CShellVideoServices::LoadPttSettings(PttIntercomSettings& settings) const
{
    // A reference to the shared settings, not a copy. The fields filled here must match those
    // written by SavePttSettings, or a load followed by a save would lose a value.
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
    // Being a reference, this lets the setters below change the shared settings directly. A new
    // field needs a line here and one in LoadPttSettings.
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

// Pictures share the folder of the other downloads, so SetDownloadPath moves both.
CString CShellVideoServices::GetPictureDownloadPath() const { return GetAppSettings().GetDownloadPath(); }

void CShellVideoServices::ToggleFullScreen() const
{
    CMainDlg* main = MainDlg();
    if (!main)
        return;
    main->ToggleFullScreen();
}

// Packs two settings into bits: 1 for the 36-window view and 2 for the 64-window view, so both on
// give 3 and neither gives 0. Unlike the window count, neither setting hides the other.
int CShellVideoServices::GetPaneViewFlags() const
{
    // Read once, like the window count: the panes keep the buttons they were made with.
    static const int flags = (GetAppSettings().GetView36() ? 1 : 0) | (GetAppSettings().GetView64() ? 2 : 0);
    return flags;
}

int CShellVideoServices::PtzOnActiveView(int command, int speed, int value) const
{
    CMainDlg* main = MainDlg();
    // A result of 0 can come from the command or from a missing main window.
    return main ? main->PtzOnActiveView(command, speed, value) : 0;
}

void CShellVideoServices::ColorOnActiveView(const void* colour) const
{
    // The pointer is passed on untyped, so the caller and the main window must agree on what it
    // points to.
    if (CMainDlg* main = MainDlg())
        main->ColorOnActiveView(colour);
}

void CShellVideoServices::ShowPollSetupDlg(int windowIndex) const
{
    if (CMainDlg* main = MainDlg())
        main->ShowPollSetupDlg(windowIndex);
}

// Applies the same choice as GetPaneWindowCount but reads the settings on each call. The two can
// differ: if the 64-window setting is turned on after panes were counted at 16, this gives 64 and
// the other stays at 16.
int CShellVideoServices::GetConfiguredWindowCount() const
{
    return GetAppSettings().GetView64() ? 64 : GetAppSettings().GetView36() ? 36 : 16;
}

CControlPanel* CShellVideoServices::GetControlPanel() const
{
    CMainDlg* main = MainDlg();
    // Null until there is a main window, so callers must test it.
    return main ? main->GetControlPanel() : nullptr;
}

bool CShellVideoServices::GetDisplayFlag(int index) const { return CClientOptions::GetInstance().GetFlag(index); }
bool CShellVideoServices::HasFeature(int bit) const { return CFeatureBits::GetInstance().HasFeature(bit); }
int CShellVideoServices::GetVoiceClose() const { return GetAppSettings().GetVoiceClose(); }
int CShellVideoServices::GetUiStyle() const { return GetAppSettings().GetUiStyle(); }

void CShellVideoServices::ToggleActiveSound() const
{
    if (CMainDlg* main = MainDlg())
        main->ToggleActiveSound();
}

void CShellVideoServices::DeviceCall(const CString& deviceNumber, const CString& phone, int show) const
{
    // The call is made through the main window and is dropped without one.
    if (CMainDlg* main = MainDlg())
        main->DeviceCall(deviceNumber, phone, show);
}

void CShellVideoServices::CaptureAndSaveSnapshot(int deviceId, int channel) const
{
    if (CMainDlg* main = MainDlg())
        main->CaptureAndSaveSnapshot(deviceId, channel);
}

void CShellVideoServices::AddChannelMenuItems(HMENU menu, int& position, int deviceId, int channel,
                                              int mainStream) const
{
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    // Returns before the menu is touched, so an unknown device leaves both entries and position as
    // they were.
    if (!device)
        return;
    CPopupMenuBuilder& builder = CPopupMenuBuilder::GetInstance();
    CMenu* popup = CMenu::FromHandle(menu);
    // Talk, listen and record are added in this order on one shared position. Talk takes only the
    // device; listen adds the channel, and record the channel and the stream.
    builder.PopupMenuAddTalk(popup, position, device);
    builder.PopupMenuAddListen(popup, position, channel, device);
    builder.PopupMenuAddRecord(popup, position, channel, mainStream, device);
}
