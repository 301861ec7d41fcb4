/*
 * Lays out and paints marked-up text in two passes over the same parser. PrepareOutput stores the
 * text and runs DrawHtml in measuring mode, which records each line's size; DrawPreparedOutput
 * runs it again and reads those records back by line number to place the text, so it must come
 * second. DrawHtml hands tables to DrawHtmlTable and the text between them to DrawHtmlString. The
 * current formatting lives in m_style, with a stack for nested tags; UpdateContext carries it into
 * the device context, and RestoreContext puts the context back after each pass. Both passes must
 * step the line and link counters alike, or records and output drift apart.
 */
#include "htmldrawer.h"
#include <cstddef>
#include <cwchar>
#include <cwctype>
#include "htmltext.h"

namespace {
const std::wstring::size_type npos = std::wstring::npos;
}  // namespace

CHtmlDrawer::CHtmlDrawer()
{
    m_bNewLine = TRUE;
    m_nMaxWidth = 0;
    SetImageShadow(4, 4, 50, TRUE, 7, 7);
    m_nTabSize = 32;
}

CHtmlDrawer::~CHtmlDrawer() = default;

// Darkness is limited to 0 to 100; offsets and depths are stored as given.
void CHtmlDrawer::SetImageShadow(int dx, int dy, int darkness, BOOL bGradient, int depthX, int depthY)
{
    m_shadow.dx = dx;
    m_shadow.dy = dy;
    m_shadow.nDarkness = darkness < 0 ? 0 : (darkness > 100 ? 100 : darkness);
    m_shadow.bGradient = bGradient;
    m_shadow.nDepthX = depthX;
    m_shadow.nDepthY = depthY;
    // The colour is what remains of the light, so more darkness means a lower value: 0 gives 255,
    // 50 gives 128 after rounding, 100 gives 0.
    const int grey = MulDiv(255, 100 - m_shadow.nDarkness, 100);
    m_shadow.clr = RGB(grey, grey, grey);
}

// The measuring pass. Whenever the text is empty, there is no DC or the layout comes out as 0 by
// 0, the stored text is cleared; DrawPreparedOutput then does nothing and the size returned is 0,
// 0.
void CHtmlDrawer::PrepareOutput(HDC hDC, LPCWSTR text, SIZE* pSize)
{
    SIZE size = {0, 0};
    m_hDC = hDC;
    m_sheet.SetMeasureDC(hDC);
    m_strText = text ? text : L"";
    // Justification left on the DC would be added to the text widths measured below.
    if (hDC)
        ::SetTextJustification(hDC, 0, 0);
    m_tokens.ReplaceSpecialChars(m_strText, m_bNewLine);
    if (!m_strText.empty() && hDC) {
        m_bMeasuring = TRUE;
        m_tables.clear();
        // An empty rectangle at the origin: pen positions in this pass are themselves the widths
        // and heights.
        RECT rect = {0, 0, 0, 0};
        size = DrawHtml(rect);
        if (size.cx == 0 && size.cy == 0) {
            m_strText.clear();
        } else {
            size.cx = AddBounded(size.cx, 1);
            size.cy = AddBounded(size.cy, 1);
        }
    } else {
        m_strText.clear();
    }
    // The DC belongs to the caller and is held only for the duration of the call.
    m_hDC = nullptr;
    m_sheet.SetMeasureDC(nullptr);
    if (pSize)
        *pSize = size;
}

// The painting pass. It relies on the text and line records left by the latest PrepareOutput and
// quietly returns when there is no text to draw.
void CHtmlDrawer::DrawPreparedOutput(HDC hDC, const RECT* pRect)
{
    if (m_strText.empty() || !hDC || !pRect)
        return;
    m_hDC = hDC;
    m_sheet.SetMeasureDC(hDC);
    m_bMeasuring = FALSE;
    DrawHtml(*pRect);
    m_hDC = nullptr;
    m_sheet.SetMeasureDC(nullptr);
}

