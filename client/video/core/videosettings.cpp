/*
 * Answers settings questions with fixed values until the program installs its own object, which
 * Get then returns instead. Some defaults are derived by calling other virtual methods, so an
 * implementation that overrides only the basic question changes the derived answer too. Setters
 * and savers here keep nothing.
 */
#include "video/core/videosettings.h"
#include <atomic>
#include "messageboxdlg.h"
#include "video/core/intercomsettings.h"

namespace {
const int kNoPermissionText = 35104;
const CVideoSettings g_defaults;
std::atomic<const CVideoSettings*> g_installed{nullptr};
}

CVideoSettings::~CVideoSettings() {}

int CVideoSettings::GetViewMode() const { return 0; }
int CVideoSettings::GetDelayMinSec() const { return 4; }
int CVideoSettings::GetDelayMaxSec() const { return 8; }
int CVideoSettings::GetCntMode() const { return 0; }
int CVideoSettings::GetPolling() const { return 30; }
CString CVideoSettings::GetUserFolder() const { return CString(); }
// No right is granted by default, so CheckRight refuses and shows its message until a program
// answers.
bool CVideoSettings::HasRight(int) const { return false; }

bool CVideoSettings::CheckRight(int rightId) const
{
    if (HasRight(rightId))
        return true;
    // Only a refusal puts up the message; code that merely wants to know, without telling the
    // operator, asks HasRight.
    ShowMessageById(kNoPermissionText, 0);
    return false;
}

int CVideoSettings::GetViewSize() const { return 0; }
bool CVideoSettings::GetShowViewTitle() const { return true; }
void CVideoSettings::SetShowViewTitle(bool) const {}
int CVideoSettings::GetPaneWindowCount() const { return 16; }
int CVideoSettings::GetDragMainStream() const { return 0; }
int CVideoSettings::GetSoundOpen() const { return 0; }
int CVideoSettings::GetVideoClose() const { return 0; }
int CVideoSettings::GetAlarmCheckClose() const { return 0; }

int CVideoSettings::GetPaneViewFlags() const
{
    const int count = GetPaneWindowCount();
    // A count of 64 gives 2 and 36 gives 1; any other, such as the default 16, gives 0.
    return count == 64 ? 2 : count == 36 ? 1 : 0;
}

int CVideoSettings::GetConfiguredWindowCount() const { return GetPaneWindowCount(); }
int CVideoSettings::GetLayoutMode() const { return 0; }
bool CVideoSettings::GetEventListFlag() const { return true; }
bool CVideoSettings::HasDownloadServer() const { return false; }
bool CVideoSettings::GetDevLogOpen() const { return false; }

void CVideoSettings::LoadPttSettings(PttIntercomSettings& settings) const
{
    // A fresh object first, so nothing the caller's struct held before survives beside the two
    // values set below.
    settings = PttIntercomSettings();
    settings.strPort = L"12030";
    settings.strBaudRate = L"115200";
}

void CVideoSettings::SavePttSettings(const PttIntercomSettings&) const {}

CString CVideoSettings::GetCapturePath() const
{
    wchar_t folder[MAX_PATH] = {};
    // GetTempPathW returns 0 on failure, which becomes an empty path; on success the folder
    // already ends with a backslash, as callers expect.
    return ::GetTempPathW(MAX_PATH, folder) ? CString(folder) : CString();
}

CString CVideoSettings::GetPictureDownloadPath() const { return GetCapturePath(); }
CString CVideoSettings::GetDownloadPath() const { return CString(); }
void CVideoSettings::SetDownloadPath(const CString&) const {}
CString CVideoSettings::GetServerWebRoot() const { return CString(); }
bool CVideoSettings::GetDisplayFlag(int) const { return false; }
bool CVideoSettings::HasFeature(int) const { return false; }
int CVideoSettings::GetVoiceClose() const { return 0; }
int CVideoSettings::GetUiStyle() const { return 1; }

const CVideoSettings& CVideoSettings::Get()
{
    const CVideoSettings* installed = g_installed.load();
    return installed ? *installed : g_defaults;
}

void CVideoSettings::Install(const CVideoSettings* settings) { g_installed = settings; }
