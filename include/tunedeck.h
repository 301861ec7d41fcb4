#pragma once
// tunedeck: the parameter panel of one kind of device. The host loads "tunedeck_<sub-type>.dll" (or
// "tunedeck_default.dll"), binds these exports by name (tunedeck.def) and calls them on its user-interface
// thread only: MDVR_SetLangPath, the display size, MDVR_SetConfigFunction, then MDVR_DisplayConfig, and
// MDVR_DllPreTranslateMessage for every message of its loop while the panel is shown. The panel never
// talks to the device itself: every read and write is one frame handed to the host's exchange callback.
#include <windows.h>
#include <stdint.h>

#define TUNEDECK_API __stdcall
#define TUNEDECK_CDECL __cdecl

// The unit of the host interface: one device parameter frame and its length.
#define TUNEDECK_DATA_SIZE 1024
#pragma pack(push, 1)
typedef struct _tagTransparentData {
    uint32_t nLength;                    // valid bytes in data, 0 to 1024, little-endian
    uint8_t data[TUNEDECK_DATA_SIZE];    // one frame, the rest zero
} TransparentData;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(TransparentData) == 1028, "transparent data");
#endif

// Exchange modes handed to the exchange callback.
#define TUNEDECK_MODE_GET 0   // send in, put the device's reply frame into out
#define TUNEDECK_MODE_SET -1  // send in; out is not read

// File callback directions.
#define TUNEDECK_FILE_FETCH 0  // fetch the device's configuration into the file at path
#define TUNEDECK_FILE_SEND 1   // send the local configuration file at path to the device

// The panel's size in pixels (MDVR_GetDisplayWidth, MDVR_GetDisplayHeight).
#define TUNEDECK_DISPLAY_WIDTH 800
#define TUNEDECK_DISPLAY_HEIGHT 570

// Called on the host's user-interface thread from within the panel's handlers, and blocks until the
// exchange is over. Non-zero when the host delivered in and (for a GET) put the reply into out; 0 on
// failure. user is the pointer given to MDVR_SetConfigFunction.
typedef int(TUNEDECK_API* ConfigExchangeCallback)(int mode, TransparentData* in, TransparentData* out, void* user);
// direction: TUNEDECK_FILE_*; path: ANSI, full. The panel does not examine the result.
typedef int(TUNEDECK_API* ConfigFileCallback)(int direction, const char* path, void* user);

#ifdef __cplusplus
extern "C" {
#endif

// Makes a new panel as a child covering the parent's client area and shows it; its window, or 0 when
// it cannot be made. The path is not used. The window lives until the host destroys its parent.
HWND TUNEDECK_API MDVR_DisplayConfig(HWND parent, const char* path);
// 1; no effect.
int TUNEDECK_API MDVR_SaveLocalCfgFile(const char* path, int value);
// Optional forms of the two at any path, for panels that read and write a configuration file; a host
// binds them where present and falls back to the ANSI forms.
HWND TUNEDECK_API MDVR_DisplayConfigW(HWND parent, const wchar_t* path);
int TUNEDECK_API MDVR_SaveLocalCfgFileW(const wchar_t* path, int value);
// 0 for keys other than Tab (the host handles them); otherwise non-zero when the panel consumed it.
int TUNEDECK_API MDVR_DllPreTranslateMessage(MSG* message);
// The language text file (ANSI path); "Chinese.txt" beside the host's program until set. 1.
int TUNEDECK_API MDVR_SetLangPath(const char* path);
// The same at any path. Optional: a host binds it where present and falls back to MDVR_SetLangPath.
int TUNEDECK_API MDVR_SetLangPathW(const wchar_t* path);
// 1; no effect.
int TUNEDECK_CDECL MDVR_ActivePage(void);
// Stores the two callbacks and the pointer handed back to them, replacing earlier ones. 1.
int TUNEDECK_API MDVR_SetConfigFunction(ConfigExchangeCallback exchange, ConfigFileCallback file, void* user);
// TUNEDECK_DISPLAY_WIDTH and TUNEDECK_DISPLAY_HEIGHT.
int TUNEDECK_CDECL MDVR_GetDisplayWidth(void);
int TUNEDECK_CDECL MDVR_GetDisplayHeight(void);
// 0: the panel reads and writes the parameters itself, the host moves no configuration file.
int TUNEDECK_CDECL MDVR_IsLoadConfigFile(void);

#ifdef __cplusplus
}
#endif