// One full pass. Blocks and tables are stacked, so heights add up while the width is that of the
// widest part.
SIZE CHtmlDrawer::DrawHtml(const RECT& rect)
{
    SIZE result = {0, 0};
    // The areas are those of the latest drawing: every paint records them afresh, so a tip
    // repainted for its fades and animations does not pile up copies.
    m_links.Clear();
    // Painting needs the records of the measuring pass, so only measuring may empty them.
    if (m_bMeasuring) {
        m_lines.clear();
        m_animations.clear();
    }
    // The counters restart in both passes, so the same line or link gets the same number in each.
    m_nLine = 0;
    m_nTable = -1;
    m_nLink = -1;
    m_nAnimation = -1;
    m_nTableDepth = 0;
    m_stack.clear();
    m_sheet.SetDefaultStyle(m_style);
    m_sheet.ApplyCssStyle(L"body", m_style);

    SelectStyleFont();
    // Selected here and not through UpdateContext, so that the caller's font and colours are saved
    // for RestoreContext.
    m_hOldFont = m_hFont ? ::SelectObject(m_hDC, m_hFont) : nullptr;
    m_nOldBkMode = ::SetBkMode(m_hDC, m_style.nBkMode);
    m_crOldText = ::SetTextColor(m_hDC, m_style.crText);
    m_crOldBk = ::SetBkColor(m_hDC, m_style.crBkgnd);
    // From here on these mirror what the DC holds, which lets UpdateContext skip the GDI calls
    // that would change nothing.
    m_hDcFont = m_hFont;
    m_nDcBkMode = m_style.nBkMode;
    m_crDcText = m_style.crText;
    m_crDcBk = m_style.crBkgnd;
    ReadMetrics();

    RECT area = rect;
    size_t pos = 0;
    while (pos < m_strText.size()) {
        // Text, a table and more text make three steps: the block before the table, the table up
        // to its matching end, then the remainder.
        size_t table = CHtmlTokenizer::FindTag(m_strText, L"<table", pos);
        size_t blockEnd = table == npos ? m_strText.size() : table;
        if (blockEnd > pos) {
            SIZE block = DrawHtmlString(m_strText.substr(pos, blockEnd - pos), area);
            result.cx = block.cx > result.cx ? block.cx : result.cx;
            result.cy = AddBounded(result.cy, block.cy);
            if (!m_bMeasuring)
                area.top = AddBounded(area.top, block.cy);
        }
        if (table == npos)
            break;
        size_t end = CHtmlTokenizer::FindMatchingEnd(m_strText, L"<table", L"</table", table + 7);
        SIZE size = DrawHtmlTable(m_strText.substr(table, end - table), area);
        result.cx = size.cx > result.cx ? size.cx : result.cx;
        result.cy = AddBounded(result.cy, size.cy);
        if (!m_bMeasuring)
            area.top = AddBounded(area.top, size.cy);
        pos = end;
    }
    RestoreContext();
    return result;
}

// Finds or creates the font for m_style and stores it in m_hFont without touching the DC;
// selecting it is left to the caller.
void CHtmlDrawer::SelectStyleFont()
{
    // Zeroed because the raw fields become part of the cache key, so the fields left unset must
    // compare equal.
    LOGFONTW lf = {};
    lf.lfHeight = ClampLength(m_style.nSize);
    lf.lfWeight = m_style.nWeight < 0 ? 0 : (m_style.nWeight > 1000 ? 1000 : m_style.nWeight);
    lf.lfItalic = static_cast<BYTE>(m_style.bItalic ? 1 : 0);
    lf.lfUnderline = static_cast<BYTE>(m_style.bUnderline ? 1 : 0);
    lf.lfStrikeOut = static_cast<BYTE>(m_style.bStrikeout ? 1 : 0);
    lf.lfCharSet = DEFAULT_CHARSET;
    const std::wstring face = CutFaceName(m_style.strFace);
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    // The fields before the face name are 28 bytes, taken as 14 characters. The explicit length
    // matters, since many of them are zero and would end the string early. The face is then added
    // up to its terminator.
    std::wstring key(reinterpret_cast<const wchar_t*>(&lf), offsetof(LOGFONTW, lfFaceName) / sizeof(wchar_t));
    key += lf.lfFaceName;
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) {
        HFONT font = ::CreateFontIndirectW(&lf);
        // Metrics are left for later because they can only be read once the font is selected. A
        // font that failed to create is cached as null too, and UpdateContext then keeps the font
        // already in the DC.
        it = m_fonts.emplace(key, CachedFont{font, TEXTMETRICW(), false}).first;
    }
    m_hFont = it->second.hFont;
}

