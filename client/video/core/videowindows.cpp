/*
 * Reports that no window, panel or picture exists and that full screen is off, until the program
 * installs its lookups. Callers must therefore handle null from each pointer or handle they ask
 * for here.
 */
#include "video/core/videowindows.h"
#include <atomic>

namespace {
const CVideoWindows g_defaults;
std::atomic<const CVideoWindows*> g_installed{nullptr};
}

CVideoWindows::~CVideoWindows() {}

HWND CVideoWindows::GetDeviceTreeWnd() const { return nullptr; }
HWND CVideoWindows::GetEventPanelWnd() const { return nullptr; }
CControlPanel* CVideoWindows::GetControlPanel() const { return nullptr; }
CUiImage* CVideoWindows::GetIdlePicture() const { return nullptr; }
CUiImage* CVideoWindows::GetIdleLogo() const { return nullptr; }
bool CVideoWindows::IsFullScreen() const { return false; }

// The atomic load lets recorder threads ask while the main thread installs.
const CVideoWindows& CVideoWindows::Get()
{
    const CVideoWindows* installed = g_installed.load();
    return installed ? *installed : g_defaults;
}

void CVideoWindows::Install(const CVideoWindows* windows) { g_installed = windows; }
