// The Upgrade program's stand-in: appends the text it was started with (everything after its own
// name on the command line, verbatim) as one UTF-8 line to Upgrade.log beside itself, then ends.
// It upgrades nothing.
#include <windows.h>
#include <string>

namespace {

// The command line after the program's own name, which may be quoted, and the blanks after it.
const wchar_t* SkipProgramName(const wchar_t* line)
{
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"')
            ++line;
        if (*line == L'"')
            ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t')
            ++line;
    }
    while (*line == L' ' || *line == L'\t')
        ++line;
    return line;
}

std::wstring LogPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0)
            return L"";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.rfind(L'\\') + 1) + L"Upgrade.log";
}

bool AppendLine(const std::wstring& path, const std::wstring& text)
{
    std::string line;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
    line.resize(bytes > 0 ? bytes : 0);
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &line[0], bytes, nullptr, nullptr);
    line += "\r\n";
    // Append-only access: two runs at once each add a whole line.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == line.size();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    std::wstring path = LogPath();
    if (path.empty())
        return 2;
    return AppendLine(path, SkipProgramName(GetCommandLineW())) ? 0 : 1;
}