// Call it only with m_hFont selected into m_hDC, because GDI reports on the selected font. The
// first call for a font fills its cache entry and later ones copy it; a font outside the cache is
// measured directly.
void CHtmlDrawer::ReadMetrics()
{
    for (auto& entry : m_fonts) {
        if (entry.second.hFont != m_hFont)
            continue;
        if (!entry.second.bMetrics) {
            ::GetTextMetricsW(m_hDC, &entry.second.tm);
            entry.second.bMetrics = true;
        }
        m_tm = entry.second.tm;
        return;
    }
    ::GetTextMetricsW(m_hDC, &m_tm);
}

// Brings the DC in line with m_style and touches just what differs. Metrics are read again only
// after a change of font, as text placement depends on m_tm.
void CHtmlDrawer::UpdateContext()
{
    if (!m_hDC)
        return;
    SelectStyleFont();
    if (m_hFont && m_hFont != m_hDcFont) {
        HGDIOBJ old = ::SelectObject(m_hDC, m_hFont);
        // Covers a pass that began without a font of its own: the first one replaced is then the
        // caller's.
        if (!m_hOldFont)
            m_hOldFont = old;
        m_hDcFont = m_hFont;
        ReadMetrics();
    }
    if (m_style.nBkMode != m_nDcBkMode)
        ::SetBkMode(m_hDC, m_nDcBkMode = m_style.nBkMode);
    if (m_style.crText != m_crDcText)
        ::SetTextColor(m_hDC, m_crDcText = m_style.crText);
    if (m_style.crBkgnd != m_crDcBk)
        ::SetBkColor(m_hDC, m_crDcBk = m_style.crBkgnd);
}

// Ends a pass. The caller's font goes back in before the cached ones are deleted, since a font
// must not be deleted while selected. The cache thus lasts for one pass.
void CHtmlDrawer::RestoreContext()
{
    if (m_hOldFont)
        ::SelectObject(m_hDC, m_hOldFont);
    ::SetBkMode(m_hDC, m_nOldBkMode);
    ::SetTextColor(m_hDC, m_crOldText);
    ::SetBkColor(m_hDC, m_crOldBk);
    m_stack.clear();
    for (auto& entry : m_fonts)
        if (entry.second.hFont)
            ::DeleteObject(entry.second.hFont);
    m_fonts.clear();
    m_hFont = nullptr;
    m_hOldFont = nullptr;
    m_hDcFont = nullptr;
    // Values that no real style holds, so nothing is mistaken for being already set.
    m_nDcBkMode = -1;
    m_crDcText = m_crDcBk = CLR_INVALID;
}

// Call before the tag changes m_style: the snapshot is the style to return to, labelled with the
// tag that will close it.
void CHtmlDrawer::PushStyle(const std::wstring& registeredName)
{
    m_style.strName = registeredName;
    m_stack.push_back(m_style);
}

// A closing tag takes effect only if its own opening is on top of the stack. For bold, italic, end
// bold, end italic, the end of bold is ignored, the end of italic pops italic, and bold stays on.
void CHtmlDrawer::PopStyle(const std::wstring& registeredName)
{
    m_style.strName = registeredName;
    if (m_stack.empty() || m_stack.back().strName != registeredName)
        return;
    m_style = m_stack.back();
    m_stack.pop_back();
    UpdateContext();
}

