// The HTML layout: entities, tokens, attributes, sizes and line records against the DC's own
// metrics, and the dialect's edge cases drawn on memory DCs.
#include <gtest/gtest.h>
#include "htmldrawer.h"
#include "tipcanvas.h"
#include "tipfixture.h"

namespace {

// Feeds small HTML snippets to the fixture's drawer and checks prepared text, tokens, attributes,
// sizes, line records and pixels. Expected values come from plain GDI calls with an equivalent
// font, so the checks follow the installed font instead of fixed widths. A measured size is one
// pixel larger than its content in both directions, which explains the + 1 in the comparisons.
// Drawing tests render through RenderTip and compare with a second canvas or probe single pixels.
// The drawer is reused between cases, so a test that changes its style sheet puts the default back
// before it goes on.
const COLORREF kWhite = RGB(255, 255, 255);

using Layout = TipTest;

TEST_F(Layout, EntitiesAreReplacedInTableOrder)
{
    // An escaped less-than becomes a doubled one, which the tokenizer reads as a literal character
    // and not as the start of a tag. Names are case-sensitive and need their semicolon, so the AMP
    // row stays as it is. CR LF gives one break, a tab becomes a t tag and a lone CR disappears.
    const struct {
        const wchar_t* html;
        const wchar_t* prepared;
    } cases[] = {
        {L"a&amp;b", L"a&b"},          {L"&bull;&copy;&euro;", L"\x2022\x00A9\x20AC"},
        {L"&gt;&iquest;", L">\x00BF"}, {L"a&lt;b", L"a<<b"},
        {L"a&amp;lt;b", L"a<<b"},  // the ampersand first, so an escaped lt still ends as "<"
        {L"x&nbsp;y", L"x y"},         {L"&para;&pound;&quot;&reg;&trade;", L"\x00B6\x00A3\"\x00AE\x2122"},
        {L"&AMP;&lt", L"&AMP;&lt"},    {L"a\r\nb", L"a<br>b"},
        {L"a\tb\r", L"a<t>b"},
    };
    for (const auto& c : cases) {
        Measure(c.html);
        EXPECT_EQ(std::wstring(c.prepared), drawer.GetPreparedText()) << c.html;
    }
}

TEST_F(Layout, Tokens)
{
    // In the first row the tag closes at index 5, so next is 6. A doubled less-than ends the run
    // after one literal character, and the rest follows as a new token. For "abc<" next is 5
    // although the text has 4 characters, so callers must test for the end with >= and not ==. An
    // unclosed or empty tag drops its "<" and resumes right behind it.
    const struct {
        const wchar_t* text;
        size_t pos;
        const wchar_t* run;
        const wchar_t* tag;
        const wchar_t* attributes;
        size_t next;
    } cases[] = {
        {L"abc<b>d", 0, L"abc", L"b", L"", 6}, {L"abc<<b>d", 0, L"abc<", L"", L"", 5},
        {L"abc<", 0, L"abc<", L"", L"", 5},    {L"a<>b", 0, L"a", L"", L"", 2},
        {L"a<b", 0, L"a", L"", L"", 2},        {L"<font color=red size=5>", 0, L"", L"font", L"color=red size=5", 23},
        {L"<br=3>", 0, L"", L"br", L"=3", 6},  {L"<br   =3>", 0, L"", L"br", L"=3", 9},
        {L"</b>x", 0, L"", L"/b", L"", 4},     {L"plain", 0, L"plain", L"", L"", 5},
        {L"x<i>y", 4, L"y", L"", L"", 5},
    };
    for (const auto& c : cases) {
        std::wstring run, tag, attributes;
        size_t next = CHtmlTokenizer::GetNextToken(c.text, c.pos, run, tag, attributes);
        EXPECT_EQ(c.run, run) << c.text;
        EXPECT_EQ(c.tag, tag) << c.text;
        EXPECT_EQ(c.attributes, attributes) << c.text;
        EXPECT_EQ(c.next, next) << c.text;
    }
}

TEST_F(Layout, Attributes)
{
    // Blanks around the equals sign are ignored, a name without a value gets an empty one, and an
    // open quote takes the rest of the text. A leading equals sign is skipped, so "=3" gives the
    // name 3; this is how the count in a tag such as <br=3> arrives.
    const struct {
        const wchar_t* text;
        std::vector<std::pair<std::wstring, std::wstring>> attributes;
    } cases[] = {
        {L"color=red size=5", {{L"color", L"red"}, {L"size", L"5"}}},
        {L"face=\"Courier New\" size='7'", {{L"face", L"Courier New"}, {L"size", L"7"}}},
        {L"  size  =  5   color=#ff0000", {{L"size", L"5"}, {L"color", L"#ff0000"}}},
        {L"href", {{L"href", L""}}},
        {L"href msg=go", {{L"href", L""}, {L"msg", L"go"}}},
        {L"=3", {{L"3", L""}}},
        {L"a==b", {{L"a", L"b"}}},
        {L"x=\"unterminated", {{L"x", L"unterminated"}}},
        {L"", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::wstring, std::wstring>> got;
        std::wstring name, value, text = c.text;
        // The returned position feeds the next call, and npos means that no attribute was found.
        for (size_t p = 0; (p = CHtmlTokenizer::GetNextAttribute(text, p, name, value)) != std::wstring::npos;) {
            got.emplace_back(name, value);
            // An attribute that ends exactly at the end of the text is kept before the loop stops.
            // The limit of 10 ends the loop if the position does not advance.
            if (p >= text.size() || got.size() > 10)
                break;
        }
        EXPECT_EQ(c.attributes, got) << c.text;
    }
}

TEST_F(Layout, SizeAndLineRecordsFollowTheFontMetrics)
{
    const SIZE ext = Extent(dc.dc(), body, L"Hello tip");
    SIZE size = Measure(L"Hello tip");
    EXPECT_EQ(ext.cx + 1, size.cx);
    EXPECT_EQ(tm.tmHeight + 1, size.cy);
    ASSERT_EQ(1u, drawer.GetLineInfos().size());
    const HtmlLineInfo& line = drawer.GetLineInfos()[0];
    EXPECT_EQ(ext.cx, line.nWidth);
    // Ascent plus descent, where the descent is what the text extent leaves below the ascent; the
    // sum is therefore ext.cy.
    EXPECT_EQ(tm.tmAscent + (ext.cy - tm.tmAscent), line.nHeight);
    EXPECT_EQ(ext.cy - tm.tmAscent, line.nDescent);
    EXPECT_EQ(1, line.nSpaces);
    EXPECT_EQ(0, line.nAlign);
    EXPECT_EQ(0, line.bSoftBreak);

    // Nothing drawable: 0 by 0 and nothing prepared.
    for (const wchar_t* empty : {L"", L"<b></b>", L"<i><font color=red></font></i>", L"<p>"}) {
        // The drawer still holds the text measured before, so a result left over from "Hello tip"
        // would show up here.
        SIZE none = Measure(empty);
        EXPECT_EQ(0, none.cx) << empty;
        EXPECT_EQ(0, none.cy) << empty;
        EXPECT_TRUE(drawer.GetPreparedText().empty()) << empty;
    }
}

TEST_F(Layout, StyleStackPopsOnlyOnAMatchingName)
{
    HFONT bold = MakeTipFont(BodyHeight(dc.dc()), 800);
    HFONT boldItalic = MakeTipFont(BodyHeight(dc.dc()), 800, true);
    // The closing b meets i on top of the stack and is ignored, so zzzz stays bold italic. The
    // closing i then matches and pops, which leaves wwww bold to the end.
    SIZE size = Measure(L"<b>xxxx<i>yyyy</b>zzzz</i>wwww");
    EXPECT_EQ(Width(bold, L"xxxx") + Width(boldItalic, L"yyyy") + Width(boldItalic, L"zzzz") + Width(bold, L"wwww") + 1,
              size.cx);
    // The same with a size change, whose widths cannot coincide.
    HFONT big = MakeTipFont(36);
    // Here the closing font tag is the one ignored: zz keeps size and weight, and after the
    // closing b the last ww is still 36 high but no longer bold.
    size = Measure(L"<font size=7>xx<b>yy</font>zz</b>ww");
    HFONT bigBold = MakeTipFont(36, 800);
    EXPECT_EQ(Width(big, L"xx") + Width(bigBold, L"yy") + Width(bigBold, L"zz") + Width(big, L"ww") + 1, size.cx);
    for (HFONT f : {bold, boldItalic, big, bigBold})
        DeleteObject(f);
}

TEST_F(Layout, CapitalTagsAreUnknown)
{
    // The tags are swallowed without being drawn and without effect: the text has the body font's
    // width, and the capital P starts no new line.
    SIZE size = Measure(L"<B>bold</B> <P>x");
    EXPECT_EQ(Width(body, L"bold x") + 1, size.cx);
}

TEST_F(Layout, LineBreaksTabsAndCounts)
{
    const int H = tm.tmHeight;
    // A break count adds height but no line records: <br=2> gives 2 records and 3 * H. Zero counts
    // as one, and counts stop at 100, hence 101 * H and 100 * 32. A trailing break adds no empty
    // line. A tab moves to a multiple of 32 pixels, so the narrow "a" before it does not add to
    // the width.
    const struct {
        const wchar_t* html;
        int lines;
        int height;
        int width;
    } cases[] = {
        {L"ab\r\ncd", 2, 2 * H, Width(body, L"cd") > Width(body, L"ab") ? Width(body, L"cd") : Width(body, L"ab")},
        {L"a<br=2>b", 2, 3 * H, Width(body, L"a") > Width(body, L"b") ? Width(body, L"a") : Width(body, L"b")},
        {L"a<br=0>b", 2, 2 * H, Width(body, L"a") > Width(body, L"b") ? Width(body, L"a") : Width(body, L"b")},
        {L"a<br>", 1, H, Width(body, L"a")},
        {L"a<br><br>", 2, 2 * H, Width(body, L"a")},
        {L"<br>a", 2, 2 * H, Width(body, L"a")},
        {L"a\tb", 1, H, 32 + Width(body, L"b")},
        {L"\tb", 1, H, 32 + Width(body, L"b")},
        {L"a<t=2>b", 1, H, 64 + Width(body, L"b")},
        {L"<t=0>b", 1, H, 32 + Width(body, L"b")},
        {L"a<br=1000>b", 2, 101 * H, Width(body, L"a") > Width(body, L"b") ? Width(body, L"a") : Width(body, L"b")},
        {L"<t=99999>b", 1, H, 100 * 32 + Width(body, L"b")},
    };
    for (const auto& c : cases) {
        SIZE size = Measure(c.html);
        EXPECT_EQ(c.lines, static_cast<int>(drawer.GetLineInfos().size())) << c.html;
        EXPECT_EQ(c.height + 1, size.cy) << c.html;
        EXPECT_EQ(c.width + 1, size.cx) << c.html;
    }
}

TEST_F(Layout, CentredShortLineSitsInTheMiddleOfTheLongerOne)
{
    TipRender tip;
    // Centring uses the measured width with its extra pixel. With wide = 90 and narrow = 15 the
    // short line would start at (91 - 15) / 2 = 38.
    RenderTip(drawer, L"<center>ab</center><br>abcdefghijkl", tip);
    const int wide = Width(body, L"abcdefghijkl");
    const int narrow = Width(body, L"ab");
    ASSERT_EQ(wide + 1, tip.size.cx);
    // The same strings drawn where they belong with the DC's own text output.
    TipCanvas expected(tip.canvas->Width(), tip.canvas->Height(), kWhite);
    HGDIOBJ old = SelectObject(expected.dc(), body);
    SetBkMode(expected.dc(), TRANSPARENT);
    TextOutW(expected.dc(), (wide + 1 - narrow) / 2, 0, L"ab", 2);
    TextOutW(expected.dc(), 0, tm.tmHeight, L"abcdefghijkl", 12);
    SelectObject(expected.dc(), old);
    // The callback supplies the expected colour for a point, so the second canvas serves as the
    // reference image.
    EXPECT_EQ("", tip.canvas->Compare([&](int x, int y) { return expected.Pixel(x, y); }, 0, "centre"));
}

TEST_F(Layout, HalfRuleIsHalfTheWidthAtTheMiddleOfItsLine)
{
    TipRender tip;
    RenderTip(drawer, L"abcdefghijklmnop<br><hr width=50%><br>x", tip);
    const int wide = Width(body, L"abcdefghijklmnop");
    ASSERT_EQ(wide + 1, tip.size.cx);
    // The breaks on both sides give the rule a line record of its own, at index 1.
    ASSERT_EQ(3u, drawer.GetLineInfos().size());
    const HtmlLineInfo& rule = drawer.GetLineInfos()[1];
    EXPECT_EQ(50, rule.nRulePercent);
    // One pixel of rule plus 8 pixels of space around it.
    EXPECT_GE(rule.nHeight, 1 + 8);
    const int y = tm.tmHeight + rule.nHeight / 2;
    // The percentage applies to the full measured width, and MulDiv rounds to the nearest pixel:
    // 50 percent of 121 is 61.
    const int half = MulDiv(wide + 1, 50, 100);
    // The band covers just the rule's line, so that the text above and below does not count as
    // ink.
    RECT band = {0, tm.tmHeight, tip.canvas->Width(), tm.tmHeight + rule.nHeight};
    RECT ink = tip.canvas->InkBox(kWhite, band);
    EXPECT_EQ(0, ink.left);
    EXPECT_EQ(half, ink.right);
    EXPECT_EQ(y, ink.top);
    // The box's right and bottom are exclusive, so a rule one pixel thick ends at y + 1.
    EXPECT_EQ(y + 1, ink.bottom);
    EXPECT_EQ(RGB(0, 0, 0), tip.canvas->Pixel(3, y));
    if (HasFailure())
        tip.canvas->SaveFailure("hr50");

    // A thick rule with a length and a colour.
    TipRender thick;
    // Without a percent sign the width is in pixels. The line is 6 + 8 = 14 high, so row 7 is its
    // middle and lies inside the rule.
    RenderTip(drawer, L"<hr width=40 size=6 color=red>", thick);
    EXPECT_EQ(40 + 1, thick.size.cx);
    EXPECT_EQ(6 + 8 + 1, thick.size.cy);
    EXPECT_EQ(RGB(255, 0, 0), thick.canvas->Pixel(20, 7));
}

TEST_F(Layout, FontSizes)
{
    // Plain sizes map to fixed heights, percentages scale the body height. The heading's 14 points
    // are converted with truncation: at 96 dots per inch 14 * 96 / 72 gives 18, where MulDiv would
    // give 19.
    const struct {
        const wchar_t* html;
        int height;
    } cases[] = {
        {L"<font size=5>Xg</font>", 18},
        {L"<font size=7>Xg</font>", 36},
        {L"<font size=150%>Xg</font>", MulDiv(BodyHeight(dc.dc()), 150, 100)},
        {L"<font size=\"-2\">Xg</font>", 10},
        {L"<h1>Xg</h1>", 14 * GetDeviceCaps(dc.dc(), LOGPIXELSY) / 72},
        {L"<big>Xg</big>", MulDiv(BodyHeight(dc.dc()), 125, 100)},
    };
    for (const auto& c : cases) {
        // The heading is the one bold case, recognised by its tag name in the snippet.
        HFONT font = MakeTipFont(c.height, wcsstr(c.html, L"h1") ? 700 : 400);
        const TEXTMETRICW m = Metrics(dc.dc(), font);
        SIZE size = Measure(c.html);
        EXPECT_EQ(m.tmHeight + 1, size.cy) << c.html;
        EXPECT_EQ(Width(font, L"Xg") + 1, size.cx) << c.html;
        DeleteObject(font);
    }
}

TEST_F(Layout, StyleLetters)
{
    const int h = BodyHeight(dc.dc());
    // A sign applies to the letter right after it: in "b-iu" the minus turns off i alone, and u is
    // still switched on. The "-b" row shows that a letter can also take away what an enclosing tag
    // set.
    const struct {
        const wchar_t* html;
        int weight;
        bool italic;
        bool underline;
    } cases[] = {
        {L"<font style=bu>Xy</font>", 700, false, true},     {L"<b><font style=-b>Xy</font></b>", 400, false, false},
        {L"<font style=b-iu>Xy</font>", 700, false, true},   {L"<font style=\"+i\">Xy</font>", 400, true, false},
        {L"<font weight=bold>Xy</font>", 700, false, false},
    };
    for (const auto& c : cases) {
        TipRender tip;
        RenderTip(drawer, c.html, tip);
        HFONT font = MakeTipFont(h, c.weight, c.italic, c.underline);
        const SIZE ext = Extent(dc.dc(), font, L"Xy");
        EXPECT_EQ(ext.cx + 1, tip.size.cx) << c.html;
        // An underline does not show in the width, so the drawn pixels are compared as well.
        TipCanvas expected(tip.canvas->Width(), tip.canvas->Height(), kWhite);
        HGDIOBJ old = SelectObject(expected.dc(), font);
        SetBkMode(expected.dc(), TRANSPARENT);
        TextOutW(expected.dc(), 0, 0, L"Xy", 2);
        // The old font goes back first, because DeleteObject fails for a font that is still
        // selected into a DC.
        SelectObject(expected.dc(), old);
        DeleteObject(font);
        EXPECT_EQ("", tip.canvas->Compare([&](int x, int y) { return expected.Pixel(x, y); }, 0, "letters")) << c.html;
    }
}

TEST_F(Layout, OverlineIsDrawnAboveTheText)
{
    TipRender tip;
    RenderTip(drawer, L"<font style=o>mmmm</font>", tip);
    const int w = Width(body, L"mmmm");
    for (int x = 0; x < w; ++x)
        EXPECT_EQ(RGB(0, 0, 0), tip.canvas->Pixel(x, 0)) << x;
    // Column w is the first one past the text, so the line must end at w - 1.
    EXPECT_EQ(kWhite, tip.canvas->Pixel(w, 0));
}

TEST_F(Layout, TextTransformAndColours)
{
    HFONT font = MakeTipFont(BodyHeight(dc.dc()));
    SIZE upper = Measure(L"<span class=up>abc def</span>");
    EXPECT_EQ(Width(font, L"abc def") + 1, upper.cx);  // no such class: unchanged
    // The expected widths keep using the same font, so the body rule here has to give the same
    // face and height as before.
    drawer.GetStyleSheet().SetCssStyles(
        L"body {font-size: 10pt; font-family:Verdana}\r\n.up {text-transform:uppercase}\r\n"
        L".cap {text-transform:capitalize}\r\n.low {text-transform:lowercase}");
    EXPECT_EQ(Width(font, L"ABC DEF") + 1, Measure(L"<span class=up>abc def</span>").cx);
    // Capitalising also lowers the remaining letters: aBC becomes Abc.
    EXPECT_EQ(Width(font, L"Abc Def") + 1, Measure(L"<span class=cap>aBC dEF</span>").cx);
    EXPECT_EQ(Width(font, L"abc def") + 1, Measure(L"<span class=low>ABC DEF</span>").cx);
    DeleteObject(font);

    // The default sheet returns before the colour check, so that the classes above do not carry
    // over.
    drawer.GetStyleSheet().SetDefaultCssStyles();
    TipRender tip;
    RenderTip(drawer, L"<font color=#ff0000 bkgnd=#00ff00>MM</font>", tip);
    // One pixel of each colour is enough, since the glyph shapes depend on the font.
    bool red = false, green = false;
    for (int y = 0; y < tip.size.cy - 1; ++y)
        for (int x = 0; x < tip.size.cx - 1; ++x) {
            red = red || tip.canvas->Pixel(x, y) == RGB(255, 0, 0);
            green = green || tip.canvas->Pixel(x, y) == RGB(0, 255, 0);
        }
    EXPECT_TRUE(red);
    EXPECT_TRUE(green);
}

TEST_F(Layout, PositionsSaturateInsteadOfWrapping)
{
    // 2000 fragments with 100 breaks each ask for 200,000 lines. A sum that wrapped would come out
    // negative or beyond the limit of 2^28 plus the extra pixel.
    std::wstring many;
    for (int i = 0; i < 2000; ++i)
        many += L"x<br=100><t=100><hr width=4096>";
    SIZE size = Measure(many);
    EXPECT_GT(size.cy, 0);
    EXPECT_LE(size.cy, (1 << 28) + 1);
    EXPECT_GT(size.cx, 0);
}

TEST_F(Layout, TestTextIsDrawnWithoutAntiAliasing)
{
    // The test run's font configuration turns smoothing off, so that ink probes see whole pixels.
    if (!GetEnvironmentVariableW(L"FONTCONFIG_FILE", nullptr, 0))
        GTEST_SKIP() << "run outside the test's font configuration";
    TipRender tip;
    RenderTip(drawer, L"<font size=7>Ag</font>", tip);
    // A colour other than pure black or white would be a blended glyph edge. The minimum of black
    // pixels keeps an empty canvas from passing.
    int black = 0, other = 0;
    for (int y = 0; y < tip.canvas->Height(); ++y)
        for (int x = 0; x < tip.canvas->Width(); ++x) {
            const COLORREF c = tip.canvas->Pixel(x, y);
            if (c == RGB(0, 0, 0))
                ++black;
            else if (c != kWhite)
                ++other;
        }
    EXPECT_GT(black, 20);
    EXPECT_EQ(0, other);
    if (HasFailure())
        tip.canvas->SaveFailure("antialiasing");
}

TEST_F(Layout, LongFaceNamesAndHugeSizesAreBounded)
{
    // 300 characters are far more than the 32, terminator included, that a LOGFONT holds for its
    // face name.
    std::wstring face(300, L'f');
    SIZE size = Measure(L"<font face=" + face + L" size=999999>x</font><font size=99999%>y</font>");
    EXPECT_GT(size.cx, 0);
    // Both oversized fonts share one line, whose height may reach twice 4096 plus the extra pixel.
    EXPECT_LE(size.cy, 2 * 4096 + 1);
}

}  // namespace
