// The map component's headless pieces: degree and colour texts, the area tools' corner lists, the
// popup marks and the viewport's arithmetic.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "cornerlists.h"
#include "degreetext.h"
#include "geotexts.h"
#include "maptoolbar.h"
#include "mapviewport.h"
#include "popuphtml.h"
#include "tempfolder.h"

// Whole means that the complete text is one number, not that it has no decimals: 103.851 is taken
// while 12abc and 1 2 are refused.
TEST(DegreeText, OnlyWholeNumbersInRangeAreTaken)
{
    // The latitude flag chooses the parser and with it the limits, 90 or 180 degrees with the ends
    // included. 1e999 is too large for a double, and the 43-digit number is a valid double but far
    // outside the range.
    const struct {
        const wchar_t* text;
        bool latitude;
        bool taken;
        double value;
    } cases[] = {
        {L"103.851", false, true, 103.851},
        {L" -180 ", false, true, -180},
        {L"180", false, true, 180},
        {L"1e2", false, true, 100},
        {L"+1.5", true, true, 1.5},
        {L"90", true, true, 90},
        {L"-90", true, true, -90},
        {L"95", true, false, 0},
        {L"-90.0001", true, false, 0},
        {L"180.0001", false, false, 0},
        {L"abc", false, false, 0},
        {L"nan", false, false, 0},
        {L"NAN", true, false, 0},
        {L"inf", false, false, 0},
        {L"-infinity", false, false, 0},
        {L"1e999", false, false, 0},
        {L"0x1A", false, false, 0},
        {L"", false, false, 0},
        {L"  ", true, false, 0},
        {L"1 2", false, false, 0},
        {L"12abc", false, false, 0},
        {L"1,2", false, false, 0},
        {nullptr, false, false, 0},
        {L"1234567890123456789012345678901234567890123", false, false, 0},
    };
    for (const auto& c : cases) {
        // Neither wcslen nor std::string accepts a null pointer, so the null case gets a name of
        // its own in the trace.
        SCOPED_TRACE(c.text ? std::string(c.text, c.text + wcslen(c.text)) : std::string("null"));
        // -999 lies outside both ranges, so it cannot be mistaken for a parsed value when the
        // check below asks whether a refused text left it alone.
        double value = -999;
        bool taken = c.latitude ? ParseLatitude(c.text, value) : ParseLongitude(c.text, value);
        EXPECT_EQ(c.taken, taken);
        if (c.taken)
            EXPECT_DOUBLE_EQ(c.value, value);
        else
            EXPECT_EQ(-999, value) << "left alone";
    }
}

TEST(DegreeText, ListsAndColours)
{
    std::vector<double> values;
    EXPECT_TRUE(ParseDegreeList(L"1,2.5, -3", false, values));
    EXPECT_EQ((std::vector<double>{1, 2.5, -3}), values);
    // One separator at the end is tolerated, but an empty item at the start or in the middle is
    // not.
    EXPECT_TRUE(ParseDegreeList(L"1,2,", true, values)) << "a trailing separator";
    EXPECT_EQ(2u, values.size());
    // A refused list must leave the caller's values as they were. In 1,95 the first number is good
    // and the second is no latitude, so the parser may not hand over what it has read up to the
    // error.
    values = {7};
    for (const wchar_t* bad : {L"", L",", L"1,,2", L"1,abc", L"1,95", L",1"})
        EXPECT_FALSE(ParseDegreeList(bad, true, values));
    EXPECT_EQ(std::vector<double>{7}, values);

    // The second argument is the colour for an empty text. Otherwise exactly six hexadecimal
    // digits are needed, with or without a leading #; five or seven are refused. Red ends up in
    // the highest byte, unlike in a COLORREF.
    uint32_t rgb = 0;
    EXPECT_TRUE(ParseColour(L"FF8000", 1, rgb));
    EXPECT_EQ(0xFF8000u, rgb);
    EXPECT_TRUE(ParseColour(L"#00ff7f", 1, rgb));
    EXPECT_EQ(0x00FF7Fu, rgb);
    EXPECT_TRUE(ParseColour(L"", 0x123456, rgb));
    EXPECT_EQ(0x123456u, rgb);
    for (const wchar_t* bad : {L"red", L"FF800", L"FF80000", L"GG0000", L"#"})
        EXPECT_FALSE(ParseColour(bad, 1, rgb));
}

