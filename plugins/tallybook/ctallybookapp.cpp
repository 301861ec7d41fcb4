#include "ctallybookapp.h"
#include "dlgreport.h"

namespace {
CtallybookApp* g_pTallybookApp = nullptr;
}

CtallybookApp::CtallybookApp() : CWinApp(L"tallybook"), m_pCurrent(nullptr) { g_pTallybookApp = this; }

CtallybookApp::~CtallybookApp()
{
    // Runs inside the loader when the library unloads: closing a query waits for its thread, so a
    // window whose query still runs is left as it is (the host closes its windows first).
    for (auto it = m_setReports.begin(); it != m_setReports.end();) {
        CDlgReport* report = *it++;
        if (!report->HasRunningQuery())
            CloseReport(report);
    }
    m_setReports.clear();
    m_pCurrent = nullptr;
    if (g_pTallybookApp == this)
        g_pTallybookApp = nullptr;
}

CtallybookApp* CtallybookApp::GetInstance() { return g_pTallybookApp; }

void CtallybookApp::SetModule(HINSTANCE module)
{
    m_hInstance = module;
    AfxInitDllModule(module);
}

CDlgReport* CtallybookApp::OpenReport(HWND parent)
{
    if (!parent || !::IsWindow(parent))
        return nullptr;
    CDlgReport* report = new CDlgReport();
    if (!report->Create(CWnd::FromHandle(parent))) {
        if (report->m_hWnd)
            report->DestroyWindow();
        delete report;
        return nullptr;
    }
    m_setReports.insert(report);
    m_pCurrent = report;
    // Above the host's own children (its frame covers the whole host).
    ::SetWindowPos(report->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    return report;
}

CDlgReport* CtallybookApp::FindReport(void* handle) const
{
    if (!handle)
        return nullptr;
    for (CDlgReport* report : m_setReports)
        if (report->m_hWnd == static_cast<HWND>(handle))
            return report;
    return nullptr;
}

void CtallybookApp::CloseReport(CDlgReport* report)
{
    if (!report || !m_setReports.erase(report))
        return;
    if (m_pCurrent == report)
        m_pCurrent = nullptr;
    // The queries first: no callback may reach a window that is going.
    report->CloseQueries();
    // A window of another thread cannot be destroyed from here; it then outlives its object no
    // longer than the process.
    if (report->m_hWnd && ::IsWindow(report->m_hWnd) &&
        ::GetWindowThreadProcessId(report->m_hWnd, nullptr) == ::GetCurrentThreadId())
        report->DestroyWindow();
    delete report;
}

void CtallybookApp::CloseAll()
{
    while (!m_setReports.empty())
        CloseReport(*m_setReports.begin());
}
