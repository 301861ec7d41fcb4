#pragma once
#include <windows.h>
#include <map>
#include <string>
#include <vector>
#include "drawmanager.h"
#include "htmllink.h"
#include "htmlrecords.h"
#include "htmlstylesheet.h"
#include "htmltext.h"
#include "htmltokenizer.h"

// Lays out and draws a tip text written in a small HTML dialect (styles, alignment, rules, breaks,
// tabs, tables, images, resource strings, hyperlinks) in two passes over one device context: the
// measuring pass records sizes and lines, the drawing pass draws from those records. One drawer
// lives inside each tooltip window and is used on that window's thread only; a device context passed
// to either pass is used only during that call.
class CHtmlDrawer {
public:
    // Limits on what a tip text may ask for.
    enum {
        MaxRepeatCount = kHtmlMaxRepeatCount,
        MaxLength = kHtmlMaxLength,
        MaxTableCells = kHtmlMaxTableCells,
        MaxTableDepth = kHtmlMaxTableDepth,
        MaxTotalCells = kHtmlMaxTotalCells,
        MaxFaceName = kHtmlMaxFaceName,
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

    // One tick of the image-strip animations; true when a frame changed.
    BOOL OnAnimationTimer();
    CDrawManager& GetDrawManager() { return m_drawManager; }

    // The image shadow of bmp, icon and ilst tags with the s style letter.
    void SetImageShadow(int dx, int dy, int darkness, BOOL bGradient, int depthX, int depthY);

    // The style sheet, and the hyperlinks of the latest drawing.
    CHtmlStyleSheet& GetStyleSheet() { return m_sheet; }
    CHtmlLinks& GetLinks() { return m_links; }

    // What the last passes recorded.
    const std::vector<HtmlLineInfo>& GetLineInfos() const { return m_lines; }
    const std::vector<HtmlTableInfo>& GetTableInfos() const { return m_tables; }
    const std::vector<HtmlAnimation>& GetAnimations() const { return m_animations; }
    const std::wstring& GetPreparedText() const { return m_strText; }

private:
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
    CHtmlTokenizer m_tokens;
    CHtmlStyleSheet m_sheet;
    CHtmlLinks m_links;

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
    int m_nLink = -1;
    std::vector<HtmlAnimation> m_animations;
    int m_nAnimation = -1;

    // Layout.
    SIZE DrawHtml(const RECT& rect);
    SIZE DrawHtmlString(const std::wstring& block, RECT& rect);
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
};
