#include "shell/clientupgrade.h"
#include <shellapi.h>
#include <string>
#include "logwriter.h"

namespace {
// Through the shell with the default verb, shown normally.
bool ShellOpen(LPCWSTR file, LPCWSTR parameters)
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
}

void Trace(LPCWSTR format, LPCWSTR text = L"") { CLogWriter::GetInstance()->Write(2, format, text); }
}  // namespace

namespace ClientUpgrade {

bool BuildCommand(LPCWSTR modulePath, LPCWSTR server, int port, int webPort, CString& program, CString& argument)
{
    std::wstring path(modulePath ? modulePath : L"");
    size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos)
        return false;
    // A server text never holds a quote; one would change how the command line is read.
    std::wstring host;
    for (const wchar_t* p = server ? server : L""; *p; ++p)
        if (*p != L'"')
            host += *p;
    wchar_t buffer[260] = {};
    _snwprintf(buffer, 259, L"%s;vexra;%s,%d;vexra;%d", path.substr(slash + 1).c_str(), host.c_str(), port, webPort);
    program = CString(path.substr(0, slash + 1)) + L"Upgrade\\Upgrade.exe";
    argument = buffer;
    return true;
}

void Start(LPCWSTR server, int port, int webPort)
{
    wchar_t module[260] = {};
    GetModuleFileNameW(nullptr, module, 260);
    wchar_t longPath[260] = {};
    if (GetLongPathNameW(module, longPath, 260) == 0)
        wcsncpy(longPath, module, 259);
    CString program, argument;
    if (BuildCommand(longPath, server, port, webPort, program, argument)) {
        // The Upgrade program reads the text as it stands: it is passed unquoted.
        if (!ShellOpen(program, argument))
            Trace(L"the Upgrade program could not be started: %s", program);
    }
}

void OpenDownloadPage(LPCWSTR webRoot)
{
    CString page = CString(webRoot) + L"download.html";
    // Only a web page is opened, never a file the server names.
    if (page.Left(7).CompareNoCase(L"http://") != 0 && page.Left(8).CompareNoCase(L"https://") != 0)
        return;
    if (!ShellOpen(page, nullptr))
        Trace(L"the download page could not be opened");
}

}  // namespace ClientUpgrade
