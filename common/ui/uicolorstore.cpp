/*
 * Holds a numbered set of colours, fills it from an ini file over built-in defaults, and paints
 * window panes with it. LoadColors walks kColors, has ReadColor look up each key and stores the
 * result at the same index in m_clr. The Paint methods fetch colours through GetColor by 1-based
 * number, so the numbers written in them depend on the table's order. Until LoadColors has run,
 * GetColor returns 0, which is black. FillStyleList stands apart: it reads style names from
 * another ini file into a combo box and touches no colours.
 */
#include "uicolorstore.h"
#include <cwchar>
#include "paths.h"
#include "uidraw.h"
#include "uifonts.h"
#include "uiservices.h"
#include "uitheme.h"

namespace {
// One row of the table: the key looked up in the ini file and the colours used when that key is
// missing. The row's index plus 1 is its member number.
struct ColorEntry {
    LPCWSTR key;
    COLORREF defaults[2];  // style 1, style 2
};

// Inserting or moving a row shifts the numbers the Paint methods use: the third row,
// m_dwRGBDlgTopTag[0], is what PaintTopBar gets from GetColor(3). The brackets are part of the key
// text, and a key spelled differently here no longer finds its entry in the ini file. Too few rows
// would still compile and leave null keys at the end.
const ColorEntry kColors[CUiColorStore::kCount] = {
    {L"m_dwRGBTreeCtrlBK", {RGB(242, 245, 249), RGB(198, 225, 252)}},
    {L"m_dwRGBQEVDlg", {RGB(127, 127, 127), RGB(15, 76, 139)}},
    {L"m_dwRGBDlgTopTag[0]", {RGB(230, 230, 230), RGB(133, 181, 227)}},
    {L"m_dwRGBDlgTopTag[1]", {RGB(177, 177, 177), RGB(133, 181, 227)}},
    {L"m_dwRGBDlgTopTag[2]", {RGB(112, 112, 112), RGB(15, 76, 139)}},
    {L"m_dwRGBDlgTopTag[3]", {RGB(206, 206, 206), RGB(109, 169, 226)}},
    {L"m_dwRGBDlgPaneNav", {RGB(222, 227, 233), RGB(133, 181, 227)}},
    {L"m_dwRGBDlgPaneDev[0]", {RGB(180, 180, 180), RGB(180, 180, 180)}},
    {L"m_dwRGBDlgPaneDev[1]", {RGB(222, 227, 233), RGB(133, 181, 227)}},
    {L"m_dwRGBPaneChannelGroup", {RGB(222, 227, 233), RGB(133, 181, 227)}},
    {L"m_dwRGBDlgPaneMyMapInfo[0]", {RGB(222, 227, 233), RGB(133, 181, 227)}},
    {L"m_dwRGBDlgPaneMyMapInfo[1]", {RGB(255, 255, 255), RGB(133, 181, 227)}},
    {L"m_dwRGBDlgPaneMyMapInfo[2]", {RGB(186, 186, 186), RGB(133, 181, 227)}},
    {L"m_dwRGBDlgPaneCam[0]", {RGB(222, 227, 233), RGB(133, 181, 227)}},
    {L"m_dwRGBDlgPaneCam[1]", {RGB(168, 168, 168), RGB(168, 168, 168)}},
    {L"m_dwRGBDlgBottom[0]", {RGB(227, 227, 227), RGB(111, 177, 235)}},
    {L"m_dwRGBDlgBottom[1]", {RGB(177, 177, 177), RGB(111, 177, 235)}},
    {L"m_dwRGBDlgBottom[2]", {RGB(160, 156, 156), RGB(15, 76, 139)}},
    {L"m_dwRGBDlgPaneEvent", {RGB(242, 245, 249), RGB(212, 242, 241)}},
    {L"m_dwRGBDlgPaneView[0]", {RGB(242, 242, 242), RGB(109, 169, 226)}},
    {L"m_dwRGBDlgPaneView[1]", {RGB(220, 220, 220), RGB(218, 230, 246)}},
    {L"m_dwRGBDlgPaneView[2]", {RGB(254, 254, 254), RGB(206, 222, 237)}},
    {L"m_dwRGBDlgPaneView[3]", {RGB(166, 166, 166), RGB(166, 166, 166)}},
    {L"m_dwRGBPVFramWnd", {RGB(194, 194, 194), RGB(194, 194, 194)}},
    {L"m_dwRGBPVTitleWnd[0]", {RGB(228, 228, 228), RGB(254, 255, 252)}},
    {L"m_dwRGBPVTitleWnd[1]", {RGB(244, 244, 244), RGB(198, 225, 252)}},
    {L"m_dwRGBPVViewWnd[0]", {RGB(228, 228, 228), RGB(254, 255, 252)}},
    {L"m_dwRGBPVViewWnd[1]", {RGB(244, 244, 244), RGB(198, 225, 252)}},
    {L"m_dwRGBPaneTrackBackControl[0]", {RGB(235, 234, 234), RGB(133, 181, 227)}},
    {L"m_dwRGBPaneTrackBackControl[1]", {RGB(182, 182, 182), RGB(102, 165, 225)}},
    {L"m_dwRGBPaneTrackBackControlTitle[0]", {RGB(234, 232, 233), RGB(133, 181, 227)}},
    {L"m_dwRGBPaneTrackBackControlTitle[1]", {RGB(232, 230, 231), RGB(102, 165, 225)}},
    {L"m_dwRGBPaneTrackBackControlBottom[0]", {RGB(183, 183, 183), RGB(133, 181, 227)}},
    {L"m_dwRGBPaneTrackBackControlBottom[1]", {RGB(182, 182, 182), RGB(102, 165, 225)}},
    {L"m_dwRGBPaneTrackBackRadio", {RGB(205, 205, 205), RGB(112, 170, 225)}},
    {L"m_dwRGBPaneTrackBackSpeed", {RGB(201, 201, 201), RGB(112, 170, 225)}},
    {L"m_dwRGBPaneTrackBackPos", {RGB(197, 197, 197), RGB(112, 170, 225)}},
    {L"m_dwRGBPaneTrackBackProgress[0]", {RGB(128, 128, 255), RGB(128, 128, 255)}},
    {L"m_dwRGBPaneTrackBackProgress[1]", {RGB(235, 235, 235), RGB(235, 235, 235)}},
    {L"m_dwRGBResSearch[0]", {RGB(242, 242, 242), RGB(109, 169, 226)}},
    {L"m_dwRGBResSearch[1]", {RGB(220, 220, 220), RGB(218, 230, 246)}},
    {L"m_dwRGBResSearch[2]", {RGB(254, 254, 254), RGB(206, 222, 237)}},
    {L"m_dwRGBResSearch[3]", {RGB(166, 166, 166), RGB(166, 166, 166)}},
    {L"m_dwRGBRecSearch", {RGB(222, 227, 233), RGB(222, 227, 233)}},
    {L"m_dwRGBRecInfoBK", {RGB(255, 255, 255), RGB(255, 255, 255)}},
    {L"m_dwRGBPlaybackBK", {RGB(230, 230, 229), RGB(230, 230, 229)}},
    {L"m_dwRGBPlaybackSilderCtrl[0]", {RGB(230, 230, 229), RGB(230, 230, 229)}},
    {L"m_dwRGBPlaybackSilderCtrl[1]", {RGB(48, 48, 49), RGB(48, 48, 49)}},
    {L"m_dwRGBPlaybackSilderCtrl[2]", {RGB(24, 116, 205), RGB(248, 248, 248)}},
    {L"m_dwRGBTopTagText", {RGB(22, 111, 167), RGB(22, 111, 167)}},
};

RECT ClientOf(HWND hWnd)
{
    // A null window yields an empty rectangle, for which the gradient and line helpers draw
    // nothing.
    RECT rc = {};
    if (hWnd)
        ::GetClientRect(hWnd, &rc);
    return rc;
}

void LineAcross(HDC hdc, const RECT& rc, int y, COLORREF color)
{
    // The end pixel is not drawn, so the line covers rc.left to rc.right - 1 and stays within the
    // rectangle.
    DrawLine(hdc, POINT{rc.left, y}, POINT{rc.right, y}, color);
}

// Takes left and right from rc and the rows from top up to, but not including, bottom. A bottom at
// or above top draws nothing.
void GradientBand(HDC hdc, const RECT& rc, int top, int bottom, COLORREF a, COLORREF b)
{
    RECT band = {rc.left, top, rc.right, bottom};
    FillGradientV(hdc, band, a, b);
}
}  // namespace

