// What only the screen shows: the last step of a draw, the blit (DirectDraw modes) or stretch (GDI
// mode) of the picture onto the window, with its mirror, picture part and destination, read back from
// the window on the shared display. The binary runs alone (POINTER in CMakeLists.txt): another
// program's window over this one would change what the display shows. The draws before that step are
// checked in memory by pixelcast_draw_test.cpp.
#include <gtest/gtest.h>
#include <windows.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "directdraw.h"
#include "drawobject.h"
#include "drawwindow.h"
#include "gdidraw.h"
#include "logwriter.h"
#include "pixelcast.h"
#include "pixels.h"
#include "waitfor.h"
#include "yuvpicture.h"

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// DirectDraw presents reach the window on Wine's own thread, often only with the next present, and on
// a loaded machine seconds later; a draw is repeated until the window shows it, for at most this long.
constexpr DWORD kShowMs = 30000;

// Draws `picture` until the window shows what `misses` finds nothing wrong with; returns what the last
// capture missed (empty when the window showed it). A draw that fails ends the wait.
template <typename Misses>
std::string DrawUntilShown(CDirectDraw* object, DrawWindow& window, YuvPicture& picture, Misses misses)
{
    std::string last = "never drawn";
    WaitFor(
        [&] {
        const int result = Draw(object, picture);
        if (result != 0) {
            last = "the draw answered " + std::to_string(result);
            return true;
        }
        PumpMessages();
        last = misses(window.Capture());
        return last.empty();
        },
        kShowMs);
    return last;
}

// Grey until the window shows it, then the picture: what then matches comes from a draw made after
// the change under test, not from an earlier picture still on the screen.
std::string ShowBars(CDirectDraw* object, DrawWindow& window, YuvPicture& picture, const std::function<int(int)>& bar)
{
    const int mode = object->GetDrawMode();
    YuvPicture grey(picture.width(), picture.height());
    grey.Fill(kGrey);
    std::string greyMisses = DrawUntilShown(object, window, grey,
                                            [&](const Pixels& p) { return ColourMisses(p, mode, kGrey); });
    if (!greyMisses.empty())
        return "grey never shown:" + greyMisses;
    return DrawUntilShown(object, window, picture, [&](const Pixels& p) { return BarMisses(p, mode, bar); });
}

class ScreenModes : public ::testing::TestWithParam<int> {
protected:
    ScreenModes() : window(kWidth, kHeight) {}

    DrawWindow window;
    DrawObject object;
};

TEST_P(ScreenModes, MirrorAndPlayRect)
{
    object->TestHook().nForceMode = GetParam();
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), window.hwnd()));
    ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), kWidth, kHeight));
    ASSERT_EQ(GetParam(), object->GetDrawMode());
    YuvPicture picture(kWidth, kHeight);
    picture.FillBars();

    auto bars = [](int x) { return x * 4 / kWidth; };
    auto mirrored = [](int x) { return 3 - x * 4 / kWidth; };
    auto rightHalf = [](int x) { return 2 + x * 2 / kWidth; };
    ASSERT_EQ(0, PIXELCAST_DWSetMirrorMode(object.get(), 1));
    ASSERT_EQ("", ShowBars(object.get(), window, picture, mirrored)) << "mirrored";
    ASSERT_EQ(0, PIXELCAST_DWSetMirrorMode(object.get(), 0));

    // The right half (bars 2 and 3) fills the window.
    RECT half = {160, 0, 319, 239};
    ASSERT_EQ(0, PIXELCAST_DWSetPlayRect(object.get(), &half));
    ASSERT_EQ("", ShowBars(object.get(), window, picture, rightHalf)) << "right half";

    // Refused rectangles show the whole picture again.
    const RECT refused[] = {{160, 0, kWidth, 239}, {300, 0, 100, 239}, {0, 200, 319, 100}, {-1, 0, 100, 100}};
    for (const RECT& r : refused) {
        ASSERT_EQ(0, PIXELCAST_DWSetPlayRect(object.get(), &half));
        ASSERT_EQ(0, PIXELCAST_DWSetPlayRect(object.get(), &r));
        ASSERT_EQ("", ShowBars(object.get(), window, picture, bars))
            << "refused part " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    ASSERT_EQ(0, PIXELCAST_DWSetPlayRect(object.get(), &half));
    ASSERT_EQ(0, PIXELCAST_DWSetPlayRect(object.get(), nullptr));
    ASSERT_EQ("", ShowBars(object.get(), window, picture, bars)) << "no part";
}

