// The panel's exports. Each runs inside the plug-in's own module (its resources, manifest and window
// layer), and none lets an exception out.
#include "tunedeck.h"
#include "exportguard.h"

HWND TUNEDECK_API MDVR_DisplayConfig(HWND parent, const char* path)
try {
    return nullptr;
}
VX_EXPORT_CATCH(nullptr)

int TUNEDECK_API MDVR_SaveLocalCfgFile(const char*, int) { return 1; }

int TUNEDECK_API MDVR_DllPreTranslateMessage(MSG* message)
try {
    return 0;
}
VX_EXPORT_CATCH(0)

int TUNEDECK_API MDVR_SetLangPath(const char* path)
try {
    return 1;
}
VX_EXPORT_CATCH(0)

int TUNEDECK_CDECL MDVR_ActivePage(void) { return 1; }

int TUNEDECK_API MDVR_SetConfigFunction(ConfigExchangeCallback exchange, ConfigFileCallback file, void* user)
try {
    return 1;
}
VX_EXPORT_CATCH(0)

int TUNEDECK_CDECL MDVR_GetDisplayWidth(void) { return TUNEDECK_DISPLAY_WIDTH; }
int TUNEDECK_CDECL MDVR_GetDisplayHeight(void) { return TUNEDECK_DISPLAY_HEIGHT; }
int TUNEDECK_CDECL MDVR_IsLoadConfigFile(void) { return 0; }
