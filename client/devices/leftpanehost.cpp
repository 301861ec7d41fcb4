/*
 * Provides the do-nothing answers used until a host is installed, and keeps the pointer to the
 * installed one. Get always yields a usable object, but the pointers its methods return may be
 * null and need a test.
 */
#include "devices/leftpanehost.h"

namespace {
const CLeftPaneHost* g_pHost = nullptr;
}

CLeftPaneHost::~CLeftPaneHost() = default;

CLeftControlPanel* CLeftPaneHost::CreateControlPanel(CWnd*) const { return nullptr; }
CDialog* CLeftPaneHost::CreateMyMapPage(CWnd*) const { return nullptr; }
bool CLeftPaneHost::IsExtendedAreaShown() const { return false; }
void CLeftPaneHost::SetExtendedAreaSwitch(bool) const {}
bool CLeftPaneHost::GetLayoutTest(int) const { return false; }
bool CLeftPaneHost::GetServerSwitch(int) const { return false; }
CTourGridOps* CLeftPaneHost::GetTourGrid() const { return nullptr; }

const CLeftPaneHost& CLeftPaneHost::Get()
{
    static const CLeftPaneHost defaults;
    return g_pHost ? *g_pHost : defaults;
}

// Only the pointer is kept, so the host must outlive its use here; null brings the defaults back.
void CLeftPaneHost::Install(const CLeftPaneHost* pHost) { g_pHost = pHost; }