INSTANTIATE_TEST_SUITE_P(Modes, ScreenModes, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(ModeName(info.param)); });

TEST_F(GdiDraw, NotReadyBeforeInitAndWhileDisabled)
{
    // The GDI mode: a draw would show in the window at once.
    YuvPicture picture(kWidth, kHeight);
    picture.FillBars();
    EXPECT_EQ(PIXELCAST_ERR_NOT_READY, Draw(object.get(), picture)) << "no window";
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), window.hwnd()));
    EXPECT_EQ(PIXELCAST_ERR_NOT_READY, Draw(object.get(), picture)) << "not initialised";
    ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), kWidth, kHeight));
    EXPECT_EQ(0, Draw(object.get(), picture));

    ASSERT_EQ(0, PIXELCAST_DWSetHwndEx(object.get(), window.hwnd(), nullptr, 0));
    window.Clear(RGB(255, 0, 255));
    EXPECT_EQ(PIXELCAST_ERR_NOT_READY, Draw(object.get(), picture));
    EXPECT_EQ(RGB(255, 0, 255), window.Capture().At(kWidth / 2, kHeight / 2)) << "nothing drawn";
    RECT dest = {0, 0, 100, 50};
    ASSERT_EQ(0, PIXELCAST_DWSetHwndEx(object.get(), window.hwnd(), &dest, 1));
    EXPECT_EQ(0, Draw(object.get(), picture));
}

std::string ReadPixelcastLogs()
{
    std::string folder = CLogWriter::GetInstance()->GetLogFolder();
    std::string all;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*----pixelcast----*.log").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return all;
    do {
        std::ifstream in(folder + found.cFileName, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        all += text.str();
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return all;
}

TEST(Draw, AFailingPrimaryLeavesGdiModeAndIsLogged)
{
    DrawWindow window(kWidth, kHeight);
    DrawObject object;
    object->TestHook().bFailPrimary = true;
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), window.hwnd()));
    ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), 123, 45));
    EXPECT_EQ(PIXELCAST_ERR_PRIMARY, object->GetInitResult());
    EXPECT_EQ(PIXELCAST_MODE_GDI, object->GetDrawMode());
    EXPECT_TRUE(object->IsInitialised());
    YuvPicture picture(123, 45);
    picture.FillBars();
    window.Clear(RGB(255, 0, 255));
    EXPECT_EQ(0, Draw(object.get(), picture));
    Pixels shown;
    ASSERT_TRUE(WaitFor([&] {
        shown = window.Capture();
        return shown.At(kWidth / 2, kHeight / 2) != RGB(255, 0, 255) &&
               shown.At(kWidth / 4, kHeight / 4) != RGB(255, 0, 255);
    })) << "nothing drawn";
    EXPECT_LE(ColourDistance(LimitedRangeRgb(kBars[0]), shown.At(10, 100)), 3);
    ASSERT_EQ(0, PIXELCAST_DWFreeDraw(object.get()));

    std::string logs = ReadPixelcastLogs();
    EXPECT_NE(std::string::npos, logs.find("CDirectDraw::InitDraw dwWidth123 dwHeight45"));
    EXPECT_NE(std::string::npos, logs.find("CDirectDraw::InitDDraw Failed"));
    EXPECT_NE(std::string::npos, logs.find("CDirectDraw::FreeDraw"));
}

