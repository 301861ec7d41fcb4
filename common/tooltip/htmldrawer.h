#pragma once
#include <windows.h>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "drawmanager.h"
#include "htmlrecords.h"

// Lays out and draws a tip text written in a small HTML dialect (styles, alignment, rules, breaks,
// tabs, tables, images, resource strings, hyperlinks) in two passes over one device context: the
// measuring pass records sizes and lines, the drawing pass draws from those records. One drawer
// lives inside each tooltip window and is used on that window's thread only; a device context passed
// to either pass is used only during that call.
class CHtmlDrawer {
public:
    // Opens a hyperlink target; returns the shell's result (above 32 when opened).
    using UrlLauncher = std::function<INT_PTR(LPCWSTR target, int nShowCmd)>;

    // Limits on what a tip text may ask for.
    enum {
        MaxRepeatCount = 100,     // br and t counts
        MaxLength = 4096,         // widths, heights, paddings, rule widths in pixels
        MaxTableCells = 256,      // rows and columns of one table
        MaxTableDepth = 8,        // tables nested deeper are skipped
        MaxTotalCells = 1 << 20,  // grid positions of all the tables of one text
        MaxFaceName = LF_FACESIZE - 1,
    };

    CHtmlDrawer();
    virtual ~CHtmlDrawer();
    CHtmlDrawer(const CHtmlDrawer&) = delete;
    CHtmlDrawer& operator=(const CHtmlDrawer&) = delete;

    // Measuring pass: the output's size, each side 1 larger than the content; (0, 0) for a text that
    // draws nothing.
    void PrepareOutput(HDC hDC, LPCWSTR text, SIZE* pSize);
    // Drawing pass of the prepared text into the rectangle; nothing when the prepared text is empty.
    void DrawPreparedOutput(HDC hDC, const RECT* pRect);

    // Where hover changes are reported (wParam = the hovered link number, -2 for none); a null
    // window clears the message and lParam.
    void SetCallbackRepaint(HWND hWnd, UINT nMessage, LPARAM lParam);
    // Where a click on a msg link goes (wParam = the target text, valid during the call).
    void SetCallbackHyperlink(HWND hWnd, UINT nMessage, LPARAM lParam);

    // Point in the drawing's coordinates. True when the hand cursor was set.
    BOOL OnSetCursor(POINT pt);
    void OnLButtonDown(POINT pt);
    // One tick of the image-strip animations; true when a frame changed.
    BOOL OnAnimationTimer();
    // Opens http, https and mailto targets only; anything else is refused with 0.
    INT_PTR GotoURL(LPCWSTR target, int nShowCmd);
    // Replaces how allowed targets are opened (the shell and the browser's command by default); an
    // empty function restores the default.
    void SetUrlLauncher(UrlLauncher launcher);
    // The browser's command line for a target: the registry's command up to its "%1" placeholder,
    // then the target in quotes. False (and no line) when it would not fit in 520 characters.
    static bool BuildBrowserCommand(const std::wstring& command, LPCWSTR target, std::wstring& line);
    // Replaces the hand cursor (the old one destroyed); null loads the system's hand.
    void SetHyperlinkCursor(HCURSOR hCursor);

    CDrawManager& GetDrawManager() { return m_drawManager; }

    // The image shadow of bmp, icon and ilst tags with the s style letter.
    void SetImageShadow(int dx, int dy, int darkness, BOOL bGradient, int depthX, int depthY);

    // Style sheet.
    void SetCssStyles(LPCWSTR text);
    void SetDefaultCssStyles();
    // Null when the selector has no rule; valid until the sheet changes.
    LPCWSTR GetCssStyle(LPCWSTR selector) const;
    void ApplyCssStyle(LPCWSTR selector, HtmlStyle& style);
    void ApplyStyleText(LPCWSTR text, HtmlStyle& style);
    // Lengths with units and percentages; with bFontSize a bare 1 to 7 reads the HTML size table.
    int GetLength(LPCWSTR text, int nCurrent, BOOL bFontSize);
    COLORREF GetColor(LPCWSTR text, COLORREF crCurrent) const;
    COLORREF GetNamedColor(LPCWSTR name, COLORREF crFallback) const;
    void AddNamedColor(LPCWSTR name, COLORREF clr);
    void SetDefaultStyle(HtmlStyle& style) const;

