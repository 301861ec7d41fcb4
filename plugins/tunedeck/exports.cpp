// The panel's exports. Each runs inside the plug-in's own module (CTunedeckModuleScope), and none lets
// an exception out.
#include "tunedeck.h"
#include "configmanage.h"
#include "ctunedeckapp.h"
#include "exportguard.h"
#include "langtext.h"
#include "tunedeckmodulescope.h"
#include "tunedeckres.h"

// The library's application object, made when the library loads and ended when it unloads.
CtunedeckApp theApp;

// Fills the parent's client area with a new panel and returns its window, or null when the window
// cannot be made. The panel is registered with theApp before Create runs, so the failure branch
// has to take it out again before deleting it.
HWND TUNEDECK_API MDVR_DisplayConfig(HWND parent, const char*)
try {
    CTunedeckModuleScope scope;
    theApp.UseUserProfile();
    CConfigManage* panel = new CConfigManage();
    theApp.SetCurrentPanel(panel);
    if (!panel->Create(IDD_CONFIG_MANAGE, CWnd::FromHandle(parent))) {
        theApp.ForgetPanel(panel);
        delete panel;
        return nullptr;
    }
    // Switched on only once the window exists: until then the failure branch above owns the
    // object, and two owners would free it twice.
    panel->SetAutoDelete(true);
    RECT client = {};
    ::GetClientRect(parent, &client);
    ::MoveWindow(panel->m_hWnd, 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
    panel->ShowWindow(SW_SHOW);
    return panel->m_hWnd;
}
VX_EXPORT_CATCH(nullptr)

int TUNEDECK_API MDVR_SaveLocalCfgFile(const char*, int)
try {
    CTunedeckModuleScope scope;
    return 1;
}
VX_EXPORT_CATCH(1)

int TUNEDECK_API MDVR_DllPreTranslateMessage(MSG* message)
try {
    // The key test below reads through the pointer, so null is answered first, as a message not
    // handled.
    if (!message)
        return 0;
    // Keys other than Tab stay the host's.
    if (message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST && message->wParam != VK_TAB)
        return 0;
    CTunedeckModuleScope scope;
    return theApp.PreTranslateMessage(message) ? 1 : 0;
}
VX_EXPORT_CATCH(0)

int TUNEDECK_API MDVR_SetLangPathW(const wchar_t* path)
try {
    CTunedeckModuleScope scope;
    // A null path is passed on as an empty one.
    theApp.SetLangPath(path ? path : L"");
    return 1;
}
VX_EXPORT_CATCH(0)

int TUNEDECK_API MDVR_SetLangPath(const char* path)
try {
    CTunedeckModuleScope scope;
    // The narrow path is converted from the ANSI code page, so the application object gets the
    // same wide form from either export.
    theApp.SetLangPath(WideText(path ? path : ""));
    return 1;
}
VX_EXPORT_CATCH(0)

int TUNEDECK_CDECL MDVR_ActivePage(void)
try {
    CTunedeckModuleScope scope;
    return 1;
}
VX_EXPORT_CATCH(1)

int TUNEDECK_API MDVR_SetConfigFunction(ConfigExchangeCallback exchange, ConfigFileCallback file, void* user)
try {
    CTunedeckModuleScope scope;
    theApp.SetConfigFunction(exchange, file, user);
    return 1;
}
VX_EXPORT_CATCH(0)

int TUNEDECK_CDECL MDVR_GetDisplayWidth(void)
try {
    CTunedeckModuleScope scope;
    return TUNEDECK_DISPLAY_WIDTH;
}
// The width is a constant, so the host gets it even when the body throws.
VX_EXPORT_CATCH(TUNEDECK_DISPLAY_WIDTH)

int TUNEDECK_CDECL MDVR_GetDisplayHeight(void)
try {
    CTunedeckModuleScope scope;
    return TUNEDECK_DISPLAY_HEIGHT;
}
VX_EXPORT_CATCH(TUNEDECK_DISPLAY_HEIGHT)

int TUNEDECK_CDECL MDVR_IsLoadConfigFile(void)
try {
    CTunedeckModuleScope scope;
    return 0;
}
VX_EXPORT_CATCH(0)