// Mode 1 is upper case, 2 lower case, and 3 lower case with capitals at word starts.
std::wstring CHtmlDrawer::TransformText(const std::wstring& run) const
{
    std::wstring out(run);
    switch (m_style.nTextTransform) {
    case 1:
        for (auto& c : out)
            c = static_cast<wchar_t>(towupper(c));
        break;
    case 2:
    case 3:
        for (auto& c : out)
            c = static_cast<wchar_t>(towlower(c));
        // Mode 3 builds on the lowered text: "hELLO wORLD" becomes "Hello World". A word starts
        // after a space or at the run's first character, and just a to z are raised.
        if (m_style.nTextTransform == 3)
            for (size_t i = 0; i < out.size(); ++i)
                if (out[i] >= L'a' && out[i] <= L'z' && (i == 0 || out[i - 1] == L' '))
                    out[i] = static_cast<wchar_t>(out[i] - L'a' + L'A');
        break;
    }
    return out;
}

// A sign holds for the next known letter and then falls back to on: "-bi" sets normal weight but
// switches italic on. Unknown letters are skipped and leave the sign pending.
void CHtmlDrawer::ApplyFontStyleLetters(const std::wstring& letters, HtmlStyle& style) const
{
    static const struct {
        wchar_t letter;
        int HtmlStyle::*field;
    } flags[] = {{L'i', &HtmlStyle::bItalic},
                 {L'u', &HtmlStyle::bUnderline},
                 {L's', &HtmlStyle::bStrikeout},
                 {L'o', &HtmlStyle::bOverline}};
    bool on = true;
    for (wchar_t c : letters) {
        if (c == L'+' || c == L'-') {
            on = c == L'+';
        } else if (c == L'b') {
            style.nWeight = on ? 700 : 400;
            on = true;
        } else {
            for (const auto& f : flags)
                if (f.letter == c) {
                    style.*f.field = on ? 1 : 0;
                    on = true;
                }
        }
    }
}

// Changes m_style only. The caller pushes the old style first and calls UpdateContext afterwards;
// without that the DC would keep the former look.
void CHtmlDrawer::ApplyStyleTag(int nId, const std::wstring& tag, const std::wstring& attributes)
{
    std::wstring name, value;
    switch (nId) {
    case TagBold:
        // Bold doubles the weight and stops at 900: 400 becomes 800, and a second bold inside it
        // gives 900.
        m_style.nWeight *= 2;
        if (m_style.nWeight >= 899)
            m_style.nWeight = 900;
        break;
    case TagItalic:
        // Toggles, so italic inside italic is upright again; underline and strikeout work the same
        // way.
        m_style.bItalic = !m_style.bItalic;
        break;
    case TagUnderline:
        m_style.bUnderline = !m_style.bUnderline;
        break;
    case TagStrikeout:
        m_style.bStrikeout = !m_style.bStrikeout;
        break;
    case TagFont:
        // Attributes apply in the order written, so a later one wins over an earlier one of the
        // same name.
        for (size_t p = 0; (p = CHtmlTokenizer::GetNextAttribute(attributes, p, name, value)) != npos;) {
            if (name == L"face") {
                if (!value.empty())
                    m_style.strFace = CutFaceName(value);
            } else if (name == L"size") {
                m_style.nSize = ClampLength(m_sheet.GetLength(value.c_str(), m_style.nSize, TRUE));
            } else if (name == L"color") {
                m_style.crText = m_sheet.GetColor(value.c_str(), m_style.crText);
            } else if (name == L"style") {
                ApplyFontStyleLetters(value, m_style);
            } else if (name == L"weight") {
                m_style.nWeight = CHtmlStyleSheet::GetFontWeight(value);
            } else if (name == L"bkgnd") {
                if (value.empty() || value == L"transparent") {
                    m_style.nBkMode = TRANSPARENT;
                } else {
                    m_style.nBkMode = OPAQUE;
                    m_style.crBkgnd = m_sheet.GetColor(value.c_str(), m_style.crBkgnd);
                }
            }
            if (p >= attributes.size())
                break;
        }
        break;
    case TagLeft:
    case TagCenter:
    case TagRight:
    case TagJustify:
        // Needs the four tag numbers to be consecutive in this order: left 0, centre 1, right 2,
        // justify 3. InitNewLine tests for these values.
        m_style.nHorzAlign = nId - TagLeft;
        break;
    case TagBaseline:
        // The codes 0 top, 1 middle, 2 bottom and 3 baseline are the ones VertPosText and
        // VertPosImage switch on.
        m_style.nVertAlign = 3;
        break;
    case TagTop:
        m_style.nVertAlign = 0;
        break;
    case TagVCenter:
        m_style.nVertAlign = 1;
        break;
    case TagBottom:
        m_style.nVertAlign = 2;
        break;
    case TagSheetRule:
        m_sheet.ApplyCssStyle(tag.c_str(), m_style);
        break;
    case TagSpan:
        for (size_t p = 0; (p = CHtmlTokenizer::GetNextAttribute(attributes, p, name, value)) != npos;) {
            if (name == L"class")
                m_sheet.ApplyCssStyle((L"." + value).c_str(), m_style);
            if (p >= attributes.size())
                break;
        }
        break;
    case TagLink:
        StartHyperlink(attributes);
        break;
    }
}

