// The library's log lines go to files of their own. Unloading joins no thread: the cleanup thread
// holds the library loaded until VAULTKEEP_UnInitialize ends it.
#include <windows.h>
#include "logwriter.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        ::DisableThreadLibraryCalls(module);
    CLogWriter::OnDllMain(reason, reserved, L"vaultkeep");
    return TRUE;
}