    // The dialect's tokenizer: from pos, the text run before the next tag (a doubled "<" gives one
    // literal "<"), the tag's name and its attribute text; returns where the next token starts.
    static size_t GetNextToken(const std::wstring& text, size_t pos, std::wstring& run, std::wstring& tag,
                               std::wstring& attributes);
    // The next attribute of an attribute text from pos; returns where the one after starts, or npos
    // when there is none.
    static size_t GetNextAttribute(const std::wstring& text, size_t pos, std::wstring& name, std::wstring& value);

    // What the last passes recorded.
    const std::vector<HtmlLineInfo>& GetLineInfos() const { return m_lines; }
    const std::vector<HtmlTableInfo>& GetTableInfos() const { return m_tables; }
    const std::vector<HtmlLinkArea>& GetLinkAreas() const { return m_links; }
    const std::vector<HtmlAnimation>& GetAnimations() const { return m_animations; }
    int GetHoveredLink() const { return m_nHoverLink; }
    const std::wstring& GetPreparedText() const { return m_strText; }

private:
    struct TagInfo {
        int nId;
        std::wstring strName;
    };
    struct ImageShadow {
        int dx = 4;
        int dy = 4;
        int nDarkness = 50;
        BOOL bGradient = TRUE;
        int nDepthX = 7;
        int nDepthY = 7;
        COLORREF clr = RGB(128, 128, 128);
    };
    // The pen of the block being laid out; startX is where the current line began.
    struct LinePen {
        int x;
        int y;
        int startX;
    };

    CDrawManager m_drawManager;

    // Tables built at construction.
    std::map<std::wstring, TagInfo> m_tags;
    std::vector<std::pair<std::wstring, std::wstring>> m_entities;
    std::map<std::wstring, COLORREF> m_namedColors;
    std::map<std::wstring, std::wstring> m_css;

    // Pass state.
    BOOL m_bMeasuring = TRUE;
    HDC m_hDC = nullptr;
    HtmlStyle m_style;
    std::vector<HtmlStyle> m_stack;
    RECT m_rect = {0, 0, 0, 0};
    int m_nLine = 0;
    std::vector<HtmlLineInfo> m_lines;
    HtmlLineInfo m_workLine;
    HFONT m_hFont = nullptr;
    HGDIOBJ m_hOldFont = nullptr;
    // The fonts of the pass under way by their description, with their metrics on the pass's DC: a
    // style that comes back (every cell of a table) takes the font made the first time. Freed when
    // the pass ends.
    struct CachedFont {
        HFONT hFont;
        TEXTMETRICW tm;
        bool bMetrics;
    };
    std::map<std::wstring, CachedFont> m_fonts;
    // What the pass has set on its DC, so that a style change that changes nothing costs no call.
    HFONT m_hDcFont = nullptr;
    int m_nDcBkMode = -1;
    COLORREF m_crDcText = CLR_INVALID;
    COLORREF m_crDcBk = CLR_INVALID;
    int m_nOldBkMode = 0;
    COLORREF m_crOldText = 0;
    COLORREF m_crOldBk = 0;
    TEXTMETRICW m_tm = {};
    std::wstring m_strText;
    int m_nTabSize = 32;
    BOOL m_bNewLine = TRUE;
    int m_nMaxWidth = 0;
    int m_nTableDepth = 0;
    int m_nWidest = 0;
    ImageShadow m_shadow;

    // Tables.
    std::vector<HtmlTableInfo> m_tables;
    int m_nTable = -1;

    // Hyperlinks and animations.
    std::vector<HtmlLinkArea> m_links;
    int m_nLink = -1;
    int m_nHoverLink = -2;
    std::vector<HtmlAnimation> m_animations;
    int m_nAnimation = -1;
    HCURSOR m_hLinkCursor = nullptr;
    HWND m_hRepaintWnd = nullptr;
    UINT m_nRepaintMsg = 0;
    LPARAM m_lRepaintParam = 0;
    HWND m_hLinkWnd = nullptr;
    UINT m_nLinkMsg = 0;
    LPARAM m_lLinkParam = 0;
    UrlLauncher m_launcher;

