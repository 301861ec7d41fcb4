/*
 * Forwards the video layer's requests to the main window, mostly to its view commands and
 * otherwise to its dialogs, grid or device tree. The window is looked up on each call, so requests
 * may arrive before it exists: commands are then dropped and queries give false or 0. The two
 * Store methods differ, as they write the setting whether or not there is a window.
 */
#include "shell/shellvideoactions.h"
#include "admin/devicecall.h"
#include "core/clientconfig.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devices/dlgdevtree.h"
#include "shell/clientapp.h"
#include "shell/maindlg.h"
#include "video/live/quadviewdlg.h"

namespace {
// Null both before the application object exists and while it has no main window.
CMainDlg* MainDlg() { return GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr; }
}

void CShellVideoActions::RefreshDeviceItem(int deviceId, int) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgDevTree* tree = main ? main->GetDeviceTreePanel() : nullptr;
    // The panel object can exist before its window does, so both are tested.
    if (!tree || !tree->GetSafeHwnd())
        return;
    if (CDevBase* device = CDevStore::GetInstance().FindById(deviceId))
        tree->FindDeviceItem(device);
}

bool CShellVideoActions::IsLiveSoundOn() const
{
    CMainDlg* main = MainDlg();
    return main && main->GetViewCommands().GetLiveSoundSwitch() != 0;
}

void CShellVideoActions::SetLiveSoundOn(bool on) const
{
    // The switch is an integer on the other side, so true and false become exactly 1 and 0.
    if (CMainDlg* main = MainDlg())
        main->GetViewCommands().SetLiveSoundSwitch(on ? 1 : 0);
}

int CShellVideoActions::GetTalkPanelState() const
{
    CMainDlg* main = MainDlg();
    return main ? main->GetViewCommands().GetTalkPanelState() : 0;
}

void CShellVideoActions::StopSoundEverywhere() const
{
    if (CMainDlg* main = MainDlg())
        main->GetViewCommands().ViewsCommandA();
}

void CShellVideoActions::SetSingleViewMode(int on) const
{
    if (CMainDlg* main = MainDlg())
        main->GetViewCommands().SetSingleViewMode(on);
}

void CShellVideoActions::ShowPopupNotice(const CString& body, const CString& caption) const
{
    if (CMainDlg* main = MainDlg())
        main->ShowPopupNotice(body.GetString(), caption.GetString());
}

void CShellVideoActions::StoreViewSize(int value) const
{
    // Written first, and even without a main window. The command below carries no value, so
    // whatever reads the setting during it already finds the new one.
    GetAppSettings().SetViewSize(value);
    if (CMainDlg* main = MainDlg())
        main->GetViewCommands().ViewsCommandC();
}

void CShellVideoActions::StoreViewMode(int value) const
{
    GetAppSettings().SetViewMode(value);
    if (CMainDlg* main = MainDlg())
        main->GetViewCommands().ViewsCommandB();
}

void CShellVideoActions::RelayoutViewTitles() const
{
    CMainDlg* main = MainDlg();
    if (!main)
        return;
    // A missing grid skips only the relayout; the titles are still updated afterwards.
    if (CQuadViewDlg* grid = main->GetVideoGrid())
        grid->RelayoutAllWindows();
    main->GetViewCommands().UpdateViewTitles();
}

void CShellVideoActions::ToggleFullScreen() const
{
    CMainDlg* main = MainDlg();
    if (!main)
        return;
    main->ToggleFullScreen();
}

int CShellVideoActions::PtzOnActiveView(int command, int speed, int value) const
{
    CMainDlg* main = MainDlg();
    // The 0 for a missing window cannot be told apart from a 0 returned by the command itself.
    return main ? main->GetViewCommands().PtzOnActiveView(command, speed, value) : 0;
}

void CShellVideoActions::ColorOnActiveView(const void* colour) const
{
    if (CMainDlg* main = MainDlg())
        main->GetViewCommands().ColorOnActiveView(colour);
}

void CShellVideoActions::ShowPollSetupDlg(int windowIndex) const
{
    if (CMainDlg* main = MainDlg())
        main->GetDialogs().ShowPollSetupDlg(windowIndex);
}

void CShellVideoActions::ToggleActiveSound() const
{
    if (CMainDlg* main = MainDlg())
        main->GetViewCommands().ToggleActiveSound();
}

void CShellVideoActions::DeviceCall(const CString& deviceNumber, const CString& phone, int show) const
{
    // The main window is only a condition here; the call itself goes to the CDeviceCall singleton.
    if (MainDlg())
        CDeviceCall::GetInstance().DeviceCall(deviceNumber, phone, show);
}

void CShellVideoActions::CaptureAndSaveSnapshot(int deviceId, int channel) const
{
    if (CMainDlg* main = MainDlg())
        main->GetDialogs().CaptureAndSaveSnapshot(deviceId, channel);
}
