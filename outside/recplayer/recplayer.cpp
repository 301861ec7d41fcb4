// The record player's stand-in: recplayer.exe "<record file>". It appends its command line, exactly as
// it received it, as one UTF-8 line to recplayer.log beside itself, then plays the file in a window.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <string>
#include "recplayerwnd.h"

namespace {
std::wstring OwnFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.rfind(L'\\') + 1);
}

void AppendLine(const std::wstring& path, const std::wstring& text)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                          nullptr);
    std::string line(bytes > 0 ? static_cast<size_t>(bytes) : 0, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &line[0], bytes, nullptr, nullptr);
    line += "\r\n";
    // Append-only: two players started at once each add a whole line.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

// The file: the first argument after the program; a line that names only a path (as some callers
// start players) is taken whole.
std::wstring FileArgument(const wchar_t* line)
{
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(line, &count);
    std::wstring file;
    if (args && count >= 2)
        file = args[1];
    if (args)
        LocalFree(args);
    return file;
}
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int show)
{
    const wchar_t* line = GetCommandLineW();
    AppendLine(OwnFolder() + L"recplayer.log", line);
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    CRecPlayerWnd player;
    if (!player.Open(FileArgument(line), show))
        return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
