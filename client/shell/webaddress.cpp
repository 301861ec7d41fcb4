/*
 * Builds the server's web root and the release-notes address in the caller's buffer.
 * BuildServerWebRoot starts the text and terminates it, and Append then adds each further piece
 * behind it, cutting whatever does not fit. The order matters, as Append finds its place by the
 * terminator.
 */
#include "shell/webaddress.h"
#include <string>
#include "textconv.h"

namespace {
// A field from the server may lack its terminator.
std::wstring FieldText(const char* field, size_t size)
{
    std::string ansi(field, BoundedLengthA(field, size));
    if (ansi.empty())
        return std::wstring();
    // The length -1 makes the count include the terminator: "ab" gives 3, and the resize below
    // brings the string back to 2.
    int chars = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    std::wstring wide(chars > 0 ? chars : 1, L'\0');
    if (chars > 0)
        MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &wide[0], chars);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

void Append(wchar_t* buffer, size_t chars, const std::wstring& text)
{
    size_t used = wcslen(buffer);
    if (used + 1 >= chars)
        return;
    // With chars 8 and 5 used, at most 2 characters are copied, leaving one for the terminator.
    wcsncpy(buffer + used, text.c_str(), chars - used - 1);
    buffer[chars - 1] = 0;
}
}

void BuildServerWebRoot(const AppInfoRecord& info, LPCWSTR loginServer, wchar_t* buffer, size_t chars)
{
    if (!buffer || chars == 0)
        return;
    std::wstring host = FieldText(info.szWebServer, sizeof(info.szWebServer));
    if (host.empty() && loginServer)
        host = loginServer;
    _snwprintf(buffer, chars - 1, L"http://%s:%d/", host.c_str(), static_cast<int>(info.dwWebPort));
    // _snwprintf leaves a cut text unterminated.
    buffer[chars - 1] = 0;
    Append(buffer, chars, FieldText(info.szWebSubPath, sizeof(info.szWebSubPath)));
}

void BuildReleaseNotesUrl(const AppInfoRecord& info, LPCWSTR loginServer, LPCWSTR languageName, wchar_t* buffer,
                          size_t chars)
{
    BuildServerWebRoot(info, loginServer, buffer, chars);
    Append(buffer, chars, FieldText(info.szReleaseNotes, sizeof(info.szReleaseNotes)));
    Append(buffer, chars, L"?lang=");
    Append(buffer, chars, languageName ? languageName : L"");
}
