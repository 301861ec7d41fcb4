/*
 * Looks up windows and pictures for the video layer through the application object and its main
 * window. The lookup is repeated at each call and nothing is cached, so callers get null while
 * either is missing and must test the result. Full screen is the exception: it comes from the
 * client options.
 */
#include "shell/shellvideowindows.h"
#include "core/useroptions.h"
#include "devices/dlgdevtree.h"
#include "shell/clientapp.h"
#include "shell/maindlg.h"

namespace {
CMainDlg* MainDlg() { return GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr; }
}

HWND CShellVideoWindows::GetDeviceTreeWnd() const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgDevTree* tree = main ? main->GetDeviceTreePanel() : nullptr;
    return tree ? tree->GetSafeHwnd() : nullptr;
}

HWND CShellVideoWindows::GetEventPanelWnd() const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    return main ? main->GetEventPanelWindow() : nullptr;
}

bool CShellVideoWindows::IsFullScreen() const { return CClientOptions::GetInstance().IsFullScreen(); }

CUiImage* CShellVideoWindows::GetIdlePicture() const
{
    CMainDlg* main = MainDlg();
    return main ? main->GetViewCommands().GetCellBackground() : nullptr;
}

CUiImage* CShellVideoWindows::GetIdleLogo() const
{
    CMainDlg* main = MainDlg();
    // The logo also needs the platform title feature; without it the result is null even with a
    // main window.
    return main && CFeatureBits::GetInstance().HasPlatformTitle() ? main->GetViewCommands().GetCellLogo() : nullptr;
}

CControlPanel* CShellVideoWindows::GetControlPanel() const
{
    CMainDlg* main = MainDlg();
    return main ? main->GetControlPanel() : nullptr;
}
