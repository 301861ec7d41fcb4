/*
 * Answers the video layer's settings questions by asking the application settings, client options,
 * rights list, server switches, feature bits and main window that hold the values. The class has
 * no fields of its own, so a value is read at the moment of the question and a changed setting
 * shows at the next one. The two exceptions are function-local statics, which freeze the pane
 * layout at its first use. The PTT values travel as a group, copied out by LoadPttSettings and
 * back by SavePttSettings.
 */
#include "shell/shellvideosettings.h"
#include "core/clientconfig.h"
#include "core/useroptions.h"
#include "shell/clientapp.h"
#include "shell/maindlg.h"
#include "video/control/pttintercomsettings.h"

int CShellVideoSettings::GetViewMode() const { return GetAppSettings().GetViewMode(); }
int CShellVideoSettings::GetDelayMinSec() const { return GetAppSettings().GetDelayMinSec(); }
int CShellVideoSettings::GetDelayMaxSec() const { return GetAppSettings().GetDelayMaxSec(); }
int CShellVideoSettings::GetCntMode() const { return GetAppSettings().GetCntMode(); }
int CShellVideoSettings::GetPolling() const { return GetAppSettings().GetPolling(); }

// An empty string means there is no folder: it comes back while the application object or its main
// window is missing. A caller that builds a path must test for it first.
CString CShellVideoSettings::GetUserFolder() const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    return main ? main->GetFolders().GetUserFolder() : CString();
}

bool CShellVideoSettings::HasRight(int rightId) const { return CRightList::GetInstance().HasRight(rightId); }
bool CShellVideoSettings::CheckRight(int rightId) const { return CRightList::GetInstance().CheckRight(rightId); }
int CShellVideoSettings::GetViewSize() const { return GetAppSettings().GetViewSize(); }
bool CShellVideoSettings::GetShowViewTitle() const { return GetAppSettings().GetShowViewTitle() != FALSE; }
// Const because it changes the application settings and not this object; the same holds for the
// other setters here.
void CShellVideoSettings::SetShowViewTitle(bool show) const { GetAppSettings().SetShowViewTitle(show ? TRUE : FALSE); }
int CShellVideoSettings::GetDragMainStream() const { return GetAppSettings().GetDragMainStream(); }
int CShellVideoSettings::GetSoundOpen() const { return GetAppSettings().GetSoundOpen(); }
int CShellVideoSettings::GetVideoClose() const { return GetAppSettings().GetVideoClose(); }
int CShellVideoSettings::GetAlarmCheckClose() const { return GetAppSettings().GetAlarmCheckClose(); }
int CShellVideoSettings::GetLayoutMode() const { return CClientOptions::GetInstance().GetLayoutMode(); }
bool CShellVideoSettings::GetEventListFlag() const { return CClientOptions::GetInstance().GetEventListFlag() != 0; }

// View64 wins over View36 when both are on, so the count is 64; with neither it is 16. A switch
// changed after the first call has no effect here, while GetConfiguredWindowCount follows it.
int CShellVideoSettings::GetPaneWindowCount() const
{
    // Read once: a pane keeps the count it was made with.
    static const int count = GetAppSettings().Switches().GetView64() ? 64 : GetAppSettings().Switches().GetView36() ? 36 : 16;
    return count;
}

CString CShellVideoSettings::GetDownloadPath() const { return GetAppSettings().GetDownloadPath(); }
void CShellVideoSettings::SetDownloadPath(const CString& path) const { GetAppSettings().SetDownloadPath(path); }
CString CShellVideoSettings::GetServerWebRoot() const { return CClientApp::CurrentServerWebRoot(); }

bool CShellVideoSettings::HasDownloadServer() const
{
    // Both conditions must hold: the server's switch and the user's option.
    return CServerSwitches::GetInstance().HasSwitch2() && CClientOptions::GetInstance().GetFlagC();
}

bool CShellVideoSettings::GetDevLogOpen() const { return GetAppSettings().Switches().GetDevLogOpen() != 0; }

// Overwrites the seven string fields listed here; SavePttSettings must list the same ones, or a
// load followed by a save would lose a value.
void CShellVideoSettings::LoadPttSettings(PttIntercomSettings& settings) const
{
    CPttSettings& config = GetAppSettings().Ptt();
    settings.strIp = config.GetPttIp();
    settings.strPort = config.GetPttPort();
    settings.strBaudRate = config.GetPttBaudRate();
    settings.strMsId = config.GetPttMsId();
    settings.strMsName = config.GetPttMsName();
    settings.strPassword = config.GetPttMsPassword();
    settings.strGroupId = config.GetPttGroupId();
}

void CShellVideoSettings::SavePttSettings(const PttIntercomSettings& settings) const
{
    CPttSettings& config = GetAppSettings().Ptt();
    config.SetPttIp(settings.strIp);
    config.SetPttPort(settings.strPort);
    config.SetPttBaudRate(settings.strBaudRate);
    config.SetPttMsId(settings.strMsId);
    config.SetPttMsName(settings.strMsName);
    config.SetPttMsPassword(settings.strPassword);
    config.SetPttGroupId(settings.strGroupId);
}

CString CShellVideoSettings::GetCapturePath() const { return GetAppSettings().GetCapturePath(); }
// The same folder as GetDownloadPath, so SetDownloadPath moves both.
CString CShellVideoSettings::GetPictureDownloadPath() const { return GetAppSettings().GetDownloadPath(); }

// Bit 1 is View36 and bit 2 is View64, independent of each other: with both on the flags are 3,
// although the window count is then 64 alone.
int CShellVideoSettings::GetPaneViewFlags() const
{
    // Read once, like the window count: the panes keep the buttons they were made with.
    static const int flags = (GetAppSettings().Switches().GetView36() ? 1 : 0) | (GetAppSettings().Switches().GetView64() ? 2 : 0);
    return flags;
}

// Reads the switches at each call, by the same rule as GetPaneWindowCount. The two can differ once
// a switch has changed after the panes' count was first read.
int CShellVideoSettings::GetConfiguredWindowCount() const
{
    return GetAppSettings().Switches().GetView64() ? 64 : GetAppSettings().Switches().GetView36() ? 36 : 16;
}

bool CShellVideoSettings::GetDisplayFlag(int index) const { return CClientOptions::GetInstance().GetFlag(index); }
bool CShellVideoSettings::HasFeature(int bit) const { return CFeatureBits::GetInstance().HasFeature(bit); }
int CShellVideoSettings::GetVoiceClose() const { return GetAppSettings().GetVoiceClose(); }
int CShellVideoSettings::GetUiStyle() const { return GetAppSettings().GetUiStyle(); }
