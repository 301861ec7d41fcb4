// The text of a list view's cell, read in the list's own process.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <string>

inline std::wstring ListCellText(HWND list, int row, int column)
{
    wchar_t text[256] = {};
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 255;
    ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}
