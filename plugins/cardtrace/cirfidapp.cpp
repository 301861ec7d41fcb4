/*
 * Makes the most recently constructed application object reachable through GetInstance until it is
 * destroyed.
 */
#include "cirfidapp.h"

namespace {
CIRfidApp* g_pRfidApp = nullptr;
}

CIRfidApp::CIRfidApp() : CWinApp(L"cardtrace") { g_pRfidApp = this; }

CIRfidApp::~CIRfidApp()
{
    // An older object destroyed later must not clear a newer one's entry.
    if (g_pRfidApp == this)
        g_pRfidApp = nullptr;
}

CIRfidApp* CIRfidApp::GetInstance() { return g_pRfidApp; }

void CIRfidApp::SetModule(HINSTANCE module)
{
    m_hInstance = module;
    AfxInitDllModule(module);
}
