#pragma once
#include <windows.h>
#include "cstring.h"

// Result codes of server and device answers to language text ids; unknown codes give 10534.
int GetResultCodeTextId(int code);
CString GetResultCodeText(int code);
// Text 10525 directly followed by the code's text.
CString FormatResultMessage(int code);
