// The drawer's style sheet, lengths and colours.
#include <gtest/gtest.h>
#include "htmldrawer.h"
#include "tipcanvas.h"

namespace {

// A drawer with a memory DC to measure against: the length reader uses the DC's font and
// resolution during a pass, and the screen's otherwise.
class StyleSheet : public testing::Test {
protected:
    // Each test gets a new drawer, so rules and colours added by one test do not reach another.
    CHtmlDrawer drawer;
    // Receives what each applied text changes and keeps it for the next, so within a test the
    // order of the calls matters.
    HtmlStyle style;
    void SetUp() override { drawer.GetStyleSheet().SetDefaultStyle(style); }
};

// Point, inch and metric lengths are read against the screen's vertical resolution outside a pass,
// so the expected sizes are computed from the same value instead of assuming 96.
int ScreenDpi()
{
    HDC dc = GetDC(nullptr);
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi;
}

TEST_F(StyleSheet, EdgeCases)
{
    const int dpi = ScreenDpi();
    // At 96 dots per inch, for example, 10pt is 960 / 72 = 13 pixels, 2cm is 75.6 cut to 75, 30mm
    // is 113 and 2pc is 32.
    const struct {
        const wchar_t* body;
        // The size before the text is applied: percentages are taken of it, and a declaration
        // without a value leaves it as it is.
        int startSize;
        // Bare numbers are read in two ways: 1, 3 and 7 are looked up as HTML sizes and give 8, 12
        // and 36, while 12 is taken as pixels.
        int size;
    } sizes[] = {
        {L"font-size: 65%", 13, 8},  // MulDiv rounds 8.45 down
        {L"font-size: 150%", 16, 24},
        {L"font-size: 10pt", 16, 10 * dpi / 72},
        {L"font-size: 3", 16, 12},  // the HTML size table
        {L"font-size: 12", 16, 12},
        {L"font-size: 7", 16, 36},
        {L"font-size: 1", 16, 8},
        {L"font-size: -2", 16, 10},  // the sign is dropped before the unsigned read
        {L"font-size: 0x10", 16, 16},
        {L"font-size: 010", 16, 8},  // octal after a leading zero
        {L"font-size: 20px", 16, 20},
        {L"font-size: 2.9px", 16, 2},  // digits after the point are ignored
        {L"font-size: 1in", 16, dpi},
        {L"font-size: 2cm", 16, static_cast<int>(2 * dpi * 0.39370078740157477)},
        {L"font-size: 30mm", 16, static_cast<int>(30 * dpi * 0.03937007874015748)},
        {L"font-size: 2pc", 16, 2 * dpi / 6},
        {L"font-size:", 16, 16},
        {L"FONT-SIZE: 20PX", 16, 20},  // the body is lowered first
    };
    for (const auto& c : sizes) {
        // Set again for each row, because the last row's result would otherwise be the base of the
        // next percentage.
        style.nSize = c.startSize;
        drawer.GetStyleSheet().ApplyStyleText(c.body, style);
        EXPECT_EQ(c.size, style.nSize) << c.body;
    }

    const struct {
        const wchar_t* body;
        // A value that no valid row produces, so a colour left unchanged can be told from one that
        // was read.
        COLORREF start;
        // A COLORREF has red in its low byte, so #ff9900 is expected as 0x0099FF. A number without
        // the # is taken as a COLORREF directly, which makes 255 red and 0xff0000 blue.
        COLORREF colour;
    } colours[] = {
        {L"color: #ff9900", 1, 0x0099FF},   {L"color: #f90", 1, 1},  // three digits keep the current colour
        {L"color: #ff99001", 1, 1},         {L"color: #gg9900", 1, 1},
        {L"color: 255", 1, RGB(255, 0, 0)}, {L"color: 0xff0000", 1, RGB(0, 0, 255)},
        {L"color: Red", 1, RGB(255, 0, 0)},  // lowered by the sheet
        {L"color: nosuch", 7, 7},           {L"color: \"blue\"", 1, RGB(0, 0, 255)},
    };
    for (const auto& c : colours) {
        style.crText = c.start;
        drawer.GetStyleSheet().ApplyStyleText(c.body, style);
        EXPECT_EQ(c.colour, style.crText) << c.body;
    }
    // Names in tag attributes are compared as written.
    EXPECT_EQ(5u, drawer.GetStyleSheet().GetColor(L"Red", 5));
    // The second argument is what comes back when no colour is recognised; the lower-case name is
    // found and the 5 is not used.
    EXPECT_EQ(RGB(255, 0, 0), drawer.GetStyleSheet().GetColor(L"red", 5));
    EXPECT_EQ(5u, drawer.GetStyleSheet().GetColor(L"", 5));

    // Starts the border checks from the default style, with a width of 4. From here to the wavy
    // case each result is the starting point of the next line, so the lines cannot be reordered.
    drawer.GetStyleSheet().SetDefaultStyle(style);
    style.nBorderWidth = 4;
    drawer.GetStyleSheet().ApplyStyleText(L"border-width: thick", style);
    EXPECT_EQ(5, style.nBorderWidth);
    EXPECT_EQ(1, style.nBorderStyle);  // a width with style none makes it solid
    drawer.GetStyleSheet().ApplyStyleText(L"border-width: thin", style);
    EXPECT_EQ(4, style.nBorderWidth);  // 75 % of 5, rounded
    // Medium keeps the current width, here the 4 that thin left.
    drawer.GetStyleSheet().ApplyStyleText(L"border-width: medium", style);
    EXPECT_EQ(4, style.nBorderWidth);
    // The size property sets the border width too, and a width of zero also takes the style back
    // to none.
    drawer.GetStyleSheet().ApplyStyleText(L"size: 0", style);
    EXPECT_EQ(0, style.nBorderWidth);
    EXPECT_EQ(0, style.nBorderStyle);
    // The reverse also holds: choosing a style while the width is 0 raises the width to 1, so that
    // the border has something to draw.
    drawer.GetStyleSheet().ApplyStyleText(L"border-style: dotted", style);
    EXPECT_EQ(3, style.nBorderStyle);
    EXPECT_EQ(1, style.nBorderWidth);
    // Two declarations in one text, separated by a semicolon; the one border colour goes to both
    // the light and the dark side.
    drawer.GetStyleSheet().ApplyStyleText(L"border-style: double; border-color: #010203", style);
    EXPECT_EQ(6, style.nBorderStyle);
    EXPECT_EQ(RGB(1, 2, 3), style.crBorderLight);
    EXPECT_EQ(RGB(1, 2, 3), style.crBorderDark);
    // An unknown style keyword leaves the double border, 6, in place.
    drawer.GetStyleSheet().ApplyStyleText(L"border-style: wavy", style);
    EXPECT_EQ(6, style.nBorderStyle);

    drawer.GetStyleSheet().SetDefaultStyle(style);
    drawer.GetStyleSheet().ApplyStyleText(L"background-color: transparent", style);
    EXPECT_EQ(TRANSPARENT, style.nBkMode);
    // Giving a colour switches the background to opaque as well as storing it; without a value,
    // below, it goes back to transparent.
    drawer.GetStyleSheet().ApplyStyleText(L"background-color: #102030", style);
    EXPECT_EQ(OPAQUE, style.nBkMode);
    EXPECT_EQ(RGB(0x10, 0x20, 0x30), style.crBkgnd);
    drawer.GetStyleSheet().ApplyStyleText(L"background-color:", style);
    EXPECT_EQ(TRANSPARENT, style.nBkMode);

    // A bare 3 means three pixels for a margin, unlike font-size: 3, which goes through the HTML
    // size table and gives 12.
    drawer.GetStyleSheet().ApplyStyleText(L"margin: 3; padding: 7px", style);
    EXPECT_EQ(3, style.nMargin);
    EXPECT_EQ(7, style.nPadding);
    // Lengths are bounded.
    drawer.GetStyleSheet().ApplyStyleText(L"margin: 99999999; padding: 123456789in; font-size: 50000px", style);
    // The limit is 4096 for all three. At 96 dots per inch 123456789in would be nearly 12 thousand
    // million pixels, more than an int can hold.
    EXPECT_EQ(4096, style.nMargin);
    EXPECT_EQ(4096, style.nPadding);
    EXPECT_EQ(4096, style.nSize);
}

TEST_F(StyleSheet, KeywordProperties)
{
    // The pointer to a member lets one loop check a different int field in each row.
    const struct {
        const wchar_t* body;
        int HtmlStyle::*field;
        // The style is not reset between rows, so some values come from an earlier one: sideways
        // is unknown and keeps the 2 set by bottom, and the font-family row finds the weight 400
        // left by normal.
        int value;
    } cases[] = {
        {L"font-weight: bold", &HtmlStyle::nWeight, 700},
        {L"font-weight: bolder", &HtmlStyle::nWeight, 900},
        {L"font-weight: lighter", &HtmlStyle::nWeight, 100},
        {L"font-weight: 600", &HtmlStyle::nWeight, 600},
        {L"font-weight: normal", &HtmlStyle::nWeight, 400},
        {L"font-style: italic", &HtmlStyle::bItalic, 1},
        {L"font-style: slanted", &HtmlStyle::bItalic, 1},
        {L"font-style: normal", &HtmlStyle::bItalic, 0},
        {L"font-style: oblique", &HtmlStyle::bItalic, 1},
        {L"text-align: center", &HtmlStyle::nHorzAlign, 1},
        {L"text-align: justify", &HtmlStyle::nHorzAlign, 1},
        {L"text-align: right", &HtmlStyle::nHorzAlign, 2},
        {L"text-align:", &HtmlStyle::nHorzAlign, 0},
        {L"text-transform: uppercase", &HtmlStyle::nTextTransform, 1},
        {L"text-transform: capitalize", &HtmlStyle::nTextTransform, 3},
        {L"text-transform: none", &HtmlStyle::nTextTransform, 0},
        {L"vertical-align: top", &HtmlStyle::nVertAlign, 0},
        {L"vertical-align: vcenter", &HtmlStyle::nVertAlign, 1},
        {L"vertical-align: bottom", &HtmlStyle::nVertAlign, 2},
        {L"vertical-align: sideways", &HtmlStyle::nVertAlign, 2},
        {L"vertical-align: baseline", &HtmlStyle::nVertAlign, 3},
        {L"text-decoration: underline, overline", &HtmlStyle::bUnderline, 1},
        {L"text-decoration: line-through", &HtmlStyle::bStrikeout, 1},
        {L"text-decoration: none", &HtmlStyle::bOverline, 0},
        {L"text-decoration: overline", &HtmlStyle::bOverline, 1},
        {L"text-decoration:", &HtmlStyle::bOverline, 0},
        {L"font-family: \"Courier New\"", &HtmlStyle::nWeight, 400},
    };
    for (const auto& c : cases) {
        drawer.GetStyleSheet().ApplyStyleText(c.body, style);
        EXPECT_EQ(c.value, style.*c.field) << c.body;
    }
    // The quotes are taken off, and the name comes out in lower case because the whole text is
    // lowered before it is read.
    drawer.GetStyleSheet().ApplyStyleText(L"font-family: \"Courier New\"", style);
    EXPECT_EQ(L"courier new", style.strFace);
    // A family without a name keeps the current face.
    drawer.GetStyleSheet().ApplyStyleText(L"font-family: ", style);
    EXPECT_EQ(L"courier new", style.strFace);
    // A face name is cut to what the font record holds.
    drawer.GetStyleSheet().ApplyStyleText(L"font-family: abcdefghijklmnopqrstuvwxyzabcdefghijkl", style);
    // The font record has room for 32 characters including the terminator, so of the 38 letters
    // the first 31 remain: the alphabet and then a to e.
    EXPECT_EQ(L"abcdefghijklmnopqrstuvwxyzabcde", style.strFace);
}

TEST_F(StyleSheet, DefaultSheetAndRuleStore)
{
    // The rule's text is returned as stored, without its braces and with its capitals; lowering
    // happens only when it is applied, which is why the face checked below is verdana.
    EXPECT_STREQ(L"font-size: 10pt; color:black; font-family:Verdana", drawer.GetStyleSheet().GetCssStyle(L"body"));
    EXPECT_STREQ(L"font-size: 9pt; font-family:\"Courier\"; background-color:#fbedbb",
                 drawer.GetStyleSheet().GetCssStyle(L"pre"));
    // Selectors are found whatever their case.
    EXPECT_STREQ(L"text-decoration:underline; color:blue", drawer.GetStyleSheet().GetCssStyle(L"A:Hover"));
    EXPECT_STREQ(L"color:green; font-style:italic", drawer.GetStyleSheet().GetCssStyle(L".cpp-comment"));
    EXPECT_NE(nullptr, drawer.GetStyleSheet().GetCssStyle(L"p"));
    EXPECT_EQ(nullptr, drawer.GetStyleSheet().GetCssStyle(L"table"));
    EXPECT_EQ(nullptr, drawer.GetStyleSheet().GetCssStyle(L"hr"));
    int rules = 0;
    // Adds one for each selector that has a rule, so the total is 17 only if none is missing.
    for (const wchar_t* s : {L"body", L"p", L"h1", L"h2", L"h3", L"h4", L"h5", L"h6", L"pre", L"code", L"a:link",
                             L"a:hover", L"sub", L"sup", L"big", L"small", L".cpp-comment"})
        rules += drawer.GetStyleSheet().GetCssStyle(s) ? 1 : 0;
    EXPECT_EQ(17, rules);

    drawer.GetStyleSheet().ApplyCssStyle(L"h2", style);
    EXPECT_EQ(RGB(0xff, 0x99, 0x00), style.crText);
    EXPECT_EQ(700, style.nWeight);
    EXPECT_EQ(L"verdana", style.strFace);
    // Applied on top of the h2 result. The rule names a background colour, and that is what makes
    // the mode opaque.
    drawer.GetStyleSheet().ApplyCssStyle(L"pre", style);
    EXPECT_EQ(L"courier", style.strFace);
    EXPECT_EQ(OPAQUE, style.nBkMode);
    drawer.GetStyleSheet().ApplyCssStyle(L"nosuch", style);

    // A later rule of the same selector wins; broken rules are skipped.
    drawer.GetStyleSheet().SetCssStyles(L"X {color:red}\r\nx {color:blue}\r\nempty {}\r\nbroken {color:red\r\n");
    // X and x are the same selector, and the second rule replaces the first.
    EXPECT_STREQ(L"color:blue", drawer.GetStyleSheet().GetCssStyle(L"x"));
    EXPECT_EQ(nullptr, drawer.GetStyleSheet().GetCssStyle(L"empty"));
    // SetCssStyles replaces the whole sheet instead of adding to it, so the default rules are gone
    // until SetDefaultCssStyles brings them back.
    EXPECT_EQ(nullptr, drawer.GetStyleSheet().GetCssStyle(L"body"));
    drawer.GetStyleSheet().SetDefaultCssStyles();
    EXPECT_NE(nullptr, drawer.GetStyleSheet().GetCssStyle(L"body"));
}

TEST_F(StyleSheet, LengthsWithUnitsOfTheFont)
{
    TipCanvas canvas(10, 10, RGB(255, 255, 255));
    HFONT font = CreateFontW(20, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Verdana");
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    TEXTMETRICW tm = {};
    GetTextMetricsW(canvas.dc(), &tm);
    SIZE x = {};
    GetTextExtentPoint32W(canvas.dc(), L"x", 1, &x);
    // The old font has to be selected back first, since a font still selected into a DC must not
    // be deleted.
    SelectObject(canvas.dc(), old);
    DeleteObject(font);
    // Outside a pass the screen's font stands in; the units still scale by its metrics.
    HDC screen = GetDC(nullptr);
    GetTextMetricsW(screen, &tm);
    GetTextExtentPoint32W(screen, L"x", 1, &x);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(2 * tm.tmHeight, drawer.GetStyleSheet().GetLength(L"2em", 0, FALSE));
    // The cy of a text extent is the height of the font's line and not that of the letter x, so an
    // ex here comes to about as much as an em.
    EXPECT_EQ(3 * x.cy, drawer.GetStyleSheet().GetLength(L"3ex", 0, FALSE));
    EXPECT_EQ(9, drawer.GetStyleSheet().GetLength(L"", 9, TRUE));
    // A percentage is taken of the second argument and keeps its sign: -50% of 10 is -5. The sign
    // is dropped only for font-size.
    EXPECT_EQ(-5, drawer.GetStyleSheet().GetLength(L"-50%", 10, FALSE));
    // Text without digits gives 0 and not the 9 passed in.
    EXPECT_EQ(0, drawer.GetStyleSheet().GetLength(L"abc", 9, FALSE));
}

// Each colour name beside its CSS value, for a check against the drawer's own table. Some values
// occur under two names, such as aqua and cyan or fuchsia and magenta, and both names must be
// known.
const struct {
    // In lower case, as the lookup compares exactly. Note the mixed spellings: darkgray and
    // dimgray, but lightgrey.
    const wchar_t* name;
    // Kept as text, so that it is turned into a COLORREF by the same reader that handles colours
    // in a style.
    const wchar_t* css;
} kCssColours[] = {
    {L"aqua", L"#00ffff"},
    {L"black", L"#000000"},
    {L"blue", L"#0000ff"},
    {L"brown", L"#a52a2a"},
    {L"cyan", L"#00ffff"},
    {L"gold", L"#ffd700"},
    {L"gray", L"#808080"},
    {L"green", L"#008000"},
    {L"magenta", L"#ff00ff"},
    {L"maroon", L"#800000"},
    {L"navy", L"#000080"},
    {L"olive", L"#808000"},
    {L"orange", L"#ffa500"},
    {L"pink", L"#ffc0cb"},
    {L"purple", L"#800080"},
    {L"red", L"#ff0000"},
    {L"silver", L"#c0c0c0"},
    {L"snow", L"#fffafa"},
    {L"violet", L"#ee82ee"},
    {L"white", L"#ffffff"},
    {L"yellow", L"#ffff00"},
    {L"aliceblue", L"#f0f8ff"},
    {L"antiquewhite", L"#faebd7"},
    {L"aquamarine", L"#7fffd4"},
    {L"azure", L"#f0ffff"},
    {L"beige", L"#f5f5dc"},
    {L"bisque", L"#ffe4c4"},
    {L"blanchedalmond", L"#ffebcd"},
    {L"blueviolet", L"#8a2be2"},
    {L"burlywood", L"#deb887"},
    {L"cadetblue", L"#5f9ea0"},
    {L"chartreuse", L"#7fff00"},
    {L"chocolate", L"#d2691e"},
    {L"coral", L"#ff7f50"},
    {L"cornflowerblue", L"#6495ed"},
    {L"cornsilk", L"#fff8dc"},
    {L"crimson", L"#dc143c"},
    {L"darkblue", L"#00008b"},
    {L"darkcyan", L"#008b8b"},
    {L"darkgoldenrod", L"#b8860b"},
    {L"darkgray", L"#a9a9a9"},
    {L"darkgreen", L"#006400"},
    {L"darkkhaki", L"#bdb76b"},
    {L"darkmagenta", L"#8b008b"},
    {L"darkolivegreen", L"#556b2f"},
    {L"darkorange", L"#ff8c00"},
    {L"darkorchid", L"#9932cc"},
    {L"darkred", L"#8b0000"},
    {L"darksalmon", L"#e9967a"},
    {L"darkseagreen", L"#8fbc8f"},
    {L"darkslateblue", L"#483d8b"},
    {L"darkslategray", L"#2f4f4f"},
    {L"darkturquoise", L"#00ced1"},
    {L"darkviolet", L"#9400d3"},
    {L"deeppink", L"#ff1493"},
    {L"deepskyblue", L"#00bfff"},
    {L"dimgray", L"#696969"},
    {L"dodgerblue", L"#1e90ff"},
    {L"firebrick", L"#b22222"},
    {L"floralwhite", L"#fffaf0"},
    {L"forestgreen", L"#228b22"},
    {L"fuchsia", L"#ff00ff"},
    {L"gainsboro", L"#dcdcdc"},
    {L"ghostwhite", L"#f8f8ff"},
    {L"goldenrod", L"#daa520"},
    {L"greenyellow", L"#adff2f"},
    {L"honeydew", L"#f0fff0"},
    {L"hotpink", L"#ff69b4"},
    {L"indianred", L"#cd5c5c"},
    {L"indigo", L"#4b0082"},
    {L"ivory", L"#fffff0"},
    {L"khaki", L"#f0e68c"},
    {L"lavender", L"#e6e6fa"},
    {L"lavenderblush", L"#fff0f5"},
    {L"lawngreen", L"#7cfc00"},
    {L"lemonchiffon", L"#fffacd"},
    {L"lightblue", L"#add8e6"},
    {L"lightcoral", L"#f08080"},
    {L"lightcyan", L"#e0ffff"},
    {L"lightgoldenrodyellow", L"#fafad2"},
    {L"lightgreen", L"#90ee90"},
    {L"lightgrey", L"#d3d3d3"},
    {L"lightpink", L"#ffb6c1"},
    {L"lightsalmon", L"#ffa07a"},
    {L"lightseagreen", L"#20b2aa"},
    {L"lightskyblue", L"#87cefa"},
    {L"lightslategray", L"#778899"},
    {L"lightsteelblue", L"#b0c4de"},
    {L"lightyellow", L"#ffffe0"},
    {L"lime", L"#00ff00"},
    {L"limegreen", L"#32cd32"},
    {L"linen", L"#faf0e6"},
    {L"mediumaquamarine", L"#66cdaa"},
    {L"mediumblue", L"#0000cd"},
    {L"mediumorchid", L"#ba55d3"},
    {L"mediumpurple", L"#9370db"},
    {L"mediumseagreen", L"#3cb371"},
    {L"mediumslateblue", L"#7b68ee"},
    {L"mediumspringgreen", L"#00fa9a"},
    {L"mediumturquoise", L"#48d1cc"},
    {L"mediumvioletred", L"#c71585"},
    {L"midnightblue", L"#191970"},
    {L"mintcream", L"#f5fffa"},
    {L"mistyrose", L"#ffe4e1"},
    {L"moccasin", L"#ffe4b5"},
    {L"navajowhite", L"#ffdead"},
    {L"oldlace", L"#fdf5e6"},
    {L"olivedrab", L"#6b8e23"},
    {L"orangered", L"#ff4500"},
    {L"orchid", L"#da70d6"},
    {L"palegoldenrod", L"#eee8aa"},
    {L"palegreen", L"#98fb98"},
    {L"paleturquoise", L"#afeeee"},
    {L"palevioletred", L"#db7093"},
    {L"papayawhip", L"#ffefd5"},
    {L"peachpuff", L"#ffdab9"},
    {L"peru", L"#cd853f"},
    {L"plum", L"#dda0dd"},
    {L"powderblue", L"#b0e0e6"},
    {L"rosybrown", L"#bc8f8f"},
    {L"royalblue", L"#4169e1"},
    {L"saddlebrown", L"#8b4513"},
    {L"salmon", L"#fa8072"},
    {L"sandybrown", L"#f4a460"},
    {L"seagreen", L"#2e8b57"},
    {L"seashell", L"#fff5ee"},
    {L"sienna", L"#a0522d"},
    {L"skyblue", L"#87ceeb"},
    {L"slateblue", L"#6a5acd"},
    {L"slategray", L"#708090"},
    {L"springgreen", L"#00ff7f"},
    {L"steelblue", L"#4682b4"},
    {L"tan", L"#d2b48c"},
    {L"teal", L"#008080"},
    {L"thistle", L"#d8bfd8"},
    {L"tomato", L"#ff6347"},
    {L"turquoise", L"#40e0d0"},
    {L"wheat", L"#f5deb3"},
    {L"whitesmoke", L"#f5f5f5"},
    {L"yellowgreen", L"#9acd32"},
};

TEST_F(StyleSheet, NamedColoursHaveTheCssValues)
{
    // Notices a row dropped from the table above, which the loop alone would not.
    EXPECT_EQ(140u, sizeof(kCssColours) / sizeof(kCssColours[0]));
    for (const auto& c : kCssColours)
        EXPECT_EQ(drawer.GetStyleSheet().GetColor(c.css, 1), drawer.GetStyleSheet().GetNamedColor(c.name, 1)) << c.name;
    // The loop compares two results of the drawer with each other, so a mistake common to both
    // would pass. These three fix the real values, in COLORREF order: gold, #ffd700, is 0x00D7FF.
    EXPECT_EQ(0xFF0000u, drawer.GetStyleSheet().GetNamedColor(L"blue", 1));
    EXPECT_EQ(0x00D7FFu, drawer.GetStyleSheet().GetNamedColor(L"gold", 1));
    EXPECT_EQ(0x2A2AA5u, drawer.GetStyleSheet().GetNamedColor(L"brown", 1));
    // The grey spellings are not names here; lookups are case-sensitive.
    for (const wchar_t* name : {L"grey", L"darkgrey", L"dimgrey", L"slategrey", L"lightslategrey", L"darkslategrey",
                                L"lightgray", L"Blue", L"BLUE"})
        EXPECT_EQ(1u, drawer.GetStyleSheet().GetNamedColor(name, 1)) << name;
    // An added name is found through GetColor as well, the way a tag attribute would look it up.
    drawer.GetStyleSheet().AddNamedColor(L"vexra", RGB(1, 2, 3));
    EXPECT_EQ(RGB(1, 2, 3), drawer.GetStyleSheet().GetColor(L"vexra", 0));
}

TEST_F(StyleSheet, SystemColoursFollowGetSysColor)
{
    const struct {
        const wchar_t* name;
        // The index that GetSysColor takes, such as 24 for COLOR_INFOBK and 23 for COLOR_INFOTEXT.
        // Some names share one: buttonface and threedface are both 15.
        int index;
    } cases[] = {
        {L"activeborder", 10},
        {L"activecaption", 2},
        {L"appworkspace", 12},
        {L"background", 1},
        {L"buttonface", 15},
        {L"buttonhighlight", 20},
        {L"buttonshadow", 16},
        {L"buttontext", 18},
        {L"captiontext", 9},
        {L"graytext", 17},
        {L"highlight", 13},
        {L"highlighttext", 14},
        {L"inactiveborder", 11},
        {L"inactivecaption", 3},
        {L"infobackground", 24},
        {L"infotext", 23},
        {L"menu", 4},
        {L"menutext", 7},
        {L"scrollbar", 0},
        {L"threeddarkshadow", 21},
        {L"threedface", 15},
        {L"threedhighlight", 20},
        {L"threedlightshadow", 22},
        {L"threedshadow", 16},
        {L"window", 5},
        {L"windowframe", 6},
        {L"windowtext", 8},
        {L"inactivecaptiontext", 19},
    };
    EXPECT_EQ(28u, sizeof(cases) / sizeof(cases[0]));
    // The expected value is asked from the system at run time, so the test holds under any colour
    // scheme. The odd fallback makes an unknown name stand out.
    for (const auto& c : cases)
        EXPECT_EQ(GetSysColor(c.index), drawer.GetStyleSheet().GetNamedColor(c.name, 0xABCDEF)) << c.name;
}

}  // namespace
