// The tip's style sheet, length reader and colour reader.
#include <cwchar>
#include <cwctype>
#include "htmlstylesheet.h"
#include "drawmanager.h"
#include "htmltext.h"

namespace {
// Turns CSS-like text into HtmlStyle fields and keeps the rules and colour names needed for that.
// The constructor fills the colour map and loads the built-in sheet; SetCssStyles cuts a sheet
// into rules keyed by lower-case selector. ApplyCssStyle looks a rule up, ApplyStyleText splits it
// into name and value pairs, and ApplyProperty writes each pair with the help of GetLength,
// GetColor and the small setters. Declarations act on the style as it stands, so their order
// matters: a percentage scales the current value. Unknown property names are ignored.
const wchar_t kDefaultSheet[] =
    L"body {font-size: 10pt; color:black; font-family:Verdana}\r\n"
    L"p {font-size: 10pt; color:black; font-family:Verdana; font-weight:bold}\r\n"
    L"h1 {font-size: 14pt; color:black; font-family:Verdana; font-weight:bold}\r\n"
    L"h2 {font-size: 13pt; color:#ff9900; font-family:Verdana; font-weight:bold}\r\n"
    L"h3 {font-size: 12pt; color:#ff9900; font-family:Arial; font-weight:bold}\r\n"
    L"h4 {font-size: 10pt; color:black; font-family:Verdana; font-weight:bold}\r\n"
    L"h5 {font-size: 9pt; color:#ff9900; font-family:Verdana; font-weight:bold}\r\n"
    L"h6 {font-size: 65%; color:#626262; font-family:Verdana; font-weight:normal}\r\n"
    L"pre {font-size: 9pt; font-family:\"Courier\"; background-color:#fbedbb}\r\n"
    L"code {color:#990000; font-family:Arial}\r\n"
    L"a:link {text-decoration:none; color:blue}\r\n"
    L"a:hover {text-decoration:underline; color:blue}\r\n"
    L"sub {font-size:65%; vertical-align:bottom}\r\n"
    L"sup {font-size:65%; vertical-align:top}\r\n"
    L"big {font-size:125%}\r\n"
    L"small {font-size:75%}\r\n"
    L".cpp-comment {color:green; font-style:italic}\r\n";

// Pixel heights for the HTML font sizes 1 to 7; GetLength takes entry size - 1, so size 3 gives
// 12.
const int kHtmlFontSizes[] = {8, 10, 12, 14, 18, 24, 36};

struct NamedColour {
    const wchar_t* name;
    DWORD rgb;  // 0xRRGGBB as CSS writes it
};

const NamedColour kNamedColours[] = {
    {L"aqua", 0x00FFFF},
    {L"black", 0x000000},
    {L"blue", 0x0000FF},
    {L"brown", 0xA52A2A},
    {L"cyan", 0x00FFFF},
    {L"gold", 0xFFD700},
    {L"gray", 0x808080},
    {L"green", 0x008000},
    {L"magenta", 0xFF00FF},
    {L"maroon", 0x800000},
    {L"navy", 0x000080},
    {L"olive", 0x808000},
    {L"orange", 0xFFA500},
    {L"pink", 0xFFC0CB},
    {L"purple", 0x800080},
    {L"red", 0xFF0000},
    {L"silver", 0xC0C0C0},
    {L"snow", 0xFFFAFA},
    {L"violet", 0xEE82EE},
    {L"white", 0xFFFFFF},
    {L"yellow", 0xFFFF00},
    {L"aliceblue", 0xF0F8FF},
    {L"antiquewhite", 0xFAEBD7},
    {L"aquamarine", 0x7FFFD4},
    {L"azure", 0xF0FFFF},
    {L"beige", 0xF5F5DC},
    {L"bisque", 0xFFE4C4},
    {L"blanchedalmond", 0xFFEBCD},
    {L"blueviolet", 0x8A2BE2},
    {L"burlywood", 0xDEB887},
    {L"cadetblue", 0x5F9EA0},
    {L"chartreuse", 0x7FFF00},
    {L"chocolate", 0xD2691E},
    {L"coral", 0xFF7F50},
    {L"cornflowerblue", 0x6495ED},
    {L"cornsilk", 0xFFF8DC},
    {L"crimson", 0xDC143C},
    {L"darkblue", 0x00008B},
    {L"darkcyan", 0x008B8B},
    {L"darkgoldenrod", 0xB8860B},
    {L"darkgray", 0xA9A9A9},
    {L"darkgreen", 0x006400},
    {L"darkkhaki", 0xBDB76B},
    {L"darkmagenta", 0x8B008B},
    {L"darkolivegreen", 0x556B2F},
    {L"darkorange", 0xFF8C00},
    {L"darkorchid", 0x9932CC},
    {L"darkred", 0x8B0000},
    {L"darksalmon", 0xE9967A},
    {L"darkseagreen", 0x8FBC8F},
    {L"darkslateblue", 0x483D8B},
    {L"darkslategray", 0x2F4F4F},
    {L"darkturquoise", 0x00CED1},
    {L"darkviolet", 0x9400D3},
    {L"deeppink", 0xFF1493},
    {L"deepskyblue", 0x00BFFF},
    {L"dimgray", 0x696969},
    {L"dodgerblue", 0x1E90FF},
    {L"firebrick", 0xB22222},
    {L"floralwhite", 0xFFFAF0},
    {L"forestgreen", 0x228B22},
    {L"fuchsia", 0xFF00FF},
    {L"gainsboro", 0xDCDCDC},
    {L"ghostwhite", 0xF8F8FF},
    {L"goldenrod", 0xDAA520},
    {L"greenyellow", 0xADFF2F},
    {L"honeydew", 0xF0FFF0},
    {L"hotpink", 0xFF69B4},
    {L"indianred", 0xCD5C5C},
    {L"indigo", 0x4B0082},
    {L"ivory", 0xFFFFF0},
    {L"khaki", 0xF0E68C},
    {L"lavender", 0xE6E6FA},
    {L"lavenderblush", 0xFFF0F5},
    {L"lawngreen", 0x7CFC00},
    {L"lemonchiffon", 0xFFFACD},
    {L"lightblue", 0xADD8E6},
    {L"lightcoral", 0xF08080},
    {L"lightcyan", 0xE0FFFF},
    {L"lightgoldenrodyellow", 0xFAFAD2},
    {L"lightgreen", 0x90EE90},
    {L"lightgrey", 0xD3D3D3},
    {L"lightpink", 0xFFB6C1},
    {L"lightsalmon", 0xFFA07A},
    {L"lightseagreen", 0x20B2AA},
    {L"lightskyblue", 0x87CEFA},
    {L"lightslategray", 0x778899},
    {L"lightsteelblue", 0xB0C4DE},
    {L"lightyellow", 0xFFFFE0},
    {L"lime", 0x00FF00},
    {L"limegreen", 0x32CD32},
    {L"linen", 0xFAF0E6},
    {L"mediumaquamarine", 0x66CDAA},
    {L"mediumblue", 0x0000CD},
    {L"mediumorchid", 0xBA55D3},
    {L"mediumpurple", 0x9370DB},
    {L"mediumseagreen", 0x3CB371},
    {L"mediumslateblue", 0x7B68EE},
    {L"mediumspringgreen", 0x00FA9A},
    {L"mediumturquoise", 0x48D1CC},
    {L"mediumvioletred", 0xC71585},
    {L"midnightblue", 0x191970},
    {L"mintcream", 0xF5FFFA},
    {L"mistyrose", 0xFFE4E1},
    {L"moccasin", 0xFFE4B5},
    {L"navajowhite", 0xFFDEAD},
    {L"oldlace", 0xFDF5E6},
    {L"olivedrab", 0x6B8E23},
    {L"orangered", 0xFF4500},
    {L"orchid", 0xDA70D6},
    {L"palegoldenrod", 0xEEE8AA},
    {L"palegreen", 0x98FB98},
    {L"paleturquoise", 0xAFEEEE},
    {L"palevioletred", 0xDB7093},
    {L"papayawhip", 0xFFEFD5},
    {L"peachpuff", 0xFFDAB9},
    {L"peru", 0xCD853F},
    {L"plum", 0xDDA0DD},
    {L"powderblue", 0xB0E0E6},
    {L"rosybrown", 0xBC8F8F},
    {L"royalblue", 0x4169E1},
    {L"saddlebrown", 0x8B4513},
    {L"salmon", 0xFA8072},
    {L"sandybrown", 0xF4A460},
    {L"seagreen", 0x2E8B57},
    {L"seashell", 0xFFF5EE},
    {L"sienna", 0xA0522D},
    {L"skyblue", 0x87CEEB},
    {L"slateblue", 0x6A5ACD},
    {L"slategray", 0x708090},
    {L"springgreen", 0x00FF7F},
    {L"steelblue", 0x4682B4},
    {L"tan", 0xD2B48C},
    {L"teal", 0x008080},
    {L"thistle", 0xD8BFD8},
    {L"tomato", 0xFF6347},
    {L"turquoise", 0x40E0D0},
    {L"wheat", 0xF5DEB3},
    {L"whitesmoke", 0xF5F5F5},
    {L"yellowgreen", 0x9ACD32},
};

struct SystemColour {
    const wchar_t* name;
    int index;
};

// These are GetSysColor indexes, not colours. SetTableOfColors reads the colours when it runs, so
// a later change of the system colours shows only after another call.
const SystemColour kSystemColours[] = {
    {L"activeborder", COLOR_ACTIVEBORDER},
    {L"activecaption", COLOR_ACTIVECAPTION},
    {L"appworkspace", COLOR_APPWORKSPACE},
    {L"background", COLOR_BACKGROUND},
    {L"buttonface", COLOR_BTNFACE},
    {L"buttonhighlight", COLOR_BTNHIGHLIGHT},
    {L"buttonshadow", COLOR_BTNSHADOW},
    {L"buttontext", COLOR_BTNTEXT},
    {L"captiontext", COLOR_CAPTIONTEXT},
    {L"graytext", COLOR_GRAYTEXT},
    {L"highlight", COLOR_HIGHLIGHT},
    {L"highlighttext", COLOR_HIGHLIGHTTEXT},
    {L"inactiveborder", COLOR_INACTIVEBORDER},
    {L"inactivecaption", COLOR_INACTIVECAPTION},
    {L"infobackground", COLOR_INFOBK},
    {L"infotext", COLOR_INFOTEXT},
    {L"menu", COLOR_MENU},
    {L"menutext", COLOR_MENUTEXT},
    {L"scrollbar", COLOR_SCROLLBAR},
    {L"threeddarkshadow", COLOR_3DDKSHADOW},
    {L"threedface", COLOR_3DFACE},
    {L"threedhighlight", COLOR_3DHIGHLIGHT},
    {L"threedlightshadow", COLOR_3DLIGHT},
    {L"threedshadow", COLOR_3DSHADOW},
    {L"window", COLOR_WINDOW},
    {L"windowframe", COLOR_WINDOWFRAME},
    {L"windowtext", COLOR_WINDOWTEXT},
    {L"inactivecaptiontext", COLOR_INACTIVECAPTIONTEXT},
};

// Tells where a selector or property name begins. The dot is included so that .cpp-comment is
// stored with it; spaces, line ends, semicolons and braces are stepped over.
bool IsWordStart(wchar_t c) { return iswalnum(c) || c == L'.'; }

std::wstring Lowered(const std::wstring& text)
{
    std::wstring out(text);
    for (auto& c : out)
        c = static_cast<wchar_t>(towlower(c));
    return out;
}

void TrimRight(std::wstring& text)
{
    while (!text.empty() && iswspace(text.back()))
        text.pop_back();
}

// Caps to a range symmetrical about zero, so negating a result cannot overflow.
int Saturate(long long v)
{
    if (v > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    if (v < -0x7FFFFFFF)
        return -0x7FFFFFFF;
    return static_cast<int>(v);
}
}  // namespace

CHtmlStyleSheet::CHtmlStyleSheet()
{
    SetTableOfColors();
    SetDefaultCssStyles();
}

// Every field returns to its initialiser in HtmlStyle, such as 16 pixels, weight 400 and baseline
// alignment; the tag name is emptied as well.
void CHtmlStyleSheet::SetDefaultStyle(HtmlStyle& style) const { style = HtmlStyle(); }

// Rebuilds the map from the two tables alone, so colours added separately through AddNamedColor
// are lost and need adding again.
void CHtmlStyleSheet::SetTableOfColors()
{
    m_namedColors.clear();
    // The table has red in the high byte, COLORREF has it in the low one: gold, 0xFFD700, is
    // stored as 0x00D7FF.
    for (const auto& c : kNamedColours)
        AddNamedColor(c.name, RGB((c.rgb >> 16) & 0xFF, (c.rgb >> 8) & 0xFF, c.rgb & 0xFF));
    for (const auto& c : kSystemColours)
        AddNamedColor(c.name, ::GetSysColor(c.index));
}

void CHtmlStyleSheet::AddNamedColor(LPCWSTR name, COLORREF clr)
{
    if (name)
        m_namedColors[name] = clr;
}

COLORREF CHtmlStyleSheet::GetNamedColor(LPCWSTR name, COLORREF crFallback) const
{
    if (!name)
        return crFallback;
    auto it = m_namedColors.find(name);
    return it == m_namedColors.end() ? crFallback : it->second;
}

void CHtmlStyleSheet::SetDefaultCssStyles() { SetCssStyles(nullptr); }

// Replaces all rules, using the built-in sheet when text is null. Each turn of the loop finds a
// selector, then the braces behind it, and stores the text between them.
void CHtmlStyleSheet::SetCssStyles(LPCWSTR text)
{
    m_css.clear();
    const std::wstring sheet(text ? text : kDefaultSheet);
    size_t pos = 0;
    while (pos < sheet.size()) {
        while (pos < sheet.size() && !IsWordStart(sheet[pos]))
            ++pos;
        if (pos >= sheet.size())
            break;
        // The selector ends at a space or brace, not at a colon, so a:link and a:hover stay whole
        // keys.
        size_t end = sheet.find_first_of(L" {", pos);
        if (end == std::wstring::npos || end == pos) {
            pos = end == std::wstring::npos ? sheet.size() : end + 1;
            continue;
        }
        std::wstring selector = sheet.substr(pos, end - pos);
        size_t open = sheet.find(L'{', end);
        size_t close = open == std::wstring::npos ? std::wstring::npos : sheet.find(L'}', open + 1);
        // A rule without both braces, or with nothing between them, is not stored, so h1 {} leaves
        // an earlier h1 rule in force.
        if (open == std::wstring::npos || close == std::wstring::npos || close == open + 1) {
            pos = end;
            // Move on past what was looked at so a broken rule cannot stop the walk.
            if (open != std::wstring::npos)
                pos = close == std::wstring::npos ? sheet.size() : close + 1;
            continue;
        }
        // A repeated selector replaces the earlier body as a whole; the two are not merged.
        m_css[Lowered(selector)] = sheet.substr(open + 1, close - open - 1);
        pos = close + 1;
    }
}

// Null when there is no such rule. The pointer leads into the stored rule, so it is good only
// until SetCssStyles changes the rules.
LPCWSTR CHtmlStyleSheet::GetCssStyle(LPCWSTR selector) const
{
    if (!selector)
        return nullptr;
    auto it = m_css.find(Lowered(selector));
    return it == m_css.end() ? nullptr : it->second.c_str();
}

void CHtmlStyleSheet::ApplyCssStyle(LPCWSTR selector, HtmlStyle& style)
{
    LPCWSTR body = GetCssStyle(selector);
    if (body)
        ApplyStyleText(body, style);
}

// Walks the declarations and hands each to ApplyProperty in order, so a later one works on the
// result of an earlier one. The text font-size:65%; vertical-align:top leads to two calls, one
// with font-size and 65%, one with vertical-align and top.
void CHtmlStyleSheet::ApplyStyleText(LPCWSTR text, HtmlStyle& style)
{
    if (!text)
        return;
    // Lowering once lets names and keywords be compared with ==. Face names are lowered too, which
    // GDI's font matching does not mind.
    const std::wstring body = Lowered(text);
    size_t pos = 0;
    while (pos < body.size()) {
        while (pos < body.size() && !IsWordStart(body[pos]))
            ++pos;
        if (pos >= body.size())
            break;
        size_t end = body.find_first_of(L" :", pos);
        if (end == std::wstring::npos)
            end = body.size();
        const std::wstring name = body.substr(pos, end - pos);
        pos = end;
        while (pos < body.size() && body[pos] == L' ')
            ++pos;
        std::wstring value;
        // A name with no colon goes on with an empty value, which ApplyProperty takes as a reset
        // for keyword properties: font-style alone means normal.
        if (pos < body.size() && body[pos] == L':') {
            ++pos;
            while (pos < body.size() && body[pos] == L' ')
                ++pos;
            if (pos < body.size() && body[pos] == L'"') {
                // Inside quotes a semicolon belongs to the value, and the quotes themselves are
                // dropped. Without a closing quote the value runs to the end and pos lands one
                // past the size, which is why the loops test with < and not !=.
                size_t close = body.find(L'"', pos + 1);
                if (close == std::wstring::npos)
                    close = body.size();
                value = body.substr(pos + 1, close - pos - 1);
                pos = close + 1;
            } else {
                // An unquoted value runs to the semicolon, keeping inner spaces and commas for
                // properties that take several words.
                size_t close = body.find(L';', pos);
                if (close == std::wstring::npos)
                    close = body.size();
                value = body.substr(pos, close - pos);
                pos = close;
            }
        }
        // Trailing blanks or line ends would make the exact keyword comparisons fail.
        TrimRight(value);
        ApplyProperty(name, value, style);
    }
}

// Expects name and value already lowered and trimmed. An empty value sets keyword properties to
// their defaults but leaves lengths and colours as they are, because GetLength and GetColor return
// the current value for it.
void CHtmlStyleSheet::ApplyProperty(const std::wstring& name, const std::wstring& value, HtmlStyle& style)
{
    const wchar_t* v = value.c_str();
    if (name == L"font-size") {
        // TRUE turns on the table for sizes 1 to 7. A percentage works on the current size, so
        // 125% of 16 gives 20.
        style.nSize = ClampLength(GetLength(v, style.nSize, TRUE));
    } else if (name == L"font-family") {
        if (!value.empty())
            style.strFace = CutFaceName(value);
    } else if (name == L"font-style") {
        if (value.empty() || value == L"normal")
            style.bItalic = 0;
        else if (value == L"italic" || value == L"oblique")
            style.bItalic = 1;
    } else if (name == L"font-weight") {
        style.nWeight = GetFontWeight(value);
    } else if (name == L"text-align") {
        if (value.empty() || value == L"left")
            style.nHorzAlign = 0;
        else if (value == L"center")
            style.nHorzAlign = 1;
        else if (value == L"right")
            style.nHorzAlign = 2;
    } else if (name == L"text-transform") {
        if (value.empty() || value == L"none")
            style.nTextTransform = 0;
        else if (value == L"uppercase")
            style.nTextTransform = 1;
        else if (value == L"lowercase")
            style.nTextTransform = 2;
        else if (value == L"capitalize")
            style.nTextTransform = 3;
    } else if (name == L"color") {
        style.crText = GetColor(v, style.crText);
    } else if (name == L"background-color") {
        if (value.empty() || value == L"transparent") {
            style.nBkMode = TRANSPARENT;
        } else {
            style.nBkMode = OPAQUE;
            style.crBkgnd = GetColor(v, style.crBkgnd);
        }
    } else if (name == L"text-decoration") {
        std::wstring words = value.empty() ? L"none" : value;
        size_t p = 0;
        // The words are applied left to right and add to the lines already set: underline keeps an
        // existing strikeout, while "none underline" leaves underline alone. Two separators in a
        // row give an empty word, which matches nothing.
        while (p < words.size()) {
            size_t e = words.find_first_of(L" ,", p);
            if (e == std::wstring::npos)
                e = words.size();
            const std::wstring word = words.substr(p, e - p);
            if (word == L"none")
                style.bUnderline = style.bStrikeout = style.bOverline = 0;
            else if (word == L"underline")
                style.bUnderline = 1;
            else if (word == L"line-through")
                style.bStrikeout = 1;
            else if (word == L"overline")
                style.bOverline = 1;
            p = e + 1;
        }
    } else if (name == L"vertical-align") {
        SetVerticalAlign(value, style);
    } else if (name == L"border-color") {
        // One colour serves both edges; if it cannot be read, the dark edge takes the light one's
        // current colour.
        style.crBorderLight = style.crBorderDark = GetColor(v, style.crBorderLight);
    } else if (name == L"border-width" || name == L"size") {
        SetBorderWidth(value, style);
    } else if (name == L"border-style") {
        SetBorderStyle(value, style);
    } else if (name == L"margin") {
        style.nMargin = ClampLength(GetLength(v, style.nMargin, FALSE));
    } else if (name == L"padding") {
        style.nPadding = ClampLength(GetLength(v, style.nPadding, FALSE));
    }
}

// Bolder and lighter are fixed weights here, 900 and 100, not steps from the inherited weight.
// Other text is read as a decimal number.
int CHtmlStyleSheet::GetFontWeight(const std::wstring& value)
{
    if (value.empty() || value == L"normal")
        return 400;
    if (value == L"bold")
        return 700;
    if (value == L"bolder")
        return 900;
    if (value == L"lighter")
        return 100;
    return ClampLength(static_cast<int>(wcstol(value.c_str(), nullptr, 10)));
}

void CHtmlStyleSheet::SetVerticalAlign(const std::wstring& value, HtmlStyle& style)
{
    if (value.empty() || value == L"baseline")
        style.nVertAlign = 3;
    else if (value == L"middle" || value == L"vcenter")
        style.nVertAlign = 1;
    else if (value == L"top")
        style.nVertAlign = 0;
    else if (value == L"bottom")
        style.nVertAlign = 2;
}

// The same words and codes as text-align in ApplyProperty, so a change belongs in both places. The
// comparison is case-sensitive: value must arrive in lower case.
void CHtmlStyleSheet::SetHorzAlign(const std::wstring& value, HtmlStyle& style)
{
    if (value.empty() || value == L"left")
        style.nHorzAlign = 0;
    else if (value == L"center")
        style.nHorzAlign = 1;
    else if (value == L"right")
        style.nHorzAlign = 2;
}

void CHtmlStyleSheet::SetBorderWidth(const std::wstring& value, HtmlStyle& style)
{
    // Thin and thick scale the current width, and MulDiv rounds to nearest: 4 becomes 3 or 5,
    // while 1 stays 1 either way. Medium keeps the width.
    if (value == L"thin")
        style.nBorderWidth = MulDiv(75, style.nBorderWidth, 100);
    else if (value == L"thick")
        style.nBorderWidth = MulDiv(125, style.nBorderWidth, 100);
    else if (value != L"medium")
        style.nBorderWidth = ClampLength(GetLength(value.c_str(), style.nBorderWidth, FALSE));
    // Width and style are kept in step: no width means no border, and a width given without a
    // style means solid. SetBorderStyle covers the other direction, so neither setter leaves a
    // visible style with width 0.
    if (style.nBorderWidth == 0)
        style.nBorderStyle = CDrawManager::BorderNone;
    else if (style.nBorderStyle == CDrawManager::BorderNone)
        style.nBorderStyle = CDrawManager::BorderSolid;
}

void CHtmlStyleSheet::SetBorderStyle(const std::wstring& value, HtmlStyle& style)
{
    if (value.empty() || value == L"none")
        style.nBorderStyle = CDrawManager::BorderNone;
    else if (value == L"solid")
        style.nBorderStyle = CDrawManager::BorderSolid;
    else if (value == L"dashed")
        style.nBorderStyle = CDrawManager::BorderDashed;
    else if (value == L"dotted")
        style.nBorderStyle = CDrawManager::BorderDotted;
    else if (value == L"double")
        style.nBorderStyle = CDrawManager::BorderDouble;
    // border-style:solid alone thus gives a 1 pixel border. None leaves the width in place, and a
    // later style picks it up again.
    if (style.nBorderStyle != CDrawManager::BorderNone && style.nBorderWidth == 0)
        style.nBorderWidth = 1;
}

// Gives a length in pixels, judged by how the text ends: a percent sign scales nCurrent, a known
// two-letter unit converts the number before it, and anything else is read as a plain number.
// bFontSize affects only the plain number.
int CHtmlStyleSheet::GetLength(LPCWSTR text, int nCurrent, BOOL bFontSize)
{
    if (!text || !*text)
        return nCurrent;
    std::wstring value(text);
    if (value.back() == L'%') {
        long p = wcstol(value.c_str(), nullptr, 10);
        // Bounded before the scaling. MulDiv rounds, so 65% of 16, which is 10.4, gives 10.
        if (p > 0x7FFF)
            p = 0x7FFF;
        if (p < -0x7FFF)
            p = -0x7FFF;
        return MulDiv(nCurrent, static_cast<int>(p), 100);
    }
    if (value[0] == L'+' || value[0] == L'-')
        value.erase(0, 1);
    long long n = 0;
    // A digit is added only while n is below 0x7FFFFFFF, so n stays under about 2.2e10 and the
    // products below fit in long long.
    for (size_t i = 0; i < value.size() && iswdigit(value[i]) && n < 0x7FFFFFFF; ++i)
        n = n * 10 + (value[i] - L'0');
    std::wstring unit = value.size() >= 2 ? value.substr(value.size() - 2) : std::wstring();
    if (unit == L"px")
        return Saturate(n);
    if (unit == L"ex" || unit == L"em" || unit == L"in" || unit == L"cm" || unit == L"mm" || unit == L"pt" ||
        unit == L"pc") {
        // Units are measured on m_hDC when it is set, since ex and em depend on the font selected
        // there; otherwise on the screen's DC, which is borrowed and must be released below.
        HDC dc = m_hDC ? m_hDC : ::GetDC(nullptr);
        long long result = 0;
        if (unit == L"ex") {
            SIZE x = {0, 0};
            ::GetTextExtentPoint32W(dc, L"x", 1, &x);
            result = n * x.cy;
        } else if (unit == L"em") {
            TEXTMETRICW tm = {};
            ::GetTextMetricsW(dc, &tm);
            result = n * tm.tmHeight;
        } else {
            // Dividing only after multiplying by the dots per inch keeps the precision. At 96 dpi,
            // 10pt is 960 / 72, cut to 13, and 1pc is 16.
            long long dots = n * ::GetDeviceCaps(dc, LOGPIXELSY);
            if (unit == L"in")
                result = dots;
            else if (unit == L"cm")
                result = static_cast<long long>(dots * 0.39370078740157477);
            else if (unit == L"mm")
                result = static_cast<long long>(dots * 0.03937007874015748);
            else if (unit == L"pt")
                result = dots / 72;
            else
                result = dots / 6;
        }
        if (dc != m_hDC)
            ::ReleaseDC(nullptr, dc);
        return Saturate(result);
    }
    // Base 0 takes 0x10 as 16 and 010 as 8. The cap comes before the signed cast, which could
    // otherwise turn huge values negative.
    unsigned long long u = wcstoull(value.c_str(), nullptr, 0);
    int result = Saturate(static_cast<long long>(u > 0x7FFFFFFFULL ? 0x7FFFFFFFULL : u));
    // A plain 3 as a font size means HTML size 3, so 12 pixels; 8 and above are taken as pixels.
    if (bFontSize && result >= 1 && result <= 7)
        result = kHtmlFontSizes[result - 1];
    return result;
}

COLORREF CHtmlStyleSheet::GetColor(LPCWSTR text, COLORREF crCurrent) const
{
    if (!text || !*text)
        return crCurrent;
    // Only the six-digit form is read; #f90 keeps the current colour.
    if (text[0] == L'#') {
        if (wcslen(text) != 7)
            return crCurrent;
        for (int i = 1; i < 7; ++i)
            if (!iswxdigit(text[i]))
                return crCurrent;
        DWORD rgb = static_cast<DWORD>(wcstoul(text + 1, nullptr, 16));
        return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    // A number is taken as a COLORREF without swapping bytes, so 0x0000FF is red here, while
    // #0000ff is blue.
    if (iswdigit(text[0]))
        return static_cast<COLORREF>(wcstoul(text, nullptr, 0));
    return GetNamedColor(text, crCurrent);
}
