// Process attach and detach of sockyard.dll: its log lines go to files of its own module name.
#include <windows.h>
#include "logwriter.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        CLogWriter::GetInstance()->SetModuleName("sockyard");
        break;
    case DLL_PROCESS_DETACH:
        // At process exit the other threads are gone already: touch nothing.
        if (!reserved)
            CLogWriter::ReleaseInstance();
        break;
    default:
        break;
    }
    return TRUE;
}