CUiColorStore::CUiColorStore()
{
    for (COLORREF& c : m_clr)
        c = 0;
}

CUiColorStore::~CUiColorStore() {}

CUiColorStore& CUiColorStore::GetInstance()
{
    // Created on the first call, with its colours still 0; nothing here loads them, so LoadColors
    // has to run before the first paint.
    static CUiColorStore store;
    return store;
}

// A number out of range gives an empty string, not null, so the result can be used as text without
// a check.
LPCWSTR CUiColorStore::GetKey(int member) { return member >= 1 && member <= kCount ? kColors[member - 1].key : L""; }

COLORREF CUiColorStore::GetDefault(int style, int member)
{
    // Checked before the subtraction below, so that number 0 does not index in front of the table.
    if (member < 1 || member > kCount)
        return 0;
    return kColors[member - 1].defaults[style == 2 ? 1 : 0];
}

COLORREF CUiColorStore::GetColor(int member) const { return member >= 1 && member <= kCount ? m_clr[member - 1] : 0; }

void CUiColorStore::LoadColors() { LoadColors(CUiTheme::GetInstance()); }

void CUiColorStore::LoadColors(const CUiTheme& theme)
{
    // The name is appended directly, so the skin folder has to end with a separator. If the file
    // is missing, the lookups return their defaults and the built-in colours stay in use.
    CString file = theme.GetSkinFolder() + L"color_config.ini";
    int style = theme.GetStyle();
    // The index is 0-based for m_clr and kColors, but GetDefault expects the member number, hence
    // i + 1.
    for (int i = 0; i < kCount; ++i)
        m_clr[i] = ReadColor(file, kColors[i].key, GetDefault(style, i + 1));
}

