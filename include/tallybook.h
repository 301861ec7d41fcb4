#pragma once
// tallybook: the report plug-in. The host loads "tallybook.dll" from its program folder, binds these
// names (tallybook.def) and calls them on its user-interface thread: REPORT_Initialize, then
// REPORT_SetLangPathW (or REPORT_SetLangPath), REPORT_OpenHandle with its window, REPORT_SetCharSet and
// REPORT_SetDevList whenever its device list changes, REPORT_MoveWnd on every resize, and
// REPORT_CloseHandle and REPORT_UnInitialize before it unloads the library. The report window queries
// the platform through linkdesk itself.
#include <windows.h>
#include "linkdeskrecords.h"

#define TALLYBOOK_API __stdcall

#ifdef __cplusplus
extern "C" {
#endif

// 0; COM for the calling thread.
int TALLYBOOK_API REPORT_Initialize(void);
// 0; ends COM for the calling thread.
int TALLYBOOK_API REPORT_UnInitialize(void);
// 0; the value is not used.
int TALLYBOOK_API REPORT_SetCompetence(const char* value);
// 0; the report window's texts come from this language file (kept when it cannot be opened). The
// path is in the ANSI code page; REPORT_SetLangPathW takes any path.
int TALLYBOOK_API REPORT_SetLangPath(const char* path);
int TALLYBOOK_API REPORT_SetLangPathW(const wchar_t* path);
// 0; the path is not used.
int TALLYBOOK_API REPORT_SetThemePath(const char* path);
// 0; how the session's device texts are encoded from now on: non-zero UTF-8 (the platform's application
// information says so), 0 the ANSI code page. The report's rows and the names and numbers of the records
// given to REPORT_SetDevList are read so. A host that never calls it gives its records in the ANSI code page.
int TALLYBOOK_API REPORT_SetCharSet(int utf8);
// 1 for a null parent or address, or when the window cannot be made; else makes the report window as
// a child of parent, makes it the current one, shows it, stores its handle in *handle and gives 0.
int TALLYBOOK_API REPORT_OpenHandle(HWND parent, void** handle);
// 1 for a null or unknown handle; else closes its queries (no callback follows), destroys the window
// and gives 0. Another window stays current.
int TALLYBOOK_API REPORT_CloseHandle(void* handle);
// 1 for a null or unknown handle; else the window's device list becomes copies of the count
// 856-byte records (none for a null array); 0.
int TALLYBOOK_API REPORT_SetDevList(void* handle, const GPSDevInfo* records, int count);
// 1 for a null or unknown handle; else fits the window to its parent's client area; 0.
int TALLYBOOK_API REPORT_MoveWnd(void* handle);

#ifdef __cplusplus
}
#endif
