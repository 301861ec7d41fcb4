/*
 * Gives each request a default answer that does nothing or reports a fixed state, and hands out
 * the installed object in its place. Get reads an atomic pointer, so a call from another thread
 * gets either the defaults or a whole installed object. Install stores only the pointer and takes
 * no ownership.
 */
#include "video/core/videoactions.h"
#include <atomic>

namespace {
const CVideoActions g_defaults;
std::atomic<const CVideoActions*> g_installed{nullptr};
}

CVideoActions::~CVideoActions() {}

void CVideoActions::RefreshDeviceItem(int, int) const {}
void CVideoActions::CaptureAndSaveSnapshot(int, int) const {}
bool CVideoActions::IsLiveSoundOn() const { return false; }
void CVideoActions::SetLiveSoundOn(bool) const {}
// Non-zero means no talk is running, so by default nothing holds live sound back.
int CVideoActions::GetTalkPanelState() const { return 1; }
void CVideoActions::StopSoundEverywhere() const {}

void CVideoActions::ToggleActiveSound() const
{
    // Read once, so that the final set inverts the state found here even if silencing the panes
    // changes the switch.
    const bool on = IsLiveSoundOn();
    if (on)
        StopSoundEverywhere();
    SetLiveSoundOn(!on);
}

void CVideoActions::SetSingleViewMode(int) const {}
void CVideoActions::ShowPopupNotice(const CString&, const CString&) const {}
void CVideoActions::ToggleFullScreen() const {}
void CVideoActions::StoreViewSize(int) const {}
void CVideoActions::StoreViewMode(int) const {}
void CVideoActions::RelayoutViewTitles() const {}
int CVideoActions::PtzOnActiveView(int, int, int) const { return 0; }
void CVideoActions::ColorOnActiveView(const void*) const {}
void CVideoActions::ShowPollSetupDlg(int) const {}
void CVideoActions::DeviceCall(const CString&, const CString&, int) const {}

const CVideoActions& CVideoActions::Get()
{
    const CVideoActions* installed = g_installed.load();
    return installed ? *installed : g_defaults;
}

void CVideoActions::Install(const CVideoActions* actions) { g_installed = actions; }