COLORREF CUiColorStore::ReadColor(LPCWSTR iniPath, LPCWSTR key, COLORREF defaultColor)
{
    wchar_t defaultText[48];
    // The default is turned into the ini file's own format so that both sources pass through the
    // one parser below. RGB(242, 245, 249) becomes "242,245,249" and is parsed back to the same
    // colour.
    _snwprintf(defaultText, 48, L"%d,%d,%d", GetRValue(defaultColor), GetGValue(defaultColor), GetBValue(defaultColor));
    defaultText[47] = 0;
    wchar_t value[260] = {};
    ::GetPrivateProfileStringW(L"COLOR", key, defaultText, value, 259, iniPath);
    value[259] = 0;
    int parts[3] = {0, 0, 0};
    const wchar_t* p = value;
    // wcstol stops at the first character that is not part of a number, and the next part starts
    // after the next comma. Without a further comma p becomes null and the loop ends, leaving the
    // remaining parts 0: "255,128" gives 255, 128, 0.
    for (int i = 0; i < 3 && p; ++i) {
        parts[i] = static_cast<int>(wcstol(p, nullptr, 10));
        p = wcschr(p, L',');
        if (p)
            ++p;
    }
    // The mask wraps values instead of limiting them: 300 becomes 44 and -1 becomes 255.
    return RGB(parts[0] & 0xFF, parts[1] & 0xFF, parts[2] & 0xFF);
}

void CUiColorStore::FillStyleList(HWND hCombo) { FillStyleList(hCombo, GetProgramFolder()); }

