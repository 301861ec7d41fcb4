/*
 * Shows the key=value lines of a text file as rows of label and edit box in a child window, and
 * writes the edited values back whole or as changes only. Display loads the lines and builds the
 * fields, each with an index into those lines; Save reads the boxes through Current and compares
 * them with the loaded values. Display must come first, since Save does nothing without a live
 * window. The text is held as ANSI bytes and becomes UTF-16 only for the controls. Saving does not
 * move the baseline: a second save still compares with the file as it was loaded.
 */
#include "cfgfilepanel.h"
#include <cstdio>

std::wstring Wide(const std::string& text)
{
    std::wstring out(text.size() + 1, L'\0');
    // Length -1 makes the count include the terminator, hence n - 1 below: "abc" gives 4 and a
    // string of 3. A failed conversion gives 0 and an empty text.
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return out;
}

namespace {
const wchar_t kClassName[] = L"VxCfgFilePanel";
const char kDeviceKey[] = "device";
const char kAnyDevice[] = "*";
const int kRowHeight = 26;
const int kLabelWidth = 140;

// The first conversion only asks for the size, the second fills the buffer. Characters that the
// ANSI code page lacks come out as substitutes.
std::string Narrow(const std::wstring& text)
{
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 1, '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return out;
}

// Accepts LF and CR LF ends, and a last line without one: "a=1\r\nb=2" gives "a=1" and "b=2". A
// closing LF adds no empty line.
bool ReadLines(const wchar_t* path, std::vector<std::string>& lines)
{
    // Cleared before the file is opened, so a file that can't be read leaves an empty list, which
    // Display shows as a panel without rows.
    lines.clear();
    FILE* f = path ? _wfopen(path, L"rb") : nullptr;
    if (!f)
        return false;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        text.append(buffer, n);
    fclose(f);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return true;
}

bool WriteLines(const wchar_t* path, const std::vector<std::string>& lines)
{
    // Opening for writing empties an existing file, so a failure further on leaves it cut short.
    FILE* f = _wfopen(path, L"wb");
    if (!f)
        return false;
    bool written = true;
    // After the first failed write the && skips the remaining lines. Each line ends in LF alone.
    for (const std::string& line : lines)
        written = written && fwrite(line.data(), 1, line.size(), f) == line.size() && fputc('\n', f) != EOF;
    // fclose stands first so that it runs even after a failed write; it also flushes the buffer,
    // so its own failure counts.
    return fclose(f) == 0 && written;
}

// A key of letters, digits and underscores before the first '=': a named field.
bool SplitField(const std::string& line, std::string& key, std::string& value)
{
    // Only the first '=' splits: "ip_1=a=b" gives key "ip_1" and value "a=b". A blank before the
    // '=' already makes the line no field.
    const size_t equals = line.find('=');
    if (equals == 0 || equals == std::string::npos)
        return false;
    for (size_t i = 0; i < equals; ++i) {
        const char c = line[i];
        // isalnum is undefined for negative values, which a plain char above 127 can be, hence the
        // cast.
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    }
    key = line.substr(0, equals);
    value = line.substr(equals + 1);
    return true;
}

void RegisterClassOnce()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSW wc = {};
    // The panel handles no messages of its own; the boxes are read when Save is called.
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    // A class that exists already is as good as a new one; after any other failure the next
    // Display tries again.
    registered = ::RegisterClassW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}
}  // namespace

CCfgFilePanel& CCfgFilePanel::Instance()
{
    static CCfgFilePanel panel;
    return panel;
}