// Opens line m_nLine. Measuring starts a blank record; drawing loads the measured one and derives
// the starting x from its width and alignment.
void CHtmlDrawer::InitNewLine(LinePen& pen)
{
    const int avail = m_rect.right - m_rect.left;
    if (m_bMeasuring) {
        m_workLine = HtmlLineInfo();
        m_workLine.nAlign = m_style.nHorzAlign;
    } else {
        HtmlLineInfo line;
        // A number past the records leaves the blank line, which starts at the left edge.
        if (m_nLine >= 0 && m_nLine < static_cast<int>(m_lines.size()))
            line = m_lines[m_nLine];
        m_workLine = line;
        // While measured, a percentage rule counted as one pixel; now that the real width is known
        // its share is added. With 200 available and a 50 percent rule, the line grows by 100.
        if (line.nRulePercent)
            m_workLine.nWidth += MulDiv(avail, line.nRulePercent, 100);
        // Only a line marked as softly broken is stretched. With 200 available, a width of 170 and
        // 5 spaces, GDI spreads 30 extra pixels at 6 per space.
        const bool justify = line.nAlign == 3 && line.bSoftBreak;
        ::SetTextJustification(m_hDC, justify ? avail - m_workLine.nWidth : 0, justify ? line.nSpaces : 0);
        switch (line.nAlign) {
        case 1:
            // With 200 available and a line of 120, text begins 40 in from the left.
            pen.x = m_rect.left + (avail - m_workLine.nWidth) / 2;
            break;
        case 2:
            pen.x = m_rect.left + avail - m_workLine.nWidth;
            break;
        default:
            pen.x = m_rect.left;
            break;
        }
    }
    // DrawTextRun needs this to tell how much of the line is done, and DrawHtmlString to see
    // whether the line holds anything.
    pen.startX = pen.x;
}

// Closes the current line and opens the next. Measuring completes the record and stores it;
// drawing just takes the height from it.
void CHtmlDrawer::NewLine(LinePen& pen, int nCount, int bSoftBreak)
{
    if (m_bMeasuring) {
        // A line with nothing on it still takes the height of the current font.
        if (m_workLine.nHeight == 0)
            m_workLine.nHeight = m_tm.tmHeight;
        const int width = pen.x - m_rect.left;
        if (width > m_nWidest)
            m_nWidest = width;
        m_workLine.nWidth = width;
        // Until now the height held the part above the baseline; the deepest descent completes it.
        // An ascent of 13 and a descent of 3 make a line of 16.
        m_workLine.nHeight += m_workLine.nDescent;
        m_workLine.bSoftBreak = bSoftBreak;
        if (m_nLine >= static_cast<int>(m_lines.size()))
            m_lines.resize(static_cast<size_t>(m_nLine) + 1);
        m_lines[m_nLine] = m_workLine;
    }
    ++m_nLine;
    // Counts of 0 and 1 both mean one line; a count of 3 moves down three heights but uses up one
    // record. The product is formed in 64 bits so that a large count cannot overflow int.
    const long long step = static_cast<long long>(nCount > 1 ? nCount : 1) * m_workLine.nHeight;
    pen.y = AddBounded(pen.y, step);
    pen.x = m_rect.left;
    InitNewLine(pen);
}

