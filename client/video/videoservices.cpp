/*
 * Hands its callers one video services object through Get: the one last given to Install, or
 * g_defaults, whose base-class methods answer with null windows, no rights and fixed values.
 */
#include "videoservices.h"
#include <atomic>

namespace {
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

const CVideoServices& CVideoServices::Get()
{
    const CVideoServices* installed = g_installed.load();
    return installed ? *installed : g_defaults;
}

// Only the pointer is kept, so the object must outlive each reference Get has returned; null
// brings the defaults back.
void CVideoServices::Install(const CVideoServices* services) { g_installed = services; }
