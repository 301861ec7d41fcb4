// The library's log lines go to files of their own and its dialogs come from its own resources. Unloading joins no thread: the cleanup thread
// holds the library loaded until VAULTKEEP_UnInitialize ends it.
#include <windows.h>
#include "cwinapp.h"
#include "logwriter.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    // Its copy of the window layer finds the dialogs in this library, under this library's manifest.
    if (reason == DLL_PROCESS_ATTACH)
        AfxInitDllModule(module);
    CLogWriter::OnDllMain(reason, reserved, L"vaultkeep");
    return TRUE;
}