TEST_F(GdiDraw, DestinationFollowsSetHwndExAndAdjustedWnd)
{
    DisplayCall display;
    ASSERT_EQ(0, PIXELCAST_DWSetDisplayCB(object.get(), &display, &OnDisplay));
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), window.hwnd()));
    ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), 64, 48));
    YuvPicture picture(64, 48);
    picture.FillBars();

    RECT dest = {0, 0, 100, 50};
    ASSERT_EQ(0, PIXELCAST_DWSetHwndEx(object.get(), window.hwnd(), &dest, 1));
    window.Clear(RGB(255, 0, 255));
    ASSERT_EQ(0, Draw(object.get(), picture));
    EXPECT_EQ(100, display.destWidth);
    EXPECT_EQ(50, display.destHeight);
    Pixels shown = window.Capture();
    // The GDI mode stretches onto the destination less two pixels.
    EXPECT_LE(ColourDistance(LimitedRangeRgb(kBars[3]), shown.At(96, 46)), 3);
    EXPECT_EQ(RGB(255, 0, 255), shown.At(99, 49));
    EXPECT_EQ(RGB(255, 0, 255), shown.At(150, 20));

    ASSERT_EQ(0, PIXELCAST_DWAdjustedWnd(object.get()));
    ASSERT_EQ(0, Draw(object.get(), picture));
    EXPECT_EQ(kWidth, display.destWidth);
    EXPECT_EQ(kHeight, display.destHeight);
    EXPECT_LE(ColourDistance(LimitedRangeRgb(kBars[3]), window.Capture().At(kWidth - 4, kHeight - 4)), 3);
}

// What the display callback's device context holds in the GDI mode.
struct GdiSurface {
    HGDIOBJ bitmap = nullptr;
    int width = 0, height = 0;
    int changes = 0;  // how often the bitmap differed from the draw before
};

void __stdcall OnGdiDisplay(int, HDC dc, int, int, intptr_t, intptr_t, int, int, int, void* user)
{
    auto* surface = static_cast<GdiSurface*>(user);
    HGDIOBJ current = GetCurrentObject(dc, OBJ_BITMAP);
    BITMAP info = {};
    GetObjectW(current, sizeof(info), &info);
    if (current != surface->bitmap)
        ++surface->changes;
    surface->bitmap = current;
    surface->width = info.bmWidth;
    surface->height = info.bmHeight;
}

// The GDI mode draws into a bitmap made once per picture size: pictures of one size share it, a new
// size gets one of that size, and each shows whole in the window.
TEST_F(GdiDraw, GdiModeMakesItsBitmapOncePerPictureSize)
{
    GdiSurface surface;
    ASSERT_EQ(0, PIXELCAST_DWSetDisplayCB(object.get(), &surface, &OnGdiDisplay));
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), window.hwnd()));
    const SIZE sizes[] = {{64, 48}, {160, 120}, {33, 17}, {64, 48}};
    for (const SIZE& size : sizes) {
        ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), size.cx, size.cy));
        YuvPicture picture(size.cx, size.cy);
        picture.FillBars();
        const int changesBefore = surface.changes;
        for (int i = 0; i < 3; ++i) {
            window.Clear(RGB(255, 0, 255));
            ASSERT_EQ(0, Draw(object.get(), picture));
        }
        EXPECT_EQ(changesBefore + 1, surface.changes) << size.cx << "x" << size.cy;
        EXPECT_EQ(size.cx, surface.width);
        EXPECT_EQ(size.cy, surface.height);
        const Pixels shown = window.Capture();
        // Stretched onto the window less two pixels; probes in the middle of each bar.
        for (int bar = 0; bar < 4; ++bar) {
            const int x = (2 * bar + 1) * (kWidth - 2) / 8;
            const int pictureColumn = x * size.cx / (kWidth - 2);
            EXPECT_LE(ColourDistance(LimitedRangeRgb(kBars[picture.BarOf(pictureColumn)]), shown.At(x, kHeight / 2)), 3)
                << size.cx << "x" << size.cy << " at " << x;
        }
    }
}
}
