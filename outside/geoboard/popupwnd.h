#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "popuphtml.h"

// The window a click on a vehicle, marker or track marker opens beside it: the item's popup in
// the host's few marks. One per map; it closes on a click, on Esc and with the map.
class CPopupWnd {
public:
    static const wchar_t kClassName[];

    CPopupWnd();
    ~CPopupWnd();
    CPopupWnd(const CPopupWnd&) = delete;
    CPopupWnd& operator=(const CPopupWnd&) = delete;

    // Opens (or moves and refills) the popup with its top left corner near `screen`, with the lines
    // CPopupHtml::Lines makes.
    void Show(HWND owner, POINT screen, const std::wstring& html, const std::wstring& title, bool titleFirst);
    void Close();
    HWND GetHwnd() const { return m_hWnd; }

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Layout(HDC dc, SIZE& size);
    void Paint(HDC dc);

    HWND m_hWnd;
    std::vector<CPopupLine> m_lines;
};
