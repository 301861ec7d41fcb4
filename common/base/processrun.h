#pragma once
#include <windows.h>

// Starts a program with its command line in the caller's environment and folder; true when created.
bool StartProcess(LPCTSTR program, LPTSTR commandLine);
// printf-style text of at most 511 characters to the debugger, then a line feed.
void DebugTrace(LPCTSTR format, ...);
