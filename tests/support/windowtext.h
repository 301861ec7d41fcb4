#pragma once
#include <windows.h>
#include <string>

// The whole text of a window, however long: its length is asked first, so nothing is cut where a
// path or a long caption makes the text longer than a test expected.
inline std::wstring WindowText(HWND window)
{
    if (!window)
        return std::wstring();
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, &text[0], static_cast<int>(text.size()))));
    return text;
}

// The whole text of a dialog's item.
inline std::wstring ItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

// The same in the program's ANSI code page, for tests of the ANSI side.
inline std::string WindowTextA(HWND window)
{
    if (!window)
        return std::string();
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(window, &text[0], static_cast<int>(text.size()))));
    return text;
}
inline std::string ItemTextA(HWND dialog, int id) { return WindowTextA(GetDlgItem(dialog, id)); }
