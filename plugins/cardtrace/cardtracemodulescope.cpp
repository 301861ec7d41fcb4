/*
 * Binds the application object to the calling thread if another is current there, then directs
 * resource lookups to its module.
 */
#include "cardtracemodulescope.h"
#include "cirfidapp.h"

CCardtraceModuleScope::CCardtraceModuleScope()
{
    CIRfidApp* app = CIRfidApp::GetInstance();
    if (app && CWinThread::GetCurrent() != app)
        app->BindToCurrentThread();
    if (app && app->m_hInstance)
        AfxSetResourceHandle(app->m_hInstance);
}