// Appends to the combo box without clearing it, so calling this twice on the same box lists the
// styles twice.
void CUiColorStore::FillStyleList(HWND hCombo, LPCWSTR programFolder)
{
    if (!hCombo || !programFolder)
        return;
    // Here too the folder must end with a separator.
    CString file = CString(programFolder) + L"UIStyle.ini";
    // Without the file or the entry the count is 1, so one item is still added.
    int count = static_cast<int>(::GetPrivateProfileIntW(L"CONFIG", L"UI_COUNT", 1, file));
    wchar_t key[32];
    // The language index is 0-based and the keys start at 1: index 0 reads NAME1.
    _snwprintf(key, 32, L"NAME%d", CUiServices::Get().GetLanguageIndex() + 1);
    key[31] = 0;
    for (int n = 1; n <= count; ++n) {
        wchar_t section[32];
        _snwprintf(section, 32, L"STYLE%d", n);
        section[31] = 0;
        // A style without a name in this language is still added, as an empty item. In an unsorted
        // box that started empty, style n is therefore item n - 1.
        wchar_t name[260] = {};
        ::GetPrivateProfileStringW(section, key, L"", name, 259, file);
        name[258] = 0;
        ::SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
}

void CUiColorStore::PaintMainBack(HDC hdc, const RECT& rect) const { FillRectColor(hdc, rect, GetColor(2)); }

void CUiColorStore::PaintTopBar(HDC hdc, HWND hWnd) const
{
    RECT rc = ClientOf(hWnd);
    FillGradientV(hdc, rc, GetColor(3), GetColor(4));
    // Drawn after the gradient, which would otherwise cover it; bottom - 1 is the last row inside
    // the client area.
    LineAcross(hdc, rc, rc.bottom - 1, GetColor(5));
    LineAcross(hdc, rc, rc.bottom, GetColor(6));
}

void CUiColorStore::PaintNavPane(HDC hdc, HWND hWnd) const { FillClientRect(hdc, hWnd, GetColor(7)); }

void CUiColorStore::PaintDevicePane(HDC hdc, HWND hWnd) const
{
    FillClientRect(hdc, hWnd, GetColor(9));
    // The frame comes second because the fill covers the whole client area, edges included.
    FrameClientRect(hWnd, hdc, GetColor(8));
}

void CUiColorStore::PaintChannelGroupPane(HDC hdc, HWND hWnd) const { FillClientRect(hdc, hWnd, GetColor(10)); }

void CUiColorStore::PaintMyMapInfoPane(HDC hdc, const RECT& rect) const
{
    LineAcross(hdc, rect, rect.top, GetColor(11));
    // Starts one row below the line just drawn and ends with row top + 31, making 31 rows. The
    // rest of the rectangle is left as it was.
    GradientBand(hdc, rect, rect.top + 1, rect.top + 32, GetColor(12), GetColor(13));
}

void CUiColorStore::PaintCameraPane(HDC hdc, const RECT& rect) const
{
    FillRectColor(hdc, rect, GetColor(14));
    LineAcross(hdc, rect, 21, GetColor(15));
}

void CUiColorStore::PaintBottomBar(HDC hdc, const RECT& rect) const
{
    FillGradientV(hdc, rect, GetColor(16), GetColor(17));
    // Replaces the first row of the gradient, so it has to follow it.
    LineAcross(hdc, rect, rect.top, GetColor(18));
}

void CUiColorStore::PaintEventPane(HDC hdc, HWND hWnd) const { FillClientRect(hdc, hWnd, GetColor(19)); }

void CUiColorStore::PaintViewPane(HDC hdc, const RECT& rect, LPCWSTR title, BOOL noTitle) const
{
    // Without a title bar, or in full screen, this plain fill is the whole picture.
    FillRectColor(hdc, rect, GetColor(20));
    if (noTitle || CUiServices::Get().IsFullScreen())
        return;
    GradientBand(hdc, rect, rect.top, rect.top + 25, GetColor(21), GetColor(22));
    // A null or empty title leaves out the text only; the band and the line below it are still
    // drawn.
    if (title && title[0]) {
        HGDIOBJ oldFont = ::SelectObject(hdc, CUiFonts::GetNormalFont());
        // The font and background mode are put back afterwards, since the DC belongs to the
        // caller.
        int oldMode = ::SetBkMode(hdc, TRANSPARENT);
        RECT band = {rect.left, rect.top, rect.right, rect.top + 25};
        ::DrawTextW(hdc, title, -1, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::SetBkMode(hdc, oldMode);
        ::SelectObject(hdc, oldFont);
    }
    // Row top + 24 is the last of the 25 band rows, so the line is drawn after the gradient and
    // the text.
    LineAcross(hdc, rect, rect.top + 24, GetColor(23));
}

void CUiColorStore::PaintVideoFrame(HDC hdc, HWND hWnd) const { FillClientRect(hdc, hWnd, GetVideoFrameColor()); }

void CUiColorStore::PaintVideoTitle(HDC hdc, HWND hWnd, BOOL active) const
{
    // Members 25 and 26 pair up for active and inactive just as 27 and 28 do in GetVideoViewColor.
    FillClientRect(hdc, hWnd, GetColor(active ? 25 : 26));
}

void CUiColorStore::PaintTrackBackBar(HDC hdc, const RECT& rect, BOOL expanded) const
{
    // Expanded, the bar uses the two m_dwRGBPaneTrackBackControlBottom colours; otherwise it is
    // filled flat with m_dwRGBPaneTrackBackControlTitle[0].
    if (expanded)
        FillGradientV(hdc, rect, GetColor(33), GetColor(34));
    else
        FillRectColor(hdc, rect, GetColor(31));
}

void CUiColorStore::PaintRecordSearchBack(HDC hdc, HWND hWnd) const { FillClientRect(hdc, hWnd, GetColor(44)); }

void CUiColorStore::PaintResourceSearchPane(HDC hdc, const RECT& rect) const
{
    FillRectColor(hdc, rect, GetColor(40));
    GradientBand(hdc, rect, rect.top, rect.top + 25, GetColor(41), GetColor(42));
    // The band ends at row top + 24, so this line lies directly below it, unlike the one in
    // PaintViewPane, which takes the band's last row.
    LineAcross(hdc, rect, rect.top + 25, GetColor(43));
    LineAcross(hdc, rect, rect.top, GetColor(43));
    // Runs one pixel inside the left edge, down to row bottom - 1.
    DrawLine(hdc, POINT{rect.left + 1, rect.top}, POINT{rect.left + 1, rect.bottom}, GetColor(43));
}

void CUiColorStore::PaintPlaybackBack(HDC hdc, HWND hWnd) const { FillClientRect(hdc, hWnd, GetColor(46)); }

void CUiColorStore::PaintRecordInfo(HDC hdc, HWND hWnd) const { FillClientRect(hdc, hWnd, GetColor(45)); }

void CUiColorStore::PaintRecordInfoFramed(HDC hdc, HWND hWnd) const
{
    FillClientRect(hdc, hWnd, GetColor(45));
    // The same fill as PaintRecordInfo, but the frame colour is fixed: neither the style nor the
    // ini file changes it.
    FrameClientRect(hWnd, hdc, RGB(210, 210, 210));
}