// Has two jobs. Measuring raises the line's largest ascent and descent and returns y unchanged;
// drawing returns the top of the text for the current vertical alignment.
int CHtmlDrawer::VertPosText(int y, int h)
{
    if (m_bMeasuring) {
        if (h - m_tm.tmAscent > m_workLine.nDescent)
            m_workLine.nDescent = h - m_tm.tmAscent;
        if (m_tm.tmAscent > m_workLine.nHeight)
            m_workLine.nHeight = m_tm.tmAscent;
        return y;
    }
    const int H = m_workLine.nHeight;
    switch (m_style.nVertAlign) {
    case 0:
        return y;
    case 1:
        return y + (H - m_tm.tmHeight) / 2;
    case 2:
        return y + H - m_tm.tmAscent;
    default:
        // Puts fonts of different sizes on one baseline. With a height of 20, a descent of 4 and
        // an ascent of 10, text starts at y + 6 and its baseline lies at y + 16.
        return y + H - m_tm.tmAscent - m_workLine.nDescent;
    }
}

// The counterpart for images. An image adds to the part above the baseline and has no descent, so
// by default it stands on the baseline of the text beside it.
int CHtmlDrawer::VertPosImage(int y, int h)
{
    if (m_bMeasuring) {
        if (h > m_workLine.nHeight)
            m_workLine.nHeight = h;
        return y;
    }
    const int H = m_workLine.nHeight;
    switch (m_style.nVertAlign) {
    case 0:
        return y;
    case 1:
        return y + (H - h) / 2;
    case 2:
        return y + H - h;
    default:
        return y + H - m_workLine.nDescent - h;
    }
}

// Marks m_style as a link until the closing tag pops it. Kind 1 comes from href and kind 2 from
// msg, which is also the kind without either; if both are given, the later one decides.
void CHtmlDrawer::StartHyperlink(const std::wstring& attributes)
{
    m_style.nLinkKind = 2;
    m_style.strLinkTarget.clear();
    std::wstring name, value;
    for (size_t p = 0; (p = CHtmlTokenizer::GetNextAttribute(attributes, p, name, value)) != npos;) {
        if (name == L"href") {
            m_style.nLinkKind = 1;
            if (!value.empty())
                m_style.strLinkTarget = value;
        } else if (name == L"msg") {
            m_style.nLinkKind = 2;
            if (!value.empty())
                m_style.strLinkTarget = value;
        }
        if (p >= attributes.size())
            break;
    }
    // Counted in both passes, so the number can be compared with the hovered link, and the hover
    // style is already part of the measured size.
    ++m_nLink;
    m_sheet.ApplyCssStyle(m_nLink == m_links.GetHoveredLink() ? L"a:hover" : L"a:link", m_style);
}

// Called once per text run, so a link made of several runs has several areas, tied together by the
// same nLink.
void CHtmlDrawer::AddLinkArea(int left, int top, int right, int bottom)
{
    HtmlLinkArea area;
    area.rect = {left, top, right, bottom};
    area.nKind = m_style.nLinkKind;
    area.nLink = m_nLink;
    area.strTarget = m_style.strLinkTarget;
    m_links.Add(std::move(area));
}

