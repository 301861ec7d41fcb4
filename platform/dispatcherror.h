#pragma once
#include <windows.h>

// What happens to a C++ exception that reached a Win32 callback (window procedure, hook, COM
// call, thread entry): it stops there, is logged and shown to the operator, and the program goes on.
class CDispatchError {
public:
    typedef void (*Handler)(LPCWSTR text);

    // Replaces the default (log line plus a message box); null restores it. Returns the old one.
    static Handler SetHandler(Handler handler);
    // Call only from a catch block: reports the exception being handled.
    static void ReportCurrent(LPCWSTR where);
};
