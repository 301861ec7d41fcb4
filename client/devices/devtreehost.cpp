#include "devtreehost.h"

namespace {
const CDevTreeHost* g_pHost = nullptr;
}

CDevTreeHost::~CDevTreeHost() = default;

bool CDevTreeHost::HasRight(int) const { return false; }
bool CDevTreeHost::CheckRight(int rightId) const { return HasRight(rightId); }
bool CDevTreeHost::HasFeature(int) const { return false; }
bool CDevTreeHost::GetDisplayFlag(int) const { return false; }
int CDevTreeHost::GetDragMainStream() const { return 0; }
int CDevTreeHost::GetPreviewCoverTip() const { return 1; }
int CDevTreeHost::GetPreviewCover() const { return 0; }
void CDevTreeHost::SetPreviewCover(int, int) const {}

UINT CDevTreeHost::GetDevChnDragFormat() const
{
    static const UINT format = ::RegisterClipboardFormatW(L"V_DEV_CHN_DRAG");
    return format;
}

UINT CDevTreeHost::GetDevNodeDragFormat() const
{
    static const UINT format = ::RegisterClipboardFormatW(L"V_DEV_NODE_DRAG");
    return format;
}

CVideoGridOps* CDevTreeHost::GetVideoGrid() const { return nullptr; }
CEventPanelOps* CDevTreeHost::GetEventPanel() const { return nullptr; }
void CDevTreeHost::SetTrackVehicle(int) const {}
void CDevTreeHost::SetRecordSearchVehicle(int, int) const {}
void CDevTreeHost::SetStatusPageDevice(int) const {}
CString CDevTreeHost::GetDeviceValueText(CDevBase*) const { return CString(); }

const CDevTreeHost& CDevTreeHost::Get()
{
    static const CDevTreeHost defaults;
    return g_pHost ? *g_pHost : defaults;
}

void CDevTreeHost::Install(const CDevTreeHost* pHost) { g_pHost = pHost; }
