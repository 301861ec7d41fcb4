/*
 * Binds the application object to the calling thread if another is current, then directs resource
 * lookups to its module.
 */
#include "tallybookmodulescope.h"
#include "ctallybookapp.h"

CTallybookModuleScope::CTallybookModuleScope()
{
    CtallybookApp* app = CtallybookApp::GetInstance();
    if (app && CWinThread::GetCurrent() != app)
        app->BindToCurrentThread();
    if (app && app->m_hInstance)
        AfxSetResourceHandle(app->m_hInstance);
}
