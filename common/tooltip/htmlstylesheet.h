#pragma once
#include <windows.h>
#include <map>
#include <string>
#include "htmlrecords.h"

// The tip's style sheet (rules by selector), its colour names and its readers of lengths and
// colours. Lengths in font units are measured on the device context of the drawer's pass under
// way, or on the screen's between passes.
class CHtmlStyleSheet {
public:
    CHtmlStyleSheet();

    // The pass's device context; null between passes.
    void SetMeasureDC(HDC hDC) { m_hDC = hDC; }

    void SetCssStyles(LPCWSTR text);
    void SetDefaultCssStyles();
    // Null when the selector has no rule; valid until the sheet changes.
    LPCWSTR GetCssStyle(LPCWSTR selector) const;
    void ApplyCssStyle(LPCWSTR selector, HtmlStyle& style);
    void ApplyStyleText(LPCWSTR text, HtmlStyle& style);
    void SetDefaultStyle(HtmlStyle& style) const;

    // Lengths with units and percentages; with bFontSize a bare 1 to 7 reads the HTML size table.
    int GetLength(LPCWSTR text, int nCurrent, BOOL bFontSize);
    COLORREF GetColor(LPCWSTR text, COLORREF crCurrent) const;
    COLORREF GetNamedColor(LPCWSTR name, COLORREF crFallback) const;
    void AddNamedColor(LPCWSTR name, COLORREF clr);

    // Single properties, for the tags' attributes too.
    static int GetFontWeight(const std::wstring& value);
    static void SetVerticalAlign(const std::wstring& value, HtmlStyle& style);
    static void SetHorzAlign(const std::wstring& value, HtmlStyle& style);
    void SetBorderWidth(const std::wstring& value, HtmlStyle& style);
    static void SetBorderStyle(const std::wstring& value, HtmlStyle& style);

private:
    void ApplyProperty(const std::wstring& name, const std::wstring& value, HtmlStyle& style);
    void SetTableOfColors();

    std::map<std::wstring, COLORREF> m_namedColors;
    std::map<std::wstring, std::wstring> m_css;
    HDC m_hDC = nullptr;
};
