#include "dialoglayout.h"
#include <algorithm>
#include <sstream>

namespace {
// Room a control keeps around its text, in pixels: a push button's edge and focus frame on each side,
// a check box's or radio button's box and the gap after it, a group box's frame before and after its
// caption, a date picker's edge and inner margin besides its button.
const int kButtonInset = 3;
const int kBoxGap = 4;
const int kGroupInset = 8;
const int kPickerMargin = 8;
const LCID kChineseLocale = MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), SORT_DEFAULT);

std::string Narrow(const std::wstring& w)
{
    if (w.empty())
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

// The text as drawn: "&&" is one '&', a single '&' marks the next letter and takes no room.
std::wstring WithoutPrefixes(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) {
            if (text[i + 1] == L'&')
                out += L'&';
            ++i;
            if (text[i] != L'&')
                out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

bool IsCheckOrRadio(const RcControl& c)
{
    for (const char* s : {"BS_CHECKBOX", "BS_AUTOCHECKBOX", "BS_RADIOBUTTON", "BS_AUTORADIOBUTTON", "BS_3STATE",
                          "BS_AUTO3STATE"}) {
        if (c.Has(s))
            return !c.Has("BS_PUSHLIKE");
    }
    return false;
}

bool IsTextStatic(const RcControl& c)
{
    for (const char* s : {"SS_ICON", "SS_BITMAP", "SS_BLACKRECT", "SS_GRAYRECT", "SS_WHITERECT", "SS_BLACKFRAME",
                          "SS_GRAYFRAME", "SS_WHITEFRAME", "SS_ETCHEDFRAME", "SS_ETCHEDHORZ", "SS_ETCHEDVERT",
                          "SS_OWNERDRAW", "SS_ENHMETAFILE"}) {
        if (c.Has(s))
            return false;
    }
    return true;
}

std::string Where(const RcDialog& d, const RcControl* c)
{
    std::ostringstream s;
    s << d.file << ":" << (c ? c->line : d.line) << " " << d.name;
    if (c)
        s << " " << c->idName;
    return s.str();
}
}  // namespace

CDialogLayout::CDialogLayout() : m_dc(CreateCompatibleDC(nullptr)) {}

CDialogLayout::~CDialogLayout()
{
    if (m_font)
        DeleteObject(m_font);
    DeleteDC(m_dc);
}

HFONT CDialogLayout::FontOf(const RcDialog& dialog)
{
    const std::string key = dialog.fontFace + "/" + std::to_string(dialog.fontSize);
    if (m_font && key == m_fontKey)
        return m_font;
    if (m_font)
        DeleteObject(m_font);
    // As the dialog manager makes a DS_SETFONT template's font: points at the screen's resolution.
    HDC screen = GetDC(nullptr);
    const int height = -MulDiv(dialog.fontSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    const std::wstring face = CDialogTexts::FromUtf8(dialog.fontFace);
    m_font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    m_fontKey = key;
    SelectObject(m_dc, m_font);
    // The dialog base units of the font, as the dialog manager takes them: the average width of the
    // Latin letters, rounded, and the text metric's height.
    SIZE size = {};
    const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32W(m_dc, letters, 52, &size);
    TEXTMETRICW metric = {};
    GetTextMetricsW(m_dc, &metric);
    m_baseX = (size.cx / 26 + 1) / 2;
    m_baseY = metric.tmHeight;
    return m_font;
}

void CDialogLayout::BaseUnits(const RcDialog& dialog, int& x, int& y)
{
    FontOf(dialog);
    x = m_baseX;
    y = m_baseY;
}

int CDialogLayout::ToPixelsX(const RcDialog& dialog, int units)
{
    int x = 0, y = 0;
    BaseUnits(dialog, x, y);
    return MulDiv(units, x, 4);
}

int CDialogLayout::ToPixelsY(const RcDialog& dialog, int units)
{
    int x = 0, y = 0;
    BaseUnits(dialog, x, y);
    return MulDiv(units, y, 8);
}

int CDialogLayout::TextWidth(const RcDialog& dialog, const std::wstring& text)
{
    SelectObject(m_dc, FontOf(dialog));
    int widest = 0;
    std::wstringstream lines(WithoutPrefixes(text));
    std::wstring line;
    while (std::getline(lines, line)) {
        SIZE size = {};
        GetTextExtentPoint32W(m_dc, line.c_str(), static_cast<int>(line.size()), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    return widest;
}

std::wstring CDialogLayout::PickerText(const RcControl& control, const std::wstring& picture, LCID locale)
{
    // A wide moment: two-digit month, day and hour; the longest month and weekday names.
    SYSTEMTIME when = {};
    when.wYear = 2026;
    when.wMonth = 9;
    when.wDay = 30;
    when.wDayOfWeek = 3;
    when.wHour = 23;
    when.wMinute = 58;
    when.wSecond = 58;
    wchar_t text[128] = {};
    if (picture.empty()) {
        if (control.Has("DTS_TIMEFORMAT"))
            GetTimeFormatW(locale, 0, &when, nullptr, text, 128);
        else
            GetDateFormatW(locale, control.Has("DTS_LONGDATEFORMAT") ? DATE_LONGDATE : DATE_SHORTDATE,
                           &when, nullptr, text, 128);
        return text;
    }
    // A picker shows "yyy" as the whole year.
    std::wstring p = picture;
    for (size_t at = p.find(L"yyy"); at != std::wstring::npos; at = p.find(L"yyy", at + 4)) {
        if (at + 3 >= p.size() || p[at + 3] != L'y')
            p.insert(at, L"y");
        else
            at += 1;
    }
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &when, p.c_str(), text, 128);
    wchar_t both[128] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, 0, &when, text, both, 128);
    return both;
}

std::vector<std::string> CDialogLayout::Check(const RcDialog& d, const IDialogTextSource& texts, HostSize host)
{
    std::vector<std::string> faults;
    FontOf(d);
    const int dialogCx = host.cx > 0 ? host.cx : ToPixelsX(d, d.cx);
    const int dialogCy = host.cy > 0 ? host.cy : ToPixelsY(d, d.cy);
    const int lineHeight = ToPixelsY(d, 8);
    for (const RcControl& c : d.controls) {
        if (texts.PlacedByCode(d, c) || !texts.Shown(d, c))
            continue;
        const int x = ToPixelsX(d, c.x);
        const int y = ToPixelsY(d, c.y);
        const int cx = ToPixelsX(d, c.cx);
        // a combo box's height in the template is its drop-down's
        const int cy = c.className == "combobox" ? ToPixelsY(d, 12) : ToPixelsY(d, c.cy);
        if (c.cx > 0 && c.cy > 0 && (x < 0 || y < 0 || x + cx > dialogCx || y + cy > dialogCy)) {
            std::ostringstream s;
            s << Where(d, &c) << ": lies at " << x << "," << y << " " << cx << "x" << cy << " px, outside the "
              << dialogCx << "x" << dialogCy << " px dialog";
            faults.push_back(s.str());
        }

        int room = cx;
        std::vector<std::wstring> shown;
        if (c.className == "datetime") {
            // The code's pictures, else the style's format in this machine's locale and in the
            // Chinese client's.
            for (const std::wstring& p : texts.FormatsOf(d, c))
                shown.push_back(PickerText(c, p));
            if (shown.empty()) {
                for (LCID locale : {LOCALE_USER_DEFAULT, kChineseLocale})
                    shown.push_back(PickerText(c, std::wstring(), locale));
            }
            room = cx - GetSystemMetrics(SM_CXVSCROLL) - kPickerMargin;
        } else if (c.className == "button" || c.className == "static") {
            shown = texts.TextsOf(d, c);
            if (c.className == "static" && !IsTextStatic(c))
                shown.clear();
            else if (c.Has("BS_GROUPBOX"))
                room = cx - 2 * kGroupInset;
            else if (IsCheckOrRadio(c))
                room = cx - GetSystemMetrics(SM_CXMENUCHECK) - kBoxGap;
            else if (c.className == "button")
                room = cx - 2 * kButtonInset;
        }
        for (const std::wstring& text : shown) {
            if (text.empty())
                continue;
            int needed = TextWidth(d, text);
            bool fits = needed <= room;
            // A static of several lines wraps its text at words: every line must fit, and all lines
            // must fit the height.
            const bool wraps = c.className == "static" && cy >= 2 * lineHeight && !c.Has("SS_LEFTNOWORDWRAP") &&
                               !c.Has("SS_CENTERIMAGE") && !c.Has("SS_SIMPLE");
            if (wraps) {
                RECT r = {0, 0, room, 0};
                SelectObject(m_dc, FontOf(d));
                const std::wstring drawn = WithoutPrefixes(text);
                DrawTextW(m_dc, drawn.c_str(), static_cast<int>(drawn.size()), &r,
                          DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
                fits = r.right <= room && r.bottom <= cy;
                needed = r.right;
            }
            if (!fits) {
                std::ostringstream s;
                s << Where(d, &c) << ": \"" << Narrow(text) << "\" takes " << needed << " px"
                  << (wraps ? " (wrapped)" : "") << ", the control has " << room << " px for it";
                faults.push_back(s.str());
            }
        }
    }
    return faults;
}
