#include "shell/mywinthread.h"
#include "shell/clientapp.h"
#include "shell/dlglogin.h"

BOOL CMyWinThread::InitInstance()
{
    // The upgrade prompt hosts the browser control on this thread.
    AfxOleInit();
    CDlgLogin dialog(nullptr);
    if (dialog.DoModal() != IDOK) {
        if (CClientApp* app = GetClientApp())
            app->OnLoginFinished(0);
    }
    return TRUE;
}

int CMyWinThread::ExitInstance() { return m_nExitCode; }
