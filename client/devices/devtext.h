#pragma once
#include <cstddef>
#include "cstring.h"

// Device and group texts are 8-bit in their records and turned into UTF-16 on every read: UTF-8 when
// the server says so (byte 296 of the application information record, set by the login after its
// download), else the ANSI code page. Any thread may read; the login sets it before the device list.
void SetDeviceTextUtf8(bool utf8);
bool IsDeviceTextUtf8();

// The text of a fixed field, read up to its first NUL or its width.
CString DecodeDevText(const char* field, size_t width);
// The same with the code page given (the poll groups' names are always ANSI).
CString DecodeAnsiText(const char* field, size_t width);

// Copies a text field up to the destination width, stopping at the source's first NUL; the rest of the
// destination is NUL.
void CopyDevField(char* destination, size_t destinationWidth, const char* source, size_t sourceWidth);
