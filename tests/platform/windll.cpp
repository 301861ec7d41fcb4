// A DLL that carries a dialog, as the client's plug-ins do: DllMain points its copy of the layer
// at its own resources.
#include <windows.h>
#include "cdialog.h"
#include "cwinapp.h"
#include "windllres.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        AfxInitDllModule(module);
    return TRUE;
}

extern "C" __declspec(dllexport) HINSTANCE WINAPI VxTestDllResourceHandle() { return AfxGetResourceHandle(); }

// 1 when the DLL's dialog came up; its caption goes to the caller's buffer, and *ownManifest
// tells whether an activation context that binds comctl32 was active while it was made.
extern "C" __declspec(dllexport) int WINAPI VxTestRunDllDialog(wchar_t* caption, int size, int* ownManifest)
{
    struct CDlg : CDialog {
        int ownManifest = 0;
        BOOL OnInitDialog() override
        {
            HANDLE context = nullptr;
            ACTCTX_SECTION_KEYED_DATA data = {};
            data.cbSize = sizeof(data);
            ownManifest = ::GetCurrentActCtx(&context) && context &&
                          ::FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                                     L"comctl32.dll", &data);
            if (context)
                ::ReleaseActCtx(context);
            return TRUE;
        }
    } dlg;
    if (!dlg.Create(IDD_DLLONLY))
        return 0;
    ::GetWindowTextW(dlg.m_hWnd, caption, size);
    *ownManifest = dlg.ownManifest;
    dlg.DestroyWindow();
    return 1;
}
