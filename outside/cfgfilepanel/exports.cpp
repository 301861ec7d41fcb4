// The panel interface of a file-mode device: the host downloads the configuration, hands its path to
// MDVR_DisplayConfig and, on Config, has MDVR_SaveLocalCfgFile write what is to be sent.
#include <windows.h>
#include "cfgfilepanel.h"
#include "tunedeck.h"

// The ANSI forms take paths in the ANSI code page; the W forms, which a host binds where present, any path.
HWND TUNEDECK_API MDVR_DisplayConfigW(HWND parent, const wchar_t* path)
{
    return CCfgFilePanel::Instance().Display(parent, path);
}

HWND TUNEDECK_API MDVR_DisplayConfig(HWND parent, const char* path)
{
    return MDVR_DisplayConfigW(parent, path ? Wide(path).c_str() : nullptr);
}

int TUNEDECK_API MDVR_SaveLocalCfgFileW(const wchar_t* path, int value)
{
    return CCfgFilePanel::Instance().Save(path, value);
}

int TUNEDECK_API MDVR_SaveLocalCfgFile(const char* path, int value)
{
    return MDVR_SaveLocalCfgFileW(path ? Wide(path).c_str() : nullptr, value);
}

int TUNEDECK_API MDVR_DllPreTranslateMessage(MSG*) { return 0; }

int TUNEDECK_API MDVR_SetLangPath(const char*) { return 1; }

int TUNEDECK_CDECL MDVR_ActivePage(void) { return CCfgFilePanel::Instance().IsShown() ? 1 : 0; }

// Kept for the interface's sake: this panel moves no frames and asks for no file itself.
int TUNEDECK_API MDVR_SetConfigFunction(ConfigExchangeCallback, ConfigFileCallback, void*) { return 1; }

int TUNEDECK_CDECL MDVR_GetDisplayWidth(void) { return CCfgFilePanel::kWidth; }

int TUNEDECK_CDECL MDVR_GetDisplayHeight(void) { return CCfgFilePanel::kHeight; }

int TUNEDECK_CDECL MDVR_IsLoadConfigFile(void) { return 1; }
