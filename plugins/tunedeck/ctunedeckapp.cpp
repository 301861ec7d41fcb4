/*
 * Keeps what the plug-in shares: its single reachable instance, the host's callbacks, the current
 * panel and the paths of the language and profile files. The last object constructed is the one
 * GetInstance returns, until it is destroyed. Destruction closes the recorded panel before the
 * instance pointer is cleared, so GetInstance still works while the panel's window goes down.
 */
#include "ctunedeckapp.h"
#include "cwnd.h"
#include "paths.h"

namespace {
CtunedeckApp* g_pTunedeckApp = nullptr;
}

CtunedeckApp::CtunedeckApp()
    : CWinApp(L"tunedeck"), m_pfnExchange(nullptr), m_pfnFile(nullptr), m_pUser(nullptr), m_pCurrentPanel(nullptr)
{
    m_strLangPath = DefaultLangPath();
    g_pTunedeckApp = this;
}

CtunedeckApp::~CtunedeckApp()
{
    CloseCurrentPanel();
    // A newer instance may have taken the pointer; it must not be cleared then.
    if (g_pTunedeckApp == this)
        g_pTunedeckApp = nullptr;
}

CtunedeckApp* CtunedeckApp::GetInstance() { return g_pTunedeckApp; }

void CtunedeckApp::SetModule(HINSTANCE module)
{
    m_hInstance = module;
    AfxInitDllModule(module);
}

// All three are replaced together, so a callback is not paired with an earlier host's user
// pointer.
void CtunedeckApp::SetConfigFunction(ConfigExchangeCallback exchange, ConfigFileCallback file, void* user)
{
    m_pfnExchange = exchange;
    m_pfnFile = file;
    m_pUser = user;
}

void CtunedeckApp::ForgetPanel(CWnd* panel)
{
    // Ignores a panel that is no longer the recorded one, so a late call cannot drop its
    // successor.
    if (m_pCurrentPanel == panel)
        m_pCurrentPanel = nullptr;
}

void CtunedeckApp::CloseCurrentPanel()
{
    CWnd* panel = m_pCurrentPanel;
    // Cleared before the window is destroyed, so a nested close finds nothing to destroy twice.
    m_pCurrentPanel = nullptr;
    if (!panel)
        return;
    // A window of another thread cannot be destroyed from here; it then outlives the panel's object no
    // longer than the process.
    if (panel->m_hWnd && ::IsWindow(panel->m_hWnd) &&
        ::GetWindowThreadProcessId(panel->m_hWnd, nullptr) == ::GetCurrentThreadId())
        panel->DestroyWindow();
    else if (!panel->m_hWnd)
        delete panel;
}

// Joined without a separator, so the folder must end in a backslash.
std::wstring CtunedeckApp::DefaultLangPath() { return GetProgramFolderW() + L"Chinese.txt"; }

CString CtunedeckApp::UserProfilePath()
{
    wchar_t folder[MAX_PATH] = {};
    if (GetAppDataFolder(folder))
        return CString(folder) + L"\\vexra\\tunedeck.ini";
    GetModuleFolder(AfxGetResourceHandle(), folder);
    return CString(folder) + L"tunedeck.ini";
}

void CtunedeckApp::UseUserProfile()
{
    // A bare name would put the file into the Windows folder.
    m_strProfileName = UserProfilePath();
    // Cuts at the last backslash: "D:\data\tunedeck.ini" gives "D:\data". Windows profile writes
    // create a missing file but not its folder.
    CString folder = m_strProfileName.Left(m_strProfileName.ReverseFind(L'\\'));
    CreateFolderChain(folder);
}