TEST(CornerLists, BothListsStopAtTheSameWholeCornerWithin255Characters)
{
    // A longitude here takes 11 characters, so 21 corners need 21 * 11 + 20 separators = 251
    // characters and 22 would need 263. The latitudes are shorter and would have room for more,
    // but must stop at the same corner.
    const struct {
        size_t corners;
        size_t expected;
    } cases[] = {{0, 0}, {1, 1}, {4, 4}, {20, 20}, {21, 21}, {22, 21}, {100, 21}};
    for (const auto& c : cases) {
        // The steps of 0.001 keep each longitude at 11 characters, even for the hundredth corner,
        // so the count worked out above holds.
        std::vector<std::pair<double, double>> corners;
        for (size_t i = 0; i < c.corners; ++i)
            corners.push_back(std::make_pair(-100.123456 - i * 0.001, 1.5 + i * 0.001));
        std::wstring lons, lats;
        BuildCornerLists(corners, lons, lats);
        SCOPED_TRACE(c.corners);
        EXPECT_LE(lons.size(), 255u);
        EXPECT_LE(lats.size(), 255u);
        // Corners are counted as separators plus one; an empty list needs its own case or it would
        // count as one.
        size_t lonCount = lons.empty() ? 0 : 1 + std::count(lons.begin(), lons.end(), L',');
        size_t latCount = lats.empty() ? 0 : 1 + std::count(lats.begin(), lats.end(), L',');
        EXPECT_EQ(c.expected, lonCount) << "11 characters and a separator a corner";
        EXPECT_EQ(lonCount, latCount);
        // The list is cut at its end, so the first corner is still the first.
        if (!lons.empty())
            EXPECT_EQ(L"-100.123456", lons.substr(0, 11));
    }
}

TEST(PopupHtml, OnlyTheHostsMarksAreReadAndTheRestIsText)
{
    TempFolder folder;
    std::wstring picture = folder.Path() + L"m.jpg";
    // The file has to exist for its picture to be accepted. It holds a single letter and no image,
    // so the parser is expected to go by the path and not by the content.
    TempFolder::WriteFile(picture, "x");
    std::wstring html = L"<img weight=\"200\" height=\"100\" src=\"" + picture +
                        L"\"/> <br/><span class ='b'>Type:</span>Depot &lt;A&amp;B&gt;<br/>"
                        L"<font color=#FF0000>alarm</font><script>run()</script><br/>"
                        L"<img src=\"http://example.invalid/x.png\"/><img src=\"\\\\server\\share\\x.jpg\"/>";
    std::vector<CPopupLine> lines = CPopupHtml::Parse(html);
    // Three line breaks make four lines. The last line has no break after it and still counts.
    ASSERT_EQ(4u, lines.size());
    ASSERT_FALSE(lines[0].runs.empty());
    EXPECT_EQ(picture, lines[0].runs[0].image);
    EXPECT_EQ(100, lines[0].runs[0].imageHeight);
    // The closing span ends the bold run, so the rest of the line is a run of its own. Its
    // entities become plain characters only once the marks have been read, so <A&B> is text and
    // not a tag.
    ASSERT_EQ(2u, lines[1].runs.size());
    EXPECT_TRUE(lines[1].runs[0].bold);
    EXPECT_EQ(L"Type:", lines[1].runs[0].text);
    EXPECT_FALSE(lines[1].runs[1].bold);
    EXPECT_EQ(L"Depot <A&B>", lines[1].runs[1].text);
    ASSERT_EQ(2u, lines[2].runs.size());
    EXPECT_EQ(0xFF0000u, lines[2].runs[0].colour);
    EXPECT_EQ(L"alarm", lines[2].runs[0].text);
    EXPECT_EQ(L"<script>run()</script>", lines[2].runs[1].text) << "shown, never run";
    // Both pictures, the one with a web address and the one on a network share, turn into text and
    // are joined in one run.
    ASSERT_EQ(1u, lines[3].runs.size());
    EXPECT_TRUE(lines[3].runs[0].image.empty()) << "no picture from the network";
    EXPECT_NE(std::wstring::npos, lines[3].runs[0].text.find(L"http://"));
    EXPECT_FALSE(CPopupHtml::IsLocalFile(folder.Path() + L"missing.jpg"));
}

// A vehicle's popup names it first; a marker's popup shows its name only when its HTML is empty.
TEST(PopupHtml, AVehiclesPopupStartsWithItsNameInBold)
{
    const std::wstring html = L"<span class ='b'>Time:</span>2026-12-15 09:30:05<br/>";
    // The html alone gives one line although it ends with a break, so a trailing break adds no
    // empty line. With the title in front that makes two, and an empty title adds none.
    struct Case {
        const wchar_t* html;
        const wchar_t* title;
        bool titleFirst;
        size_t lines;
        const wchar_t* first;
    } cases[] = {
        {html.c_str(), L"Bus 7", true, 2, L"Bus 7"},
        {L"", L"Bus 7", true, 1, L"Bus 7"},
        {html.c_str(), L"", true, 1, L"Time:"},
        {html.c_str(), L"Depot", false, 1, L"Time:"},
        {L"", L"Depot", false, 1, L"Depot"},
    };
    for (const Case& c : cases) {
        const std::vector<CPopupLine> lines = CPopupHtml::Lines(c.html, c.title, c.titleFirst);
        ASSERT_EQ(c.lines, lines.size()) << c.title;
        ASSERT_FALSE(lines[0].runs.empty());
        EXPECT_EQ(std::wstring(c.first), lines[0].runs[0].text);
        EXPECT_TRUE(lines[0].runs[0].bold);
    }
}

