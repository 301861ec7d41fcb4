#include "video/core/videoservices.h"
#include <atomic>
#include "messageboxdlg.h"
#include "video/core/intercomsettings.h"

namespace {
const int kNoPermissionText = 35104;
const CVideoServices g_defaults;
std::atomic<const CVideoServices*> g_installed{nullptr};
}

CVideoServices::~CVideoServices() {}

HWND CVideoServices::GetDeviceTreeWnd() const { return nullptr; }
HWND CVideoServices::GetEventPanelWnd() const { return nullptr; }
void CVideoServices::RefreshDeviceItem(int, int) const {}
int CVideoServices::GetViewMode() const { return 0; }
int CVideoServices::GetDelayMinSec() const { return 4; }
int CVideoServices::GetDelayMaxSec() const { return 8; }
int CVideoServices::GetCntMode() const { return 0; }
int CVideoServices::GetPolling() const { return 30; }
CString CVideoServices::GetUserFolder() const { return CString(); }
bool CVideoServices::HasRight(int) const { return false; }
void CVideoServices::AddChannelMenuItems(HMENU, int&, int, int, int) const {}
int CVideoServices::GetViewSize() const { return 0; }
bool CVideoServices::GetShowViewTitle() const { return true; }
void CVideoServices::SetShowViewTitle(bool) const {}
int CVideoServices::GetPaneWindowCount() const { return 16; }
int CVideoServices::GetDragMainStream() const { return 0; }
int CVideoServices::GetSoundOpen() const { return 0; }
int CVideoServices::GetVideoClose() const { return 0; }
int CVideoServices::GetAlarmCheckClose() const { return 0; }
bool CVideoServices::CheckRight(int rightId) const
{
    if (HasRight(rightId))
        return true;
    ShowMessageById(kNoPermissionText, 0);
    return false;
}
int CVideoServices::GetPaneViewFlags() const
{
    const int count = GetPaneWindowCount();
    return count == 64 ? 2 : count == 36 ? 1 : 0;
}
CControlPanel* CVideoServices::GetControlPanel() const { return nullptr; }
void CVideoServices::CaptureAndSaveSnapshot(int, int) const {}
CString CVideoServices::GetCapturePath() const
{
    wchar_t folder[MAX_PATH] = {};
    return ::GetTempPathW(MAX_PATH, folder) ? CString(folder) : CString();
}
CString CVideoServices::GetPictureDownloadPath() const { return GetCapturePath(); }
bool CVideoServices::IsLiveSoundOn() const { return false; }
void CVideoServices::SetLiveSoundOn(bool) const {}
int CVideoServices::GetTalkPanelState() const { return 1; }
void CVideoServices::StopSoundEverywhere() const {}
void CVideoServices::SetSingleViewMode(int) const {}
void CVideoServices::ShowPopupNotice(const CString&, const CString&) const {}
bool CVideoServices::GetDisplayFlag(int) const { return false; }
bool CVideoServices::HasFeature(int) const { return false; }
int CVideoServices::GetVoiceClose() const { return 0; }
int CVideoServices::GetUiStyle() const { return 1; }
void CVideoServices::ToggleActiveSound() const
{
    const bool on = IsLiveSoundOn();
    if (on)
        StopSoundEverywhere();
    SetLiveSoundOn(!on);
}
void CVideoServices::DeviceCall(const CString&, const CString&, int) const {}
CUiImage* CVideoServices::GetIdlePicture() const { return nullptr; }
CUiImage* CVideoServices::GetIdleLogo() const { return nullptr; }
int CVideoServices::GetLayoutMode() const { return 0; }
bool CVideoServices::GetEventListFlag() const { return true; }
bool CVideoServices::IsFullScreen() const { return false; }
void CVideoServices::ToggleFullScreen() const {}
void CVideoServices::AddModeChoice(HMENU, int&, int) const {}
void CVideoServices::AddRatioChoice(HMENU, int&, int) const {}
void CVideoServices::AddMenuSeparator(HMENU, int&) const {}
void CVideoServices::AddViewTitleItem(HMENU, int&) const {}
void CVideoServices::StoreViewSize(int) const {}
void CVideoServices::StoreViewMode(int) const {}
void CVideoServices::RelayoutViewTitles() const {}
void CVideoServices::AddFileActions(HMENU, int&, const std::vector<CString>&) const {}
bool CVideoServices::HasDownloadServer() const { return false; }
bool CVideoServices::GetDevLogOpen() const { return false; }
CString CVideoServices::GetDownloadPath() const { return CString(); }
void CVideoServices::SetDownloadPath(const CString&) const {}
CString CVideoServices::GetServerWebRoot() const { return CString(); }

void CVideoServices::LoadPttSettings(PttIntercomSettings& settings) const
{
    settings = PttIntercomSettings();
    settings.strPort = L"12030";
    settings.strBaudRate = L"115200";
}

void CVideoServices::SavePttSettings(const PttIntercomSettings&) const {}

int CVideoServices::PtzOnActiveView(int, int, int) const { return 0; }
void CVideoServices::ColorOnActiveView(const void*) const {}
void CVideoServices::ShowPollSetupDlg(int) const {}
int CVideoServices::GetConfiguredWindowCount() const { return GetPaneWindowCount(); }

const CVideoServices& CVideoServices::Get()
{
    const CVideoServices* installed = g_installed.load();
    return installed ? *installed : g_defaults;
}

void CVideoServices::Install(const CVideoServices* services) { g_installed = services; }
