// A DLL that carries a dialog, as the client's plug-ins do: DllMain points its copy of the layer
// at its own resources.
#include <windows.h>
#include "cdialog.h"
#include "cwinapp.h"
#include "windllres.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) AfxInitDllModule(module);
    return TRUE;
}

extern "C" __declspec(dllexport) HINSTANCE WINAPI VxTestDllResourceHandle() { return AfxGetResourceHandle(); }

// 1 when the DLL's dialog came up; its caption goes to the caller's buffer.
extern "C" __declspec(dllexport) int WINAPI VxTestRunDllDialog(wchar_t* caption, int size) {
    CDialog dlg;
    if (!dlg.Create(IDD_DLLONLY)) return 0;
    ::GetWindowTextW(dlg.m_hWnd, caption, size);
    dlg.DestroyWindow();
    return 1;
}
