#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "dialogtexts.h"
#include "rcdialogs.h"

// The dialog's size in pixels when its host gives it one (a fixed column, a page of a panel);
// 0 keeps the template's.
struct DialogHostSize {
    int cx;
    int cy;
};

// Lays a dialog template out in pixels as Windows does (dialog units of the template's font, measured
// in a memory DC) and finds the controls that cut what they show or lie outside the dialog.
class CDialogLayout {
public:
    CDialogLayout();
    ~CDialogLayout();
    CDialogLayout(const CDialogLayout&) = delete;
    CDialogLayout& operator=(const CDialogLayout&) = delete;

    typedef DialogHostSize HostSize;

    // One line per fault: "file:line DIALOG CONTROL: what".
    std::vector<std::string> Check(const RcDialog& dialog, const IDialogTextSource& texts, HostSize host = HostSize{0, 0});

    // The pixel width a text takes in the dialog's font (single line, '&' prefixes removed).
    int TextWidth(const RcDialog& dialog, const std::wstring& text);
    // Dialog units to pixels in the dialog's font.
    int ToPixelsX(const RcDialog& dialog, int units);
    int ToPixelsY(const RcDialog& dialog, int units);
    // The text a date or time picker shows for a wide date in a picture, or in its style's format of the
    // locale when the picture is empty.
    static std::wstring PickerText(const RcControl& control, const std::wstring& picture,
                                   LCID locale = LOCALE_USER_DEFAULT);

private:
    HFONT FontOf(const RcDialog& dialog);
    void BaseUnits(const RcDialog& dialog, int& x, int& y);

    HDC m_dc;
    HFONT m_font = nullptr;
    std::string m_fontKey;
    int m_baseX = 0;
    int m_baseY = 0;
};