    // Style sheet properties.
    void ApplyProperty(const std::wstring& name, const std::wstring& value, HtmlStyle& style);
    static int GetFontWeight(const std::wstring& value);
    static void SetVerticalAlign(const std::wstring& value, HtmlStyle& style);
    static void SetHorzAlign(const std::wstring& value, HtmlStyle& style);
    void SetBorderWidth(const std::wstring& value, HtmlStyle& style);
    static void SetBorderStyle(const std::wstring& value, HtmlStyle& style);

    // Construction.
    void AddTag(LPCWSTR name, int nId, LPCWSTR registeredName);
    void AddEntity(LPCWSTR name, LPCWSTR replacement);
    void SetTableOfTags();
    void SetTableOfEntities();
    void SetTableOfColors();

    // Layout.
    void ReplaceSpecialChars();
    SIZE DrawHtml(const RECT& rect);
    SIZE DrawHtmlString(const std::wstring& block, RECT& rect);
    int GetTagId(std::wstring& tag, std::wstring& registeredName, BOOL& bClosing) const;
    void ApplyStyleTag(int nId, const std::wstring& tag, const std::wstring& attributes);
    void ApplyFontStyleLetters(const std::wstring& letters, HtmlStyle& style) const;
    void PushStyle(const std::wstring& registeredName);
    void PopStyle(const std::wstring& registeredName);
    void SelectStyleFont();
    void ReadMetrics();
    void UpdateContext();
    void RestoreContext();
    void InitNewLine(LinePen& pen);
    void NewLine(LinePen& pen, int nCount, int bSoftBreak);
    int VertPosText(int y, int h);
    int VertPosImage(int y, int h);
    void AddLinkArea(int left, int top, int right, int bottom);
    std::wstring TransformText(const std::wstring& run) const;
    void DrawTextRun(std::wstring run, LinePen& pen, BOOL bTransform);
    void DrawHorizontalRule(const std::wstring& attributes, LinePen& pen);
    int GetRepeatCount(const std::wstring& attributes);

    // Tables.
    SIZE DrawHtmlTable(const std::wstring& table, const RECT& rect);
    void GetTableSize(const std::wstring& table, int& nCols, int& nRows);
    void DrawTableRow(const std::wstring& row, const RECT& inner, HtmlTableInfo& info, int nRow);
    SIZE DrawTableCell(const std::wstring& cell, const RECT& rect, HtmlCellInfo& cellInfo);
    void GetTableAttributes(const std::wstring& attributes, BOOL bTableTag, BOOL bCellTag, int& nColSpan,
                            int& nRowSpan);
    static size_t FindTag(const std::wstring& text, LPCWSTR tag, size_t from);
    // Where the element that began before from ends: a table at its matching "</table", anything
    // else at its first close tag outside nested tables; the text's end when none follows.
    static size_t FindMatchingEnd(const std::wstring& text, LPCWSTR open, LPCWSTR close, size_t from);
    void DrawTableBackgroundImage(const RECT& rect);

    // Images, strings and links.
    void GetImageAttributes(const std::wstring& attributes, HtmlImageAttr& attr);
    DWORD GetStyleFlags(const std::wstring& letters) const;
    HBITMAP LoadBitmapFrom(const HtmlImageAttr& attr, BOOL& bOwned) const;
    HICON LoadIconFrom(const HtmlImageAttr& attr, int cx, int cy, BOOL& bOwned) const;
    void DrawBmpTag(const std::wstring& attributes, LinePen& pen);
    void DrawIconTag(const std::wstring& attributes, LinePen& pen);
    void DrawImageListTag(const std::wstring& attributes, LinePen& pen);
    void DrawStringTag(const std::wstring& attributes, LinePen& pen);
    void StartHyperlink(const std::wstring& attributes);
    DWORD GetActiveImageStyle(const HtmlImageAttr& attr) const;
    static BOOL IsShadowed(const HtmlImageAttr& attr);
    // The box of a picture of w by h at the pen (the shadow offset added when it has one), the line's
    // height (by the picture or by its box) and, when drawing, its hyperlink area; returns its top.
    int PlaceImage(BOOL bShadowed, int w, int h, BOOL bLineByBox, const LinePen& pen, SIZE& box);
    const HtmlLinkArea* HitTest(POINT pt) const;
    void SendRepaint(int nLink);
    static INT_PTR OpenWithShell(LPCWSTR target, int nShowCmd);
};
