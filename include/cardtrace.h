#pragma once
// cardtrace: the RFID panel. The host loads "cardtrace.dll" from its program folder, binds these exports
// by name (cardtrace.def) and calls them on its user-interface thread: RFID_Initialize, RFID_SetLangPathW
// (or RFID_SetLangPath), RFID_OpenHandle with its window, RFID_MoveWnd on every resize, and
// RFID_CloseHandle and RFID_UnInitialize before it unloads the library. Paths without a W are ANSI texts.
#include <windows.h>

#define CARDTRACE_API __stdcall
#define CARDTRACE_CDECL __cdecl
// The longest settings path kept, in characters (a terminator follows it).
#define CARDTRACE_PATH_CHARS 260

#ifdef __cplusplus
extern "C" {
#endif
int CARDTRACE_CDECL RFID_Initialize(void);
int CARDTRACE_CDECL RFID_UnInitialize(void);
int CARDTRACE_API RFID_SetThemePath(const char* path);
int CARDTRACE_API RFID_SetLangPath(const char* path);
int CARDTRACE_API RFID_SetLangPathW(const wchar_t* path);
int CARDTRACE_API RFID_OpenHandle(HWND parent, void** handle);
int CARDTRACE_API RFID_CloseHandle(void* handle);
int CARDTRACE_API RFID_MoveWnd(void* handle);
#ifdef __cplusplus
}
#endif