HWND CCfgFilePanel::Display(HWND parent, const wchar_t* path)
{
    RegisterClassOnce();
    m_path = path ? path : L"";
    // Until a save with flag 0 names a file of changes, a save with flag 1 writes the whole
    // configuration.
    m_changesPath.clear();
    m_fields.clear();
    ReadLines(path, m_lines);
    RECT area = {};
    ::GetClientRect(parent, &area);
    // WS_EX_CONTROLPARENT lets dialog keyboard handling step into the edit boxes with Tab.
    m_hWnd = ::CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                               area.right, area.bottom, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!m_hWnd)
        return nullptr;
    HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    int row = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        Field field;
        if (!SplitField(m_lines[i], field.key, field.value))
            continue;
        // Counts all lines, while row counts fields only, so comments and blank lines leave no
        // gaps on the panel.
        field.line = i;
        // Rows are 26 apart: row 0 is at 8, row 2 at 60, with label id 1002 and edit id 2002.
        const int y = 8 + row * kRowHeight;
        HWND label = ::CreateWindowExW(0, L"STATIC", Wide(field.key).c_str(), WS_CHILD | WS_VISIBLE, 8, y + 3,
                                       kLabelWidth, 18, m_hWnd, reinterpret_cast<HMENU>(INT_PTR(kFirstLabelId + row)),
                                       nullptr, nullptr);
        // The device's own number names the file's device: shown, never edited.
        const DWORD readOnly = field.key == kDeviceKey ? ES_READONLY : 0;
        field.edit = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", Wide(field.value).c_str(),
                                       WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | readOnly, 16 + kLabelWidth,
                                       y, 280, 22, m_hWnd, reinterpret_cast<HMENU>(INT_PTR(kFirstEditId + row)),
                                       nullptr, nullptr);
        ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        ::SendMessageW(field.edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        m_fields.push_back(field);
        ++row;
    }
    return m_hWnd;
}

std::string CCfgFilePanel::Current(const Field& field) const
{
    // Without its box a field falls back to the loaded value and so counts as unchanged.
    if (!field.edit || !::IsWindow(field.edit))
        return field.value;
    const int n = ::GetWindowTextLengthW(field.edit);
    // One place more than the text, for the terminator that GetWindowTextW writes; it is cut off
    // again below.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    ::GetWindowTextW(field.edit, &text[0], n + 1);
    text.resize(static_cast<size_t>(n));
    // A line break typed into a value would start a line of its own in the file.
    std::string value = Narrow(text);
    for (char& c : value)
        if (c == '\r' || c == '\n')
            c = ' ';
    return value;
}

int CCfgFilePanel::Save(const wchar_t* path, int flag)
{
    if (!path || !IsShown())
        return 0;
    // Remembered before anything is written, so the path counts as the file of changes even when
    // this save finds none.
    if (!flag)
        m_changesPath = path;
    // The path texts are compared without regard to case; two spellings of one file, such as a
    // relative and a full path, count as different files.
    const bool changesOnly = !flag || _wcsicmp(path, m_changesPath.c_str()) == 0;
    // A file for several devices names none of them: each keeps its own identity.
    const std::string deviceLine = std::string(kDeviceKey) + "=" + (flag ? kAnyDevice : DeviceNumber());
    std::vector<std::string> lines;
    if (!changesOnly) {
        // Starting from a copy of all lines keeps the order and the lines that are no fields; each
        // field then replaces its own line.
        lines = m_lines;
        for (const Field& field : m_fields)
            lines[field.line] = field.key == kDeviceKey ? deviceLine : field.key + "=" + Current(field);
        return WriteLines(path, lines) ? 1 : 0;
    }
    lines.push_back(deviceLine);
    for (const Field& field : m_fields) {
        const std::string value = Current(field);
        // Compared with the loaded value, so an edit that was typed back to the original is left
        // out.
        if (field.key != kDeviceKey && value != field.value)
            lines.push_back(field.key + "=" + value);
    }
    // The device line alone means no change. The caller gets the same 0 as for a failed write.
    if (lines.size() == 1)
        return 0;
    return WriteLines(path, lines) ? 1 : 0;
}

std::string CCfgFilePanel::DeviceNumber() const
{
    // Takes the number as loaded, not from the box; without a device field the result is empty.
    for (const Field& field : m_fields)
        if (field.key == kDeviceKey)
            return field.value;
    return std::string();
}