// Measures or paints one run in the current style and moves the pen past it. The style must
// already be in the DC, since the extent is that of the selected font.
void CHtmlDrawer::DrawTextRun(std::wstring run, LinePen& pen, BOOL bTransform)
{
    if (bTransform)
        run = TransformText(run);
    SIZE sz = {0, 0};
    ::GetTextExtentPoint32W(m_hDC, run.c_str(), static_cast<int>(run.size()), &sz);
    // Needed in the measuring pass as well, where the call records the line's height.
    const int ty = VertPosText(pen.y, sz.cy);
    if (m_bMeasuring) {
        // The alignment in force at the latest run decides for the whole line.
        m_workLine.nAlign = m_style.nHorzAlign;
        for (wchar_t c : run)
            if (c == L' ')
                ++m_workLine.nSpaces;
    } else if (sz.cx > 0) {
        // The measured width less what is already drawn. If it equals this run's width, the run is
        // the last on its line and its trailing spaces are dropped, so neither an underline nor a
        // link area reaches past the text. With a width of 100, a start of 20 and the pen at 80,
        // 40 is left.
        const int undrawn = m_workLine.nWidth - (pen.x - pen.startX);
        if (undrawn == sz.cx && run.back() == L' ') {
            while (!run.empty() && run.back() == L' ')
                run.pop_back();
            ::GetTextExtentPoint32W(m_hDC, run.c_str(), static_cast<int>(run.size()), &sz);
        }
        if (m_workLine.nAlign == 3 && m_workLine.bSoftBreak) {
            int spaces = 0;
            for (wchar_t c : run)
                if (c == L' ')
                    ++spaces;
            ::SetTextJustification(m_hDC, undrawn - sz.cx, spaces);
        }
        if (m_style.nLinkKind)
            AddLinkArea(pen.x, ty, pen.x + sz.cx, ty + sz.cy);
        ::TextOutW(m_hDC, pen.x, ty, run.c_str(), static_cast<int>(run.size()));
        // GDI fonts have no overline, so it is drawn as a line along the top of the text, thicker
        // from weight 700 up.
        if (m_style.bOverline) {
            HPEN hPen = ::CreatePen(PS_SOLID, m_style.nWeight >= 700 ? 2 : 1, m_style.crText);
            HGDIOBJ old = ::SelectObject(m_hDC, hPen);
            // Keeps the DC's current position, which is put back after the line.
            POINT prev;
            ::MoveToEx(m_hDC, pen.x, ty, &prev);
            ::LineTo(m_hDC, pen.x + sz.cx, ty);
            ::MoveToEx(m_hDC, prev.x, prev.y, nullptr);
            ::SelectObject(m_hDC, old);
            ::DeleteObject(hPen);
        }
    }
    pen.x = AddBounded(pen.x, sz.cx);
}

// The first character is dropped, so "=3" is read as 3; no attribute text means once.
int CHtmlDrawer::GetRepeatCount(const std::wstring& attributes)
{
    if (attributes.empty())
        return 1;
    return ClampCount(m_sheet.GetLength(attributes.substr(1).c_str(), 1, FALSE));
}

void CHtmlDrawer::DrawHorizontalRule(const std::wstring& attributes, LinePen& pen)
{
    // A copy, so that the sheet's hr rule does not affect the text that follows.
    HtmlStyle rule = m_style;
    rule.nBorderWidth = 1;
    m_sheet.ApplyCssStyle(L"hr", rule);
    int percent = 100;
    bool isPercent = true;
    int width = 0;
    int thickness = 1;
    COLORREF clr = rule.crText;
    std::wstring name, value;
    for (size_t p = 0; (p = CHtmlTokenizer::GetNextAttribute(attributes, p, name, value)) != npos;) {
        if (name == L"width") {
            if (!value.empty() && value.back() == L'%') {
                isPercent = true;
                percent = m_sheet.GetLength(value.c_str(), 100, FALSE);
                percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
            } else if (!value.empty()) {
                isPercent = false;
                width = ClampLength(m_sheet.GetLength(value.c_str(), 0, FALSE));
            }
        } else if (name == L"size") {
            thickness = ClampLength(m_sheet.GetLength(value.c_str(), 1, FALSE));
        } else if (name == L"color") {
            clr = m_sheet.GetColor(value.c_str(), clr);
        }
        if (p >= attributes.size())
            break;
    }
    if (m_bMeasuring) {
        if (isPercent) {
            // The final width is unknown while measuring, so the share is noted in the line's
            // record and the rule takes up one pixel for now.
            m_workLine.nRulePercent += percent;
            width = 1;
        }
        // Leaves 8 pixels around the rule: a thickness of 1 needs a line of 9, and the rule is
        // drawn at y + 4.
        if (thickness + 8 > m_workLine.nHeight)
            m_workLine.nHeight = thickness + 8;
        m_workLine.nAlign = m_style.nHorzAlign;
    } else {
        if (isPercent)
            width = MulDiv(m_rect.right - m_rect.left, percent, 100);
        const int mid = pen.y + m_workLine.nHeight / 2;
        m_drawManager.DrawLine(m_hDC, pen.x, mid, pen.x + width, mid, clr, CDrawManager::BorderSolid, thickness);
    }
    pen.x = AddBounded(pen.x, width);
}

