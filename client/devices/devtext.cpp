/*
 * Turns fixed-width 8-bit record fields into UTF-16 and copies such fields between buffers. One
 * atomic flag picks the code page on each DecodeDevText call, so a switch leaves strings already
 * decoded as they were.
 */
#include "devices/devtext.h"
#include <windows.h>
#include <atomic>
#include <cstring>
#include "textconv.h"

namespace {
std::atomic<bool> g_utf8{false};

CString Decode(UINT codePage, const char* field, size_t width)
{
    if (!field)
        return CString();
    int length = static_cast<int>(BoundedLengthA(field, width));
    if (length == 0)
        return CString();
    // This call only measures. With an explicit length, n counts no terminator.
    int n = MultiByteToWideChar(codePage, 0, field, length, nullptr, 0);
    if (n <= 0)
        return CString();
    CString text;
    wchar_t* buffer = text.GetBufferSetLength(n);
    MultiByteToWideChar(codePage, 0, field, length, buffer, n);
    text.ReleaseBuffer(n);
    return text;
}
}

void SetDeviceTextUtf8(bool utf8) { g_utf8.store(utf8); }
bool IsDeviceTextUtf8() { return g_utf8.load(); }

CString DecodeDevText(const char* field, size_t width)
{
    return Decode(IsDeviceTextUtf8() ? CP_UTF8 : CP_ACP, field, width);
}

CString DecodeAnsiText(const char* field, size_t width) { return Decode(CP_ACP, field, width); }

void CopyDevField(char* destination, size_t destinationWidth, const char* source, size_t sourceWidth)
{
    // A source that fills the destination leaves no NUL; a caller that needs one passes a smaller
    // source width.
    size_t n = BoundedLengthA(source, sourceWidth < destinationWidth ? sourceWidth : destinationWidth);
    memcpy(destination, source, n);
    memset(destination + n, 0, destinationWidth - n);
}
