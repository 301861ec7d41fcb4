/*
 * Loads the card-trace DLL when the dialog initialises, opens its window inside this one and keeps
 * it fitted on each resize. Loading, opening, closing and unloading must run in that order, and
 * m_pPlugin and m_hPluginWnd record how far it got.
 */
#include "rfidhostdlg.h"
#include "langconfig.h"
#include "paths.h"
#include "pluginwrappers.h"
#include "resource.h"

CRfidHostDlg::CRfidHostDlg(CWnd* pParent) : CDialog(IDD_RFID_HOST, pParent), m_hPluginWnd(nullptr) {}

CRfidHostDlg::~CRfidHostDlg() = default;

BOOL CRfidHostDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (LoadPlugin())
        FitToHost();
    return TRUE;
}

bool CRfidHostDlg::LoadPlugin()
{
    // A repeated call loads nothing and reports whether the plug-in's window is open.
    if (m_pPlugin)
        return m_hPluginWnd != nullptr;
    const LPCWSTR folder = GetPluginFolder();
    wchar_t path[MAX_PATH] = {};
    _snwprintf(path, MAX_PATH - 1, L"%scardtrace.dll", folder);
    if (!FileExists(path))
        return false;
    std::unique_ptr<CRfidPlugin> plugin(new CRfidPlugin());
    if (plugin->Load(path) != 0)
        return false;
    // Stored only after a successful load, so a non-null m_pPlugin is one that OnDestroy has to
    // uninitialise.
    m_pPlugin = std::move(plugin);
    m_pPlugin->Initialize();
    wchar_t langPath[MAX_PATH * 2] = {};
    _snwprintf(langPath, MAX_PATH * 2 - 1, L"%sStudentMgr/%s", folder,
               static_cast<LPCWSTR>(CLangConfig::GetInstance().GetLanguageName()));
    m_pPlugin->SetLangPath(langPath);
    // Without a window the plug-in stays loaded and FitToHost does nothing.
    if (m_pPlugin->OpenHandle(m_hWnd, &m_hPluginWnd) != 0)
        m_hPluginWnd = nullptr;
    return true;
}

void CRfidHostDlg::FitToHost()
{
    CWnd* frame = GetDlgItem(IDC_RFID_HOST_FRAME);
    if (!frame || !m_hPluginWnd || !m_pPlugin)
        return;
    RECT client = {};
    GetClientRect(&client);
    frame->MoveWindow(client, TRUE);
    m_pPlugin->MoveWnd(m_hPluginWnd);
}

void CRfidHostDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    FitToHost();
}

void CRfidHostDlg::OnDestroy()
{
    CDialog::OnDestroy();
    if (!m_pPlugin)
        return;
    if (m_hPluginWnd)
        m_pPlugin->CloseHandle(m_hPluginWnd);
    m_hPluginWnd = nullptr;
    m_pPlugin->UnInitialize();
    m_pPlugin.reset();
}
