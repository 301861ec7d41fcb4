/*
 * Writes one text line for each call the host makes on the control. The constructor fixes the
 * log's path, Write builds a line from the call's number and its arguments, and Describe turns one
 * argument into text. The file is opened and closed again for every line, so no handle is kept
 * between calls.
 */
#include "calllog.h"

namespace {
// The length is passed along, so zeros inside the text survive. An empty text returns early
// because WideCharToMultiByte treats length 0 as an error.
std::string Utf8(const wchar_t* text, UINT length)
{
    if (!length)
        return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &out[0], size, nullptr, nullptr);
    return out;
}
}  // namespace

CPttCallLog::CPttCallLog(HMODULE module)
{
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring file(path, n < MAX_PATH ? n : 0);
    // Keeps the folder with its separator: for C:\App\BKPttX.ocx the last slash is at 6, so the
    // first 7 characters, C:\App\, go before the log's name.
    size_t slash = file.find_last_of(L"\\/");
    m_strPath = (slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1)) + L"BKPttX.log";
}

std::string CPttCallLog::Describe(const VARIANT& value)
{
    const VARIANT* v = &value;
    // Script hosts often pass a variable as a reference to another VARIANT. One level is followed,
    // so that the value itself is shown.
    if (v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal)
        v = v->pvarVal;
    switch (v->vt) {
    case VT_BSTR: {
        std::string text = Utf8(v->bstrVal, SysStringLen(v->bstrVal));
        std::string quoted = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\')
                quoted += '\\';
            // A line end inside a text would split the entry, so it becomes a space. Going byte by
            // byte is fine in UTF-8, where the bytes of longer characters are all above the ASCII
            // range.
            if (c == '\n' || c == '\r')
                c = ' ';
            quoted += c;
        }
        return quoted + "\"";
    }
    case VT_EMPTY:
        return "empty";
    default: {
        VARIANT number;
        VariantInit(&number);
        // What converts to a whole number is shown as one, for instance True as -1; the rest gives
        // "?". The result is a plain VT_I4, so there is nothing to clear.
        if (FAILED(VariantChangeType(&number, const_cast<VARIANT*>(v), 0, VT_I4)))
            return "?";
        return std::to_string(number.lVal);
    }
    }
}

void CPttCallLog::Write(DISPID id, bool put, const VARIANT* args, UINT count, int masked)
{
    std::string line = std::to_string(id);
    if (put) {
        line += " put " + (count ? Describe(args[0]) : std::string("?"));
    } else {
        line += " (";
        for (UINT i = 0; i < count; ++i) {
            if (i)
                line += ", ";
            line += static_cast<int>(i) == masked ? "\"***\"" : Describe(args[i]);
        }
        line += ")";
    }
    line += "\r\n";
    // Opened for appending only, so the system puts the line at the file's end even if another
    // process has the log open. If opening fails the line is dropped and the host's call goes on.
    HANDLE file = CreateFileW(m_strPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}