// The tool tips come from the host's language file; a text it lacks keeps the component's own words,
// and a language name that is no plain file name is refused.
TEST(GeoTexts, ToolTipsComeFromTheHostsLanguageFile)
{
    TempFolder folder;
    const std::wstring file = folder.Path() + L"lang";
    TempFolder::WriteFile(file, "[STRING]\r\n37001=Closer\r\n39016=Kind of map\r\n");
    // The language file is shared by the whole process, so it is taken away again at the end;
    // otherwise later tests would see these words.
    GeoTexts::SetLanguageFile(file);
    EXPECT_EQ(L"Closer", CMapToolbar::Tooltip(CMapToolbar::kZoomIn));
    EXPECT_EQ(L"Kind of map", CMapToolbar::Tooltip(CMapToolbar::kMapType));
    EXPECT_EQ(L"Add circle", CMapToolbar::Tooltip(CMapToolbar::kAreaCircle));
    // A step up, a drive, a folder and an empty name: each could lead somewhere other than a file
    // in the language folder.
    for (const wchar_t* bad : {L"..\\english", L"c:english", L"a/b", L""})
        EXPECT_FALSE(GeoTexts::SetLanguage(bad)) << bad;
    EXPECT_EQ(L"Closer", CMapToolbar::Tooltip(CMapToolbar::kZoomIn)) << "a refused name leaves the file";
    GeoTexts::SetLanguageFile(L"");
    EXPECT_EQ(L"Zoom in", CMapToolbar::Tooltip(CMapToolbar::kZoomIn));
}

TEST(MapViewport, ScreenAndDegreesRoundTripAtEveryZoom)
{
    CMapViewport view;
    view.SetSize(800, 600);
    // Zoom stops at 15, as the next test shows, so the last three rounds repeat that level.
    for (int zoom = 1; zoom <= 18; ++zoom) {
        view.SetZoom(zoom);
        view.SetCentre(103.85, 1.29);
        const double points[][2] = {{103.85, 1.29}, {103.9, 1.3}, {103.8, 1.2}};
        for (const auto& p : points) {
            double x = 0, y = 0, lon = 0, lat = 0;
            view.ToScreen(p[0], p[1], x, y);
            view.FromScreen(x, y, lon, lat);
            // At high zooms the outer points leave the window and are skipped: 0.05 degrees is 291
            // pixels at zoom 13 but 583 at zoom 14, and the edge is 400 from the centre.
            if (x < 0 || x > 800 || y < 0 || y > 600)
                continue;
            EXPECT_NEAR(p[0], lon, 1e-7) << zoom;
            EXPECT_NEAR(p[1], lat, 1e-7) << zoom;
        }
        // The world is 256 * 2^zoom pixels high. At zoom 1 that is 512, less than the window's
        // 600, so the vertical check starts at zoom 2.
        double x = 0, y = 0;
        view.ToScreen(103.85, 1.29, x, y);
        EXPECT_NEAR(400, x, 1e-6);
        // A world shorter than the window is centred on it rather than on the point.
        if (zoom >= 2)
            EXPECT_NEAR(300, y, 1e-6);
    }
}

TEST(MapViewport, ZoomKeepsThePointUnderThePointerAndLongitudeWraps)
{
    CMapViewport view;
    view.SetSize(800, 600);
    view.SetZoom(10);
    view.SetCentre(179.9, 10);
    double x = 0, y = 0;
    // At zoom 10 the world is 256 * 1024 pixels wide, so 0.2 degrees is about 146 pixels and the
    // point belongs at x = 546.
    view.ToScreen(-179.9, 10, x, y);
    EXPECT_NEAR(400 + 0.2 / 360 * 256 * 1024, x, 1e-6) << "east of the date line, not a world away";
    double lonBefore = 0, latBefore = 0, lonAfter = 0, latAfter = 0;
    // The same screen point is turned into degrees before and after the zoom. It lies away from
    // the centre, because a zoom about the centre would pass there by accident.
    view.FromScreen(600, 100, lonBefore, latBefore);
    view.ZoomAbout(13, 600, 100);
    view.FromScreen(600, 100, lonAfter, latAfter);
    EXPECT_EQ(13, view.GetZoom());
    EXPECT_NEAR(lonBefore, lonAfter, 1e-7);
    EXPECT_NEAR(latBefore, latAfter, 1e-7);
    view.SetZoom(40);
    EXPECT_EQ(15, view.GetZoom());
    // Zoom stops where the outlines' detail ends.
    view.SetZoom(16);
    EXPECT_EQ(15, view.GetZoom());
    view.ZoomAbout(18, 600, 100);
    EXPECT_EQ(15, view.GetZoom());
    view.SetZoom(-3);
    EXPECT_EQ(1, view.GetZoom());
}
