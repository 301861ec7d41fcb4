// Process attach and detach of sockyard.dll: its log lines go to files of its own module name.
#include <windows.h>
#include "logwriter.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    CLogWriter::OnDllMain(reason, reserved, "sockyard");
    return TRUE;
}
