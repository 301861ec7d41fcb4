// Process attach of the RFID library: its copy of the window layer finds its template in this DLL and
// creates its windows under this DLL's manifest.
#include <windows.h>
#include "cirfidapp.h"
#include "logwriter.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        if (CIRfidApp* app = CIRfidApp::GetInstance())
            app->SetModule(module);
        else
            AfxInitDllModule(module);
    }
    CLogWriter::OnDllMain(reason, reserved, L"cardtrace");
    return TRUE;
}
