// Process attach of the panel library: its copy of the window layer finds its templates in this DLL and
// creates its windows under this DLL's manifest; its log lines go to files of their own.
#include <windows.h>
#include "ctunedeckapp.h"
#include "logwriter.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        if (CtunedeckApp* app = CtunedeckApp::GetInstance())
            app->SetModule(module);
        else
            AfxInitDllModule(module);
    }
    CLogWriter::OnDllMain(reason, reserved, L"tunedeck");
    return TRUE;
}
