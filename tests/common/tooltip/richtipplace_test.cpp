// Where the tip goes for a point and which pixels its body region holds, without a window.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "tipplacement.h"

namespace {

// Checks the placement and region functions as pure geometry, with fixed rectangles instead of
// windows. PlaceTip takes a screen, a point and a direction code and returns the final code, the
// anchor point and the window, body and text rectangles. One table fixes exact results for chosen
// points, and a sweep then checks general rules for the twelve known codes near the edges.
// BuildTipRegion is tested by asking which pixels belong to the region.
const RECT kScreen = {0, 0, 1280, 1024};
const RECT kWideScreen = {-1280, 0, 1280, 1024};  // a second monitor left of the primary one
const int kAnchor = 16;
// A measured body of 100 x 40 with margins of 4.
const RECT kBody = {0, 0, 100, 40};
// The body inset by 4 on each side. Placement must move it together with the body.
const RECT kText = {4, 4, 96, 36};

std::string Show(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// One request and its expected result. The anchor is the pointer's position in window coordinates,
// so the window's origin on the screen is pt minus anchor.
struct PlaceCase {
    const char* name;
    RECT screen;
    UINT direction;
    int margin;
    POINT pt;
    // Differs from direction where the tip had to change sides or alignment to fit.
    UINT finalDirection;
    POINT anchor;
    int bodyDx, bodyDy;  // how far body and text moved past the strip
};

// Codes from 0 go below the point, from 16 above, from 32 to the right and from 48 to the left;
// adding 1 aligns with the far end, adding 2 centres. At x = 1250 a width of 100 would reach 1350,
// past 1280, so code 0 becomes 1 with its anchor at x = 100. A centred tip at x = 30 would start
// at -20 and shifts to 0. At x = 10 the anchor falls within the margin of 16 from the corner, so
// the code turns into 0.
const PlaceCase kPlaceCases[] = {
    {"client: below, left edge at the pointer", kScreen, 0, 0, {500, 500}, 0, {0, 0}, 0, kAnchor},
    {"client near the right edge: right edge at the pointer", kScreen, 0, 0, {1250, 500}, 1, {100, 0}, 0, kAnchor},
    {"client near the bottom: above", kScreen, 0, 0, {500, 1000}, 16, {0, 56}, 0, 0},
    {"client in the lower right corner", kScreen, 0, 0, {1250, 1000}, 17, {100, 56}, 0, 0},
    {"centred near the left edge shifts", kScreen, 2, 16, {30, 500}, 2, {30, 0}, 0, kAnchor},
    {"centred within the margin of the left edge", kScreen, 2, 16, {10, 500}, 0, {10, 0}, 0, kAnchor},
    {"centred above within the margin of the right edge", kScreen, 18, 16, {1275, 300}, 17, {95, 56}, 0, 0},
    {"right of the point, middle, near the top", kScreen, 34, 16, {500, 10}, 32, {0, 10}, kAnchor, 0},
    {"left of the point without room goes right", kScreen, 48, 16, {50, 500}, 32, {0, 16}, kAnchor, 0},
    {"left of the point, middle, near the bottom", kScreen, 50, 16, {1270, 1015}, 49, {116, 31}, 0, 0},
    {"right part near the left edge goes to the left part", kScreen, 1, 0, {50, 500}, 0, {0, 0}, 0, kAnchor},
    {"negative left: room on the second monitor", kWideScreen, 1, 0, {-20, 500}, 1, {100, 0}, 0, kAnchor},
    {"negative left: its left edge", kWideScreen, 17, 0, {-1230, 500}, 16, {0, 56}, 0, 0},
    {"negative left: past the primary's left edge stays", kWideScreen, 0, 0, {-50, 500}, 0, {0, 0}, 0, kAnchor},
    {"an unknown code: corner at the point", kScreen, 7, 16, {1270, 1020}, 7, {0, 0}, 0, 0},
};

}  // namespace

TEST(RichTipPlace, Cases)
{
    for (const PlaceCase& c : kPlaceCases) {
        const TipPlacement p = PlaceTip(c.screen, c.pt, c.direction, kBody, kText, kAnchor, c.margin);
        EXPECT_EQ(c.finalDirection, p.nDirection) << c.name;
        EXPECT_EQ(c.anchor.x, p.ptAnchor.x) << c.name;
        EXPECT_EQ(c.anchor.y, p.ptAnchor.y) << c.name;
        // Body and text are offset by the same amount, which is the strip when it lies above or to
        // the left of the body.
        RECT body = kBody, text = kText;
        OffsetRect(&body, c.bodyDx, c.bodyDy);
        OffsetRect(&text, c.bodyDx, c.bodyDy);
        EXPECT_TRUE(EqualRect(&body, &p.rcBody)) << c.name << ": " << Show(p.rcBody);
        EXPECT_TRUE(EqualRect(&text, &p.rcText)) << c.name << ": " << Show(p.rcText);
        // Code 7 stands for an unknown direction, which gets no strip, so its window is just the
        // body.
        const bool known = c.direction != 7;
        // Codes up to 18 put the strip above or below the body, giving a window of 100 x 56; the
        // others put it beside the body, giving 116 x 40.
        const bool tall = c.finalDirection <= 18;
        const RECT window = {0, 0, kBody.right + (known && !tall ? kAnchor : 0),
                             kBody.bottom + (known && tall ? kAnchor : 0)};
        EXPECT_TRUE(EqualRect(&window, &p.rcWindow)) << c.name << ": " << Show(p.rcWindow);
    }
}

// Every code at points near every edge and corner, on both screens and with both anchor margins: the
// window stays on the screen, the anchor point lies on the edge its side names, within that edge,
// and the body stays clear of the pointer by the strip.
TEST(RichTipPlace, EveryCodeNearEveryEdge)
{
    const UINT codes[] = {0, 1, 2, 16, 17, 18, 32, 33, 34, 48, 49, 50};
    for (const RECT& screen : {kScreen, kWideScreen}) {
        std::vector<POINT> points;
        // Right and bottom are exclusive, so the last point on an axis is the edge minus 1. Seven
        // values each way make 49 points, and with two screens, twelve codes and two margins 2352
        // placements.
        const LONG xs[] = {screen.left,       screen.left + 3,  screen.left + 20, (screen.left + screen.right) / 2,
                           screen.right - 20, screen.right - 3, screen.right - 1};
        const LONG ys[] = {screen.top,         screen.top + 3,    screen.top + 20,  (screen.top + screen.bottom) / 2,
                           screen.bottom - 20, screen.bottom - 3, screen.bottom - 1};
        for (LONG x : xs)
            for (LONG y : ys)
                points.push_back({x, y});
        for (UINT code : codes) {
            for (int margin : {0, 16}) {
                for (const POINT& pt : points) {
                    const TipPlacement p = PlaceTip(screen, pt, code, kBody, kText, kAnchor, margin);
                    const std::string where = "code " + std::to_string(code) + " margin " + std::to_string(margin) +
                                              " at " + std::to_string(pt.x) + "," + std::to_string(pt.y);
                    // A tip may flip between above and below, or between left and right, but not
                    // from one pair to the other.
                    EXPECT_EQ(code <= 18, p.nDirection <= 18) << where << ": the tip keeps its axis";
                    RECT onScreen = p.rcWindow;
                    // Moves the window so that its anchor falls on the pointer, which is where it
                    // would appear on the screen.
                    OffsetRect(&onScreen, pt.x - p.ptAnchor.x, pt.y - p.ptAnchor.y);
                    EXPECT_GE(onScreen.left, screen.left) << where;
                    EXPECT_LE(onScreen.right, screen.right) << where;
                    EXPECT_GE(onScreen.top, screen.top) << where;
                    EXPECT_LE(onScreen.bottom, screen.bottom) << where;
                    const UINT d = p.nDirection;
                    const LONG w = p.rcWindow.Width(), h = p.rcWindow.Height();
                    if (d <= 18) {
                        // Below the point the anchor lies on the window's top edge, above the
                        // point on its bottom edge.
                        EXPECT_EQ(d <= 2 ? 0 : h, p.ptAnchor.y) << where;
                        EXPECT_TRUE(p.ptAnchor.x >= 0 && p.ptAnchor.x <= w) << where;
                    } else {
                        // To the right of the point the anchor lies on the window's left edge, to
                        // the left on its right edge.
                        EXPECT_EQ(d <= 34 ? 0 : w, p.ptAnchor.x) << where;
                        EXPECT_TRUE(p.ptAnchor.y >= 0 && p.ptAnchor.y <= h) << where;
                    }
                    RECT body = p.rcBody;
                    OffsetRect(&body, pt.x - p.ptAnchor.x, pt.y - p.ptAnchor.y);
                    EXPECT_FALSE(PtInRect(&body, pt)) << where << ": the strip lies between";
                    // Measures from the pointer to the facing side of the body. With code 0 at y =
                    // 500 the body's top is at 516, a gap of 16.
                    const LONG gap = d <= 2    ? body.top - pt.y
                                     : d <= 18 ? pt.y - body.bottom
                                     : d <= 34 ? body.left - pt.x
                                               : pt.x - body.right;
                    EXPECT_EQ(kAnchor, gap) << where;
                }
            }
        }
    }
}

// A window rectangle and direction, with pixels that must belong to the region and pixels that
// must not.
struct RegionCase {
    UINT direction;
    RECT window;
    POINT inside[3];
    POINT outside[3];
};

// The body's region by its pixels: the anchor strip and everything past the rectangle are out.
TEST(RichTipRegion, BodyWithoutTheAnchorStrip)
{
    // The samples sit on both sides of each border, as a region leaves out its right and bottom
    // edges. For code 0 the strip is rows 0 to 15, so (0, 15) is out and (0, 16) is in, while (99,
    // 55) is the last pixel. For code 50 the strip is columns 100 to 115.
    const RegionCase cases[] = {
        {0, {0, 0, 100, 56}, {{0, 16}, {99, 55}, {50, 30}}, {{0, 15}, {100, 30}, {99, 56}}},
        {16, {0, 0, 100, 56}, {{0, 0}, {99, 39}, {50, 20}}, {{0, 40}, {100, 0}, {50, 55}}},
        {33, {0, 0, 116, 40}, {{16, 0}, {115, 39}, {60, 20}}, {{15, 0}, {116, 0}, {60, 40}}},
        {50, {0, 0, 116, 40}, {{0, 0}, {99, 39}, {50, 20}}, {{100, 0}, {115, 39}, {0, 40}}},
        {7, {0, 0, 100, 40}, {{0, 0}, {99, 39}, {50, 20}}, {{100, 0}, {0, 40}, {-1, 0}}},
    };
    for (const RegionCase& c : cases) {
        // The two zeros ask for square corners. The caller owns the returned region and has to
        // delete it.
        HRGN rgn = BuildTipRegion(c.window, c.direction, kAnchor, 0, 0);
        ASSERT_NE(nullptr, rgn);
        for (const POINT& p : c.inside)
            EXPECT_TRUE(PtInRegion(rgn, p.x, p.y)) << c.direction << " at " << p.x << "," << p.y;
        for (const POINT& p : c.outside)
            EXPECT_FALSE(PtInRegion(rgn, p.x, p.y)) << c.direction << " at " << p.x << "," << p.y;
        DeleteObject(rgn);
    }
    // Rounded corners leave the corner pixels out and keep the middle of each edge.
    HRGN round = BuildTipRegion(RECT{0, 0, 100, 56}, 0, kAnchor, 12, 12);
    // The body starts below the strip, so its top left corner is (0, 16) and not the window's (0,
    // 0).
    EXPECT_FALSE(PtInRegion(round, 0, 16));
    EXPECT_FALSE(PtInRegion(round, 99, 55));
    // Halfway down the left edge: (16 + 56) / 2 = 36, well clear of the rounding.
    EXPECT_TRUE(PtInRegion(round, 0, 36));
    EXPECT_TRUE(PtInRegion(round, 50, 16));
    EXPECT_TRUE(PtInRegion(round, 50, 55));
    DeleteObject(round);
}
