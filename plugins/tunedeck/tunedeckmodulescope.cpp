#include "tunedeckmodulescope.h"
#include "ctunedeckapp.h"

CTunedeckModuleScope::CTunedeckModuleScope()
{
    // The application binds to the thread that loaded the library; a host that calls from another
    // user-interface thread gets the plug-in's thread object there too.
    CtunedeckApp* app = CtunedeckApp::GetInstance();
    if (app && CWinThread::GetCurrent() != app)
        app->BindToCurrentThread();
    if (app && app->m_hInstance)
        AfxSetResourceHandle(app->m_hInstance);
}
