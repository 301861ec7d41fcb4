// Process attach of the report library: its copy of the window layer finds its templates in this DLL
// and creates its windows under this DLL's manifest. Nothing here waits for a thread: the host closes
// the report windows (and with them the queries) before it unloads the library.
#include <windows.h>
#include "ctallybookapp.h"
#include "logwriter.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        if (CtallybookApp* app = CtallybookApp::GetInstance())
            app->SetModule(module);
        else
            AfxInitDllModule(module);
    }
    CLogWriter::OnDllMain(reason, reserved, L"tallybook");
    return TRUE;
}
