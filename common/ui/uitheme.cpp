/*
 * Loads one UI style from ini files and paints with its colours. The constructor does the loading
 * in order: the style number picks a section of UIStyle.ini, that section names the skin folder,
 * and the folder's color_config.ini gives the three colours. Painting only reads the stored
 * values, so editing the files does not change an existing instance.
 */
#include "uitheme.h"
#include <cmath>
#include "paths.h"
#include "textconv.h"
#include "uidraw.h"

namespace {
const int kValueChars = 259;

int ComponentFromText(const CString& piece)
{
    double value = WideToDouble(piece);
    // Casting a double outside the long long range is undefined, so infinities, NaN and huge
    // values become 0 first; 9.0e18 lies just below the limit of about 9.22e18.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18)
        return 0;
    long long whole = static_cast<long long>(value);  // truncates toward zero
    // Values wrap rather than clamp: 300 gives 44 and -1 gives 255.
    return static_cast<int>(whole & 0xFF);
}
}  // namespace

CUiTheme::CUiTheme(LPCWSTR programFolder)
{
    CString folder(programFolder);
    CString styleFile = folder + L"UIStyle.ini";
    m_nStyle = static_cast<int>(::GetPrivateProfileIntW(L"CONFIG", L"UI_STYLE", 0, styleFile));

    wchar_t section[32];
    _snwprintf(section, 32, L"STYLE%d", m_nStyle);
    // _snwprintf writes no terminator when the text fills the buffer.
    section[31] = 0;
    wchar_t name[kValueChars] = {};
    ::GetPrivateProfileStringW(section, L"FOLDER", L"Default", name, kValueChars, styleFile);

    m_strSkinFolder = folder + L"Theme\\" + name + L"\\";
    m_strLogoFolder = folder + L"Theme\\Logo\\";

    // Style 2 changes only the fallback colours; values present in the file win for every style.
    bool blue = m_nStyle == 2;
    CString colorFile = m_strSkinFolder + L"color_config.ini";
    m_clrTitle[0] = ReadColor(colorFile, L"m_dwRGBWndPopoTitle[0]", blue ? RGB(133, 181, 227) : RGB(180, 180, 180));
    m_clrTitle[1] = ReadColor(colorFile, L"m_dwRGBWndPopoTitle[1]", RGB(255, 255, 255));
    m_clrBase = ReadColor(colorFile, L"m_dwRGBDlgPopupBase", blue ? RGB(15, 76, 139) : RGB(127, 127, 127));
}

CUiTheme::~CUiTheme() {}

CUiTheme& CUiTheme::GetInstance()
{
    // Never destroyed before the last window: it lives to the end of the process.
    static CUiTheme* theme = new CUiTheme(GetProgramFolder());
    return *theme;
}

COLORREF CUiTheme::ReadColor(LPCWSTR iniPath, LPCWSTR key, COLORREF defaultColor)
{
    // The default is passed as text so that it goes through the same parsing as a stored value:
    // RGB(15, 76, 139) becomes "15,76,139".
    wchar_t defaultText[48];
    _snwprintf(defaultText, 48, L"%d,%d,%d", GetRValue(defaultColor), GetGValue(defaultColor), GetBValue(defaultColor));
    defaultText[47] = 0;
    wchar_t value[kValueChars] = {};
    ::GetPrivateProfileStringW(L"COLOR", key, defaultText, value, kValueChars, iniPath);

    CString text(value);
    int parts[3] = {0, 0, 0};
    int start = 0;
    for (int i = 0; i < 3 && start >= 0; ++i) {
        int comma = text.Find(L',', start);
        CString piece = comma < 0 ? text.Mid(start) : text.Mid(start, comma - start);
        parts[i] = ComponentFromText(piece);
        // A start of -1 ends the loop after the last piece, so "10,20" gives 10, 20 and leaves the
        // third part at 0.
        start = comma < 0 ? -1 : comma + 1;
    }
    return RGB(parts[0], parts[1], parts[2]);
}

void CUiTheme::PaintTitleBand(HDC hdc, const RECT& rect, int bottomFlag) const
{
    if (bottomFlag == 1)
        FillGradientV(hdc, rect, m_clrTitle[1], m_clrTitle[0]);
    else
        FillGradientV(hdc, rect, m_clrTitle[0], m_clrTitle[1]);
}

void CUiTheme::FillDialogBase(HDC hdc, const RECT& rect) const { FillRectColor(hdc, rect, m_clrBase); }

CString GetSkinPath() { return CUiTheme::GetInstance().GetSkinFolder(); }
