/*
 * Starts a program without waiting for it to finish, and sends formatted trace text to the
 * debugger.
 */
#include "processrun.h"
#include <tchar.h>
#include <cstdarg>
#include <cstdio>

bool StartProcess(LPCTSTR program, LPTSTR commandLine)
{
    SECURITY_ATTRIBUTES process{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    SECURITY_ATTRIBUTES thread{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    STARTUPINFO si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // commandLine must be a writable buffer: the Unicode CreateProcess may change it in place.
    if (!CreateProcess(program, commandLine, &process, &thread, FALSE, CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &si,
                       &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

void DebugTrace(LPCTSTR format, ...)
{
    TCHAR text[512];
    va_list args;
    va_start(args, format);
    _vsntprintf(text, 511, format, args);
    va_end(args);
    // _vsntprintf adds no terminator when the text fills all 511 characters.
    text[511] = 0;
    OutputDebugString(text);
    OutputDebugString(_T("\n"));
}
