#include "mywinthread.h"
#include "clientapp.h"
#include "dlglogin.h"

BOOL CMyWinThread::InitInstance()
{
    CDlgLogin dialog(nullptr);
    if (dialog.DoModal() != IDOK) {
        if (CClientApp* app = GetClientApp())
            app->OnLoginFinished(0);
    }
    return TRUE;
}

int CMyWinThread::ExitInstance() { return m_nExitCode; }