// Lays out one block without tables and returns its size. Text, breaks, tabs, rules and images
// share one pen.
SIZE CHtmlDrawer::DrawHtmlString(const std::wstring& block, RECT& rect)
{
    const std::wstring text = L"<body>" + block + L"</body>";
    // Put back at the end, so a call made in the midst of another layout leaves that one's area
    // and width as they were.
    const RECT savedRect = m_rect;
    const int savedWidest = m_nWidest;
    m_rect = rect;
    m_nWidest = 0;
    LinePen pen = {rect.left, rect.top, rect.left};
    // Line numbers run on from block to block, so the block's own records start here.
    const int firstLine = m_nLine;
    InitNewLine(pen);

    std::wstring run, tag, attributes, registered;
    size_t pos = 0;
    while (pos < text.size()) {
        pos = CHtmlTokenizer::GetNextToken(text, pos, run, tag, attributes);
        // The run stands before the tag, so it is drawn in the style that held until then.
        if (!run.empty())
            DrawTextRun(run, pen, TRUE);
        if (tag.empty())
            continue;
        BOOL closing = FALSE;
        const int id = m_tokens.GetTagId(tag, registered, closing);
        // Unknown tags are passed over, while the text around them stays.
        if (id == 0)
            continue;
        // A registered name means a style tag with an opening and a closing; the others act once,
        // in the switch below.
        if (!registered.empty()) {
            if (closing) {
                PopStyle(registered);
            } else {
                // The order matters: save the style, change it, then bring the DC up to date
                // before the next run is measured.
                PushStyle(registered);
                ApplyStyleTag(id, tag, attributes);
                UpdateContext();
            }
            continue;
        }
        switch (id) {
        case TagHr:
            DrawHorizontalRule(attributes, pen);
            break;
        case TagBr:
            NewLine(pen, GetRepeatCount(attributes), 0);
            break;
        case TagTab: {
            int count = GetRepeatCount(attributes);
            if (count == 0)
                count = 1;
            const int offset = pen.x - rect.left;
            // Off a tab stop, the first tab goes only as far as the next stop. With a tab size of
            // 32, an offset of 40 moves to 64, while an offset of 64 moves a full tab to 96.
            if (offset % m_nTabSize != 0) {
                pen.x = rect.left + (offset / m_nTabSize + (offset > 0 ? 1 : 0)) * m_nTabSize;
                --count;
            }
            pen.x = AddBounded(pen.x, static_cast<long long>(count) * m_nTabSize);
            break;
        }
        case TagBmp:
            DrawBmpTag(attributes, pen);
            break;
        case TagIcon:
            DrawIconTag(attributes, pen);
            break;
        case TagImageList:
            DrawImageListTag(attributes, pen);
            break;
        case TagString:
            DrawStringTag(attributes, pen);
            break;
        }
    }
    // Closes a last line that has content. After a final break the pen has not moved, so no empty
    // line is added.
    if (pen.x != pen.startX)
        NewLine(pen, 0, 0);

    SIZE result = {0, pen.y - rect.top};
    int widest = m_nWidest;
    if (m_bMeasuring) {
        for (int i = firstLine; i < m_nLine && i < static_cast<int>(m_lines.size()); ++i) {
            const HtmlLineInfo& line = m_lines[i];
            int w = line.nWidth;
            // Percentage rules are resolved against the widest line so far, on top of their own
            // pixel: with 200 as the widest, a line holding only a 100 percent rule comes to 201
            // and becomes the new widest.
            if (line.nRulePercent)
                w += MulDiv(line.nRulePercent, widest, 100);
            if (w > widest)
                widest = w;
        }
    }
    result.cx = widest;
    m_rect = savedRect;
    m_nWidest = savedWidest;
    return result;
}
