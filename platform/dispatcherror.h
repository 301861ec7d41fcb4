#pragma once
#include <windows.h>

// What happens to a C++ exception that reached a Win32 callback (window procedure, hook, COM
// call, thread entry): it stops there, is logged and shown to the operator, and the program goes on.
class CDispatchError {
public:
    typedef void (*Handler)(LPCWSTR text);

    // The level of the log line; the log writer's default level writes it.
    static constexpr int kLogLevel = 2;

    // Replaces how a report is shown (the default is a message box; the log line is always
    // written); null restores the default. Returns the old one.
    static Handler SetHandler(Handler handler);
    // Call only from a catch block: reports the exception being handled.
    static void ReportCurrent(LPCWSTR where);
    // The same for a failed window message. A message box runs a message loop that may dispatch
    // the same message again (WM_PAINT, WM_TIMER), so while one report of this window and message
    // is under way on the thread, further failures of it are not reported.
    static void ReportCurrent(LPCWSTR where, HWND hWnd, UINT message);
};
