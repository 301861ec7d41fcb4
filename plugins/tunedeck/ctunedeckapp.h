#pragma once
#include <windows.h>
#include <string>
#include "cwinapp.h"
#include "tunedeck.h"

class CWnd;

// The plug-in's process-wide state: the language file path, the host's two callbacks and the pointer
// handed back to them, and the panel made last. One per process (the library's own), made when the
// library loads; tests make their own. Host user-interface thread only.
class CtunedeckApp : public CWinApp {
public:
    CtunedeckApp();
    ~CtunedeckApp() override;

    static CtunedeckApp* GetInstance();

    // The library's own module: its resources, and the application's instance handle.
    void SetModule(HINSTANCE module);

    const wchar_t* GetLangPath() const { return m_strLangPath.c_str(); }
    void SetLangPath(const std::wstring& path) { m_strLangPath = path; }

    void SetConfigFunction(ConfigExchangeCallback exchange, ConfigFileCallback file, void* user);
    ConfigExchangeCallback GetExchange() const { return m_pfnExchange; }
    ConfigFileCallback GetFileCallback() const { return m_pfnFile; }
    void* GetUser() const { return m_pUser; }

    // The panel made by the last MDVR_DisplayConfig, or null; a panel clears itself when it goes.
    CWnd* GetCurrentPanel() const { return m_pCurrentPanel; }
    void SetCurrentPanel(CWnd* panel) { m_pCurrentPanel = panel; }
    void ForgetPanel(CWnd* panel);
    // Destroys the current panel's window (which deletes it) or, without a window, deletes it.
    void CloseCurrentPanel();

    // "Chinese.txt" in the folder of the program that loaded the library.
    static std::wstring DefaultLangPath();
    // The profile (the recent folders of the file dialog) becomes "tunedeck.ini" in the user's
    // application-data folder under "vexra", made when missing; without that folder, beside the
    // library. Not from DllMain: it asks the shell.
    void UseUserProfile();
    static CString UserProfilePath();

private:
    std::wstring m_strLangPath;
    ConfigExchangeCallback m_pfnExchange;
    ConfigFileCallback m_pfnFile;
    void* m_pUser;
    CWnd* m_pCurrentPanel;
};
