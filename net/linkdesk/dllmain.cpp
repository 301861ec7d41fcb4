// linkdesk.dll's entry point. Once LINKDESK_UnInitialize has run, the detach does no teardown at all:
// the logout went out, the threads are gone and WinSock was cleaned up after the last datagram.
// Without it, nothing here waits for a thread either (a thread cannot finish while the loader lock is
// held); only WinSock is balanced when the library is unloaded early.
#include <winsock2.h>
#include <windows.h>
#include "ldglobals.h"
#include "logwriter.h"

bool HasLibraryUnInitialized();

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(instance);
        CLogWriter::GetInstance()->SetModuleName("linkdesk");
        StartLibraryWinsock();
        break;
    case DLL_PROCESS_DETACH:
        if (reserved)
            break;  // process exit: the other threads are already gone
        if (!HasLibraryUnInitialized())
            CleanupLibraryWinsock();
        CLogWriter::ReleaseInstance();
        break;
    default:
        break;
    }
    return TRUE;
}
