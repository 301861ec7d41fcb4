#pragma once
#include <windows.h>
#include "cstring.h"
#include "cwinthread.h"

// The application: the main thread's CWinThread, the instance and resource handles, and the
// program's profile. Exactly one may exist at a time; it binds itself to the thread that makes it.
//
// Profile: after SetRegistryKey(key) values live under HKCU\Software\<key>\<profile name>\<section>
// (the profile name is the program's name); without a key, in the INI file m_strProfileName.
HINSTANCE AfxGetResourceHandle();

class CWinApp : public CWinThread {
public:
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    HINSTANCE m_hInstance;
    CString m_strAppName;
    CString m_strRegistryKey;
    CString m_strProfileName;

    virtual BOOL InitApplication();
    void SetRegistryKey(LPCWSTR key);

    CString GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue = nullptr);
    BOOL WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value);
    UINT GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue);
    BOOL WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value);
    // Deletes the section with every value in it.
    BOOL DeleteProfileSection(LPCWSTR section);
    // HKCU\Software\<key>\<profile name>, created; the caller closes it. Null without a key.
    HKEY GetAppRegistryKey();
    HKEY GetSectionKey(LPCWSTR section, bool create);

    // Shared icons and cursors (never destroyed by the caller): the application's from the
    // resource handle at the system's large icon size, the standard ones (IDI_*, IDC_*) from the
    // system. Sized icons the caller owns: iconload.h.
    HICON LoadIcon(UINT id) const { return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)); }
    HICON LoadIcon(LPCWSTR name) const { return ::LoadIconW(AfxGetResourceHandle(), name); }
    HICON LoadStandardIcon(LPCWSTR name) const { return ::LoadIconW(nullptr, name); }
    HCURSOR LoadCursor(UINT id) const { return ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)); }
    HCURSOR LoadStandardCursor(LPCWSTR name) const { return ::LoadCursorW(nullptr, name); }
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE instance);
// A DLL that carries windows calls this from DllMain's process attach with its own module: the
// copy of the layer it links then finds its dialog templates and other resources in the DLL,
// not in the program, and creates its windows under the DLL's own manifest (CModuleActivation).
void AfxInitDllModule(HINSTANCE dllModule);
// Runs the application object the program defines: InitApplication, InitInstance, then Run.
int AfxWinMain(HINSTANCE instance);
