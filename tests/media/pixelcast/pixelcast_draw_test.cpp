// Drawing into memory: pictures go through each draw mode bound to a real window, and what the draw
// left in memory is read back: the surface that is blitted to the screen (with its overlay) or the GDI
// mode's DIB. Nothing here reads the shared display, so other window tests may run beside it; what
// only the screen shows is in pixelcast_screen_test.cpp.
#include <gtest/gtest.h>
#include <windows.h>
#include <ddraw.h>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>
#include "directdraw.h"
#include "drawobject.h"
#include "drawwindow.h"
#include "gdidraw.h"
#include "pixelcast.h"
#include "pixels.h"
#include "yuvpicture.h"

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct DecodeCall {
    uint8_t first[4] = {};
    int size = 0, width = 0, height = 0;
    intptr_t a = 0;
    int kind = 0;
    void* user = nullptr;
    int calls = 0;
};

void __stdcall OnDecode(uint8_t* memory, int size, int width, int height, intptr_t a, int kind, void* user)
{
    auto* call = static_cast<DecodeCall*>(user);
    int calls = call->calls + 1;
    *call = DecodeCall{};
    // Read here: the memory is only valid during the call.
    memcpy(call->first, memory, 4);
    call->size = size;
    call->width = width;
    call->height = height;
    call->a = a;
    call->kind = kind;
    call->user = user;
    call->calls = calls;
}

// Draws a plain grey picture first and checks that it is what the draw left, so that what is read
// after `picture` is that picture's draw and not one before it; then draws `picture` and reads it.
Pixels DrawAndRead(CDirectDraw* object, YuvPicture& picture)
{
    YuvPicture grey(picture.width(), picture.height());
    grey.Fill(kGrey);
    EXPECT_EQ(0, Draw(object, grey));
    EXPECT_EQ("", ColourMisses(ReadDrawn(object), object->GetDrawMode(), kGrey)) << "grey";
    EXPECT_EQ(0, Draw(object, picture));
    return ReadDrawn(object);
}

class DrawModes : public ::testing::TestWithParam<int> {
protected:
    DrawModes() : window(kWidth, kHeight) {}

    // Binds the object to the window and sets it up in the mode under test.
    void Init(int width, int height)
    {
        object->TestHook().nForceMode = GetParam();
        ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), window.hwnd()));
        ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), width, height));
        ASSERT_EQ(GetParam(), object->GetDrawMode());
    }

    DrawWindow window;
    DrawObject object;
};

TEST_P(DrawModes, BarsWithTightStridedAndOddPlanes)
{
    Init(kWidth, kHeight);
    auto bars = [](int x) { return x * 4 / kWidth; };
    YuvPicture tight(kWidth, kHeight);
    tight.FillBars();
    EXPECT_EQ("", BarMisses(DrawAndRead(object.get(), tight), GetParam(), bars)) << "tight";

    YuvPicture strided(kWidth, kHeight, 40);
    strided.FillBars();
    EXPECT_EQ("", BarMisses(DrawAndRead(object.get(), strided), GetParam(), bars)) << "strided";
}

TEST_P(DrawModes, OddSizeReadsNothingPastItsPlanes)
{
    DrawWindow odd(161, 121);
    object->TestHook().nForceMode = GetParam();
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), odd.hwnd()));
    ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), 161, 121));
    ASSERT_EQ(GetParam(), object->GetDrawMode());
    YuvPicture picture(161, 121, 0, true);
    picture.FillBars();
    const Pixels drawn = DrawAndRead(object.get(), picture);
    ASSERT_EQ(161, drawn.width());
    ASSERT_EQ(121, drawn.height());
    const int mode = GetParam();
    for (int x : {20, 60, 100, 140}) {
        COLORREF want = Expected(mode, kBars[picture.BarOf(x & ~1)]);
        EXPECT_LE(ColourDistance(want, drawn.At(x, 60)), Tolerance(mode)) << x;
    }
}

TEST_P(DrawModes, TwoOsdLinesFromTheBottom)
{
    Init(kWidth, kHeight);
    YuvPicture picture(kWidth, kHeight);
    picture.Fill({16, 128, 128});
    ASSERT_EQ(0, PIXELCAST_DWSetOSDText(object.get(), 0, "HHHH\nHHHH", 20, 40, 1, RGB(255, 255, 255)));
    // Out-of-range entries are ignored; an empty text switches an entry off.
    ASSERT_EQ(0, PIXELCAST_DWSetOSDText(object.get(), 6, "XXXX", 20, 20, 0, RGB(255, 255, 255)));
    ASSERT_EQ(0, PIXELCAST_DWSetOSDText(object.get(), 5, "XXXX", 20, 20, 0, RGB(255, 255, 255)));
    ASSERT_EQ(0, PIXELCAST_DWSetOSDText(object.get(), 5, "", 20, 20, 0, RGB(255, 255, 255)));
    const Pixels drawn = DrawAndRead(object.get(), picture);
    ASSERT_EQ(kWidth, drawn.width());
    ASSERT_LE(ColourDistance(Expected(GetParam(), {16, 128, 128}), drawn.At(kWidth / 2, kHeight / 2)),
              Tolerance(GetParam()));

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    TEXTMETRICA tm = {};
    GetTextMetricsA(memory, &tm);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    // Rows that hold glyph pixels, in the picture as drawn (before any stretching onto the window).
    std::vector<int> rows;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (GetGValue(drawn.At(x, y)) > 128) {
                rows.push_back(y);
                break;
            }
    ASSERT_FALSE(rows.empty());
    const int top = kHeight - 40;
    EXPECT_GE(rows.front(), top);
    EXPECT_LT(rows.front(), top + tm.tmHeight / 2);
    EXPECT_GE(rows.back(), top + tm.tmHeight);
    EXPECT_LT(rows.back(), top + 2 * tm.tmHeight);
    // The second line starts one text height below the first.
    bool second = false;
    for (int y : rows)
        second = second || (y >= top + tm.tmHeight && y < top + tm.tmHeight + tm.tmHeight / 2);
    EXPECT_TRUE(second);
    for (int y : rows)
        EXPECT_GE(y, top) << "nothing drawn above the first line (entry 5 is off)";
}

TEST_P(DrawModes, CallbacksGetTheirArguments)
{
    Init(kWidth, kHeight);
    DisplayCall display;
    DecodeCall decode;
    ASSERT_EQ(0, PIXELCAST_DWSetDisplayCB(object.get(), &display, &OnDisplay));
    ASSERT_EQ(0, PIXELCAST_DWSetDecCB(object.get(), &decode, &OnDecode));
    ASSERT_EQ(0, PIXELCAST_DWSetIndex(object.get(), 7));
    YuvPicture picture(kWidth, kHeight);
    picture.FillBars();
    ASSERT_EQ(0, Draw(object.get(), picture, 11, 22));

    EXPECT_EQ(1, display.calls);
    EXPECT_EQ(7, display.index);
    EXPECT_NE(nullptr, display.dc);
    EXPECT_EQ(kWidth, display.width);
    EXPECT_EQ(kHeight, display.height);
    EXPECT_EQ(11, display.a);
    EXPECT_EQ(22, display.b);
    EXPECT_EQ(kWidth, display.destWidth);
    EXPECT_EQ(kHeight, display.destHeight);
    EXPECT_EQ(0, display.mirror);
    EXPECT_EQ(&display, display.user);

    const int mode = GetParam();
    if (mode == PIXELCAST_MODE_GDI) {
        EXPECT_EQ(0, decode.calls) << "the GDI mode has no surface to hand out";
        return;
    }
    EXPECT_EQ(1, decode.calls);
    EXPECT_EQ(kWidth, decode.width);
    EXPECT_EQ(kHeight, decode.height);
    EXPECT_EQ(11, decode.a);
    EXPECT_EQ(mode == PIXELCAST_MODE_RGB565 ? 2 : 3, decode.kind);
    EXPECT_EQ(&decode, decode.user);
    EXPECT_GE(decode.size, kWidth * kHeight * (mode == PIXELCAST_MODE_YV12 ? 1 : 2));
    // The memory holds this picture: its first pixel in the surface's format.
    const Yuv white = kBars[0];
    if (mode == PIXELCAST_MODE_YV12) {
        EXPECT_EQ(white.y, decode.first[0]);
    } else if (mode == PIXELCAST_MODE_UYVY) {
        EXPECT_EQ((std::vector<int>{white.u, white.y, white.v, white.y}),
                  (std::vector<int>{decode.first[0], decode.first[1], decode.first[2], decode.first[3]}));
    } else {
        uint16_t pixel = static_cast<uint16_t>(decode.first[0] | (decode.first[1] << 8));
        COLORREF want = FullRangeRgb(white);
        EXPECT_EQ(GetRValue(want) >> 3, pixel >> 11);
        EXPECT_EQ(GetGValue(want) >> 2, (pixel >> 5) & 0x3F);
        EXPECT_EQ(GetBValue(want) >> 3, pixel & 0x1F);
    }

    // Without a user value the decode callback is not called; mirroring reaches the display one.
    ASSERT_EQ(0, PIXELCAST_DWSetDecCB(object.get(), nullptr, &OnDecode));
    ASSERT_EQ(0, PIXELCAST_DWSetMirrorMode(object.get(), 1));
    ASSERT_EQ(0, Draw(object.get(), picture, 11, 22));
    EXPECT_EQ(1, decode.calls);
    EXPECT_EQ(2, display.calls);
    EXPECT_EQ(1, display.mirror);
}

// While the display callback runs, another thread changes an OSD entry and the play rectangle.
struct LockProbe {
    CDirectDraw* object = nullptr;
    bool textShouldWait = false;  // what the mode under test should do
    int calls = 0;
    bool textWaited = false;  // the OSD change had to wait for the callback to end
    bool partWaited = false;
    std::vector<HANDLE> threads;
};

void __stdcall ProbeLocks(int, HDC, int, int, intptr_t, intptr_t, int, int, int, void* user)
{
    auto* probe = static_cast<LockProbe*>(user);
    if (probe->calls++ != 0)
        return;
    // A change that should go through gets a generous bound, since a loaded machine may be slow to
    // run its thread; one that should wait for the callback is watched for a second, which only
    // decides in its favour when the machine is slow.
    auto waits = [&](LPTHREAD_START_ROUTINE routine, bool shouldWait) {
        HANDLE thread = CreateThread(nullptr, 0, routine, probe->object, 0, nullptr);
        // A thread left waiting ends once the drawing lets go; the test joins it after the draw.
        probe->threads.push_back(thread);
        return WaitForSingleObject(thread, shouldWait ? 1000 : 30000) == WAIT_TIMEOUT;
    };
    probe->textWaited = waits(
        [](LPVOID o) -> DWORD { return PIXELCAST_DWSetOSDText(static_cast<CDirectDraw*>(o), 1, "x", 0, 0, 0, 0); },
        probe->textShouldWait);
    probe->partWaited = waits(
        [](LPVOID o) -> DWORD { return PIXELCAST_DWSetPlayRect(static_cast<CDirectDraw*>(o), nullptr); }, false);
}

TEST_P(DrawModes, TextLockSpansTheDisplayCallbackOnlyOnSurfaces)
{
    Init(kWidth, kHeight);
    LockProbe probe;
    probe.object = object.get();
    probe.textShouldWait = GetParam() != PIXELCAST_MODE_GDI;
    ASSERT_EQ(0, PIXELCAST_DWSetDisplayCB(object.get(), &probe, &ProbeLocks));
    YuvPicture picture(kWidth, kHeight);
    picture.FillBars();
    ASSERT_EQ(0, Draw(object.get(), picture));
    ASSERT_EQ(1, probe.calls);
    // The surfaces draw the callback and then the texts under the text lock; the GDI mode draws
    // the texts first and calls back after the lock. The play rectangle's lock is never held there.
    EXPECT_EQ(probe.textShouldWait, probe.textWaited);
    EXPECT_FALSE(probe.partWaited);
    for (HANDLE thread : probe.threads) {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 30000));
        CloseHandle(thread);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DrawModes, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(ModeName(info.param)); });

void __stdcall ThrowingDisplay(int, HDC, int, int, intptr_t, intptr_t, int, int, int, void*)
{
    throw std::runtime_error("the host's display callback failed");
}

TEST_F(GdiDraw, AnExceptionFromTheDisplayCallbackEndsAsTheDrawsFailure)
{
    YuvPicture picture(kWidth, kHeight);
    picture.FillBars();
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), window.hwnd()));
    ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), kWidth, kHeight));
    ASSERT_EQ(0, PIXELCAST_DWSetDisplayCB(object.get(), nullptr, ThrowingDisplay));
    EXPECT_EQ(1, Draw(object.get(), picture));
    ASSERT_EQ(0, PIXELCAST_DWSetDisplayCB(object.get(), nullptr, nullptr));
    EXPECT_EQ(0, Draw(object.get(), picture)) << "the object is still usable";
}

TEST_F(GdiDraw, NoPictureBitmapIsAFailureAndTheNextDrawRecovers)
{
    YuvPicture picture(kWidth, kHeight);
    picture.FillBars();
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), window.hwnd()));
    ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), kWidth, kHeight));
    object->TestHook().bNoGdiPicture = true;
    EXPECT_EQ(PIXELCAST_ERR_NO_SURFACE, Draw(object.get(), picture));
    object->TestHook().bNoGdiPicture = false;
    EXPECT_EQ(0, Draw(object.get(), picture));
}

namespace {
// The GDI mode's DIB after a draw of four bars: its size, and the bars named where a probe (the
// middle of each eighth of the width, at half the height) is farther than `tolerance` from the bar
// that `shownBars` bars across the DIB put there, starting at bar `firstBar`.
std::string ScaledBarMisses(const Pixels& drawn, int shownBars, int firstBar, int tolerance)
{
    if (drawn.width() == 0)
        return "nothing to read";
    std::string out;
    for (int i = 0; i < 8; ++i) {
        const int x = (2 * i + 1) * drawn.width() / 16;
        const COLORREF want = LimitedRangeRgb(kBars[firstBar + x * shownBars / drawn.width()]);
        const COLORREF got = drawn.At(x, drawn.height() / 2);
        if (ColourDistance(want, got) > tolerance)
            out += " x=" + std::to_string(x);
    }
    return out;
}

// swscale's limited-range conversion rounds a little differently from the full-size conversion.
constexpr int kScaledTolerance = 8;

struct GdiCell {
    int windowWidth, windowHeight;
    int dibWidth, dibHeight;  // what the draw leaves: the drawn area (2 short of the window) or the picture
    bool barsReadable;
};
}

// A window smaller than the picture gets it converted and scaled in one pass into a DIB of the area
// it is drawn in; as large or larger, the whole picture as before.
TEST_F(GdiDraw, EachWindowSizeGetsTheSizeItShows)
{
    const GdiCell cases[] = {
        {3, 3, 1, 1, false},          {4, 3, 2, 1, false},          {9, 8, 7, 6, false},
        {41, 31, 39, 29, true},       {161, 121, 159, 119, true},   {162, 122, 160, 120, true},
        {319, 240, 317, 238, true},   {320, 239, 318, 237, true},   {320, 240, kWidth, kHeight, true},
        {321, 241, kWidth, kHeight, true}, {641, 481, kWidth, kHeight, true},
    };
    YuvPicture picture(kWidth, kHeight);
    picture.FillBars();
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), window.hwnd()));
    ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), kWidth, kHeight));
    for (const GdiCell& cell : cases) {
        SCOPED_TRACE(std::to_string(cell.windowWidth) + "x" + std::to_string(cell.windowHeight));
        DrawWindow cellWindow(cell.windowWidth, cell.windowHeight);
        ASSERT_EQ(0, PIXELCAST_DWSetHwndEx(object.get(), cellWindow.hwnd(), nullptr, 1));
        ASSERT_EQ(0, Draw(object.get(), picture));
        const Pixels drawn = ReadDrawn(object.get());
        EXPECT_EQ(cell.dibWidth, drawn.width());
        EXPECT_EQ(cell.dibHeight, drawn.height());
        if (cell.barsReadable) {
            EXPECT_EQ("", ScaledBarMisses(drawn, 4, 0, kScaledTolerance));
        }
    }
}

// The window is resized between pictures (the caller says so through AdjustedWnd), and the picture
// changes size mid-stream (a new InitDraw): each draw follows both.
TEST_F(GdiDraw, ResizesAndPictureSizeChangesBetweenDraws)
{
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), window.hwnd()));
    struct Step {
        int windowWidth, windowHeight, pictureWidth, pictureHeight;
        int dibWidth, dibHeight;
    } steps[] = {
        {161, 121, 320, 240, 159, 119}, {201, 151, 320, 240, 199, 149}, {201, 151, 720, 576, 199, 149},
        {97, 75, 720, 576, 95, 73},     {97, 75, 352, 288, 95, 73},     {320, 240, 160, 120, 160, 120},
        {161, 121, 321, 241, 159, 119},
    };
    int pictureWidth = 0, pictureHeight = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.windowWidth) + "x" + std::to_string(step.windowHeight) + " picture " +
                     std::to_string(step.pictureWidth) + "x" + std::to_string(step.pictureHeight));
        SetWindowPos(window.hwnd(), nullptr, 0, 0, step.windowWidth, step.windowHeight, SWP_NOMOVE | SWP_NOZORDER);
        PumpMessages();
        if (step.pictureWidth != pictureWidth || step.pictureHeight != pictureHeight) {
            ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), step.pictureWidth, step.pictureHeight));
            pictureWidth = step.pictureWidth;
            pictureHeight = step.pictureHeight;
        } else {
            ASSERT_EQ(0, PIXELCAST_DWAdjustedWnd(object.get()));
        }
        YuvPicture picture(pictureWidth, pictureHeight, 0, (pictureWidth & 1) != 0);
        picture.FillBars();
        for (int n = 0; n < 2; ++n) {
            ASSERT_EQ(0, Draw(object.get(), picture));
            const Pixels drawn = ReadDrawn(object.get());
            EXPECT_EQ(step.dibWidth, drawn.width());
            EXPECT_EQ(step.dibHeight, drawn.height());
            EXPECT_EQ("", ScaledBarMisses(drawn, 4, 0, kScaledTolerance));
        }
    }
}

// The scaled picture keeps its rows in order: a picture dark in its top half and light in its bottom
// half reads so from the DIB, at the picture's size and scaled.
TEST_F(GdiDraw, TopAndBottomStayInPlaceAtEitherSize)
{
    YuvPicture picture(kWidth, kHeight);
    picture.Fill({16, 128, 128});
    memset(picture.y() + static_cast<size_t>(picture.yStride()) * (kHeight / 2), 235,
           static_cast<size_t>(picture.yStride()) * (kHeight / 2));
    ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), kWidth, kHeight));
    for (int windowWidth : {kWidth, 161}) {
        SCOPED_TRACE(windowWidth);
        DrawWindow cell(windowWidth, windowWidth * 3 / 4);
        ASSERT_EQ(0, PIXELCAST_DWSetHwndEx(object.get(), cell.hwnd(), nullptr, 1));
        ASSERT_EQ(0, Draw(object.get(), picture));
        const Pixels drawn = ReadDrawn(object.get());
        ASSERT_GT(drawn.height(), 8);
        EXPECT_LT(GetGValue(drawn.At(drawn.width() / 2, drawn.height() / 4)), 32) << "the top is dark";
        EXPECT_GT(GetGValue(drawn.At(drawn.width() / 2, drawn.height() * 3 / 4)), 224) << "the bottom is light";
    }
}

// A play rectangle smaller than the picture but larger than the window: only that part is scaled
// into the window, from its even start, mirrored when asked.
TEST_F(GdiDraw, APlayRectangleIsScaledAlone)
{
    DrawWindow cell(81, 61);
    YuvPicture picture(kWidth, kHeight);
    picture.FillBars();
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), cell.hwnd()));
    ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), kWidth, kHeight));
    struct Part {
        RECT rect;
        int firstBar;
        bool mirror;
    } parts[] = {{{0, 0, 160, 120}, 0, false}, {{161, 1, 319, 239}, 2, false}, {{0, 0, 160, 120}, 0, true}};
    for (const Part& part : parts) {
        SCOPED_TRACE(std::to_string(part.rect.left) + (part.mirror ? " mirrored" : ""));
        ASSERT_EQ(0, PIXELCAST_DWSetPlayRect(object.get(), &part.rect));
        ASSERT_EQ(0, PIXELCAST_DWSetMirrorMode(object.get(), part.mirror ? 1 : 0));
        ASSERT_EQ(0, Draw(object.get(), picture));
        const Pixels drawn = ReadDrawn(object.get());
        EXPECT_EQ(79, drawn.width());
        EXPECT_EQ(59, drawn.height());
        EXPECT_EQ("", ScaledBarMisses(drawn, 2, part.firstBar, kScaledTolerance));
    }
}

TEST(Draw, SizesOutsideTheRangeLeaveTheObjectUninitialised)
{
    DrawWindow window(64, 64);
    DrawObject object;
    YuvPicture picture(16, 16);
    picture.FillBars();
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), window.hwnd()));
    const int sizes[][2] = {{0, 16}, {16, 0}, {-4, 16}, {8193, 16}, {16, 8193}};
    for (const auto& s : sizes) {
        EXPECT_EQ(0, PIXELCAST_DWInitDraw(object.get(), s[0], s[1]));
        EXPECT_FALSE(object->IsInitialised()) << s[0] << "x" << s[1];
        EXPECT_EQ(PIXELCAST_ERR_NOT_READY, Draw(object.get(), picture));
    }
    EXPECT_EQ(0, PIXELCAST_DWInitDraw(object.get(), 16, 16));
    EXPECT_TRUE(object->IsInitialised());
    EXPECT_EQ(0, Draw(object.get(), picture));
}

TEST(Draw, DesktopWindowAtSixteenBySixteen)
{
    DrawObject object;
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), GetDesktopWindow()));
    ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), 16, 16));
    EXPECT_TRUE(object->IsInitialised());
    EXPECT_NE(PIXELCAST_MODE_GDI, object->GetDrawMode()) << "DirectDraw works on the desktop window";
    EXPECT_EQ(0, PIXELCAST_DWFreeDraw(object.get()));
}

// The mode the set-up rule gives for a driver's caps.
int ModeForCaps(DWORD caps)
{
    if (caps & DDCAPS_BLTFOURCC)
        return PIXELCAST_MODE_YV12;
    return (caps & DDCAPS_BLT) ? PIXELCAST_MODE_RGB565 : PIXELCAST_MODE_YV12;
}

TEST(Draw, UnforcedTheModeFollowsTheCaps)
{
    DrawWindow window(64, 64);
    IDirectDraw7* dd = nullptr;
    ASSERT_TRUE(SUCCEEDED(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr)));
    DDCAPS caps = {};
    caps.dwSize = sizeof(caps);
    ASSERT_TRUE(SUCCEEDED(dd->GetCaps(&caps, nullptr)));
    dd->Release();

    struct Case {
        bool override;
        DWORD caps;
        int mode;
    };
    const Case cases[] = {
        {false, 0, ModeForCaps(caps.dwCaps)},
        {true, DDCAPS_BLT | DDCAPS_BLTFOURCC, PIXELCAST_MODE_YV12},
        {true, DDCAPS_BLT, PIXELCAST_MODE_RGB565},
        {true, 0, PIXELCAST_MODE_YV12},
    };
    for (const Case& c : cases) {
        DrawObject object;
        object->TestHook().bOverrideCaps = c.override;
        object->TestHook().dwCaps = c.caps;
        ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), window.hwnd()));
        ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), 32, 32));
        EXPECT_EQ(0, object->GetInitResult());
        EXPECT_EQ(c.mode, object->GetDrawMode()) << std::hex << c.caps;
    }
    // No YV12 surface: the same rule ends with UYVY.
    DrawObject object;
    object->TestHook().bOverrideCaps = true;
    object->TestHook().dwCaps = DDCAPS_BLTFOURCC;
    object->TestHook().bNoYv12 = true;
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), window.hwnd()));
    ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), 32, 32));
    EXPECT_EQ(PIXELCAST_MODE_UYVY, object->GetDrawMode());
}

TEST(Draw, FreedSurfacesAnswerNoSurfaceUntilInitAgain)
{
    DrawWindow window(kWidth, kHeight);
    DrawObject object;
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), window.hwnd()));
    ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), kWidth, kHeight));
    ASSERT_NE(PIXELCAST_MODE_GDI, object->GetDrawMode());
    YuvPicture picture(kWidth, kHeight);
    picture.FillBars();
    ASSERT_EQ(0, PIXELCAST_DWFreeDraw(object.get()));
    EXPECT_EQ(PIXELCAST_ERR_NO_SURFACE, Draw(object.get(), picture));
    ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), kWidth, kHeight));
    EXPECT_EQ(0, Draw(object.get(), picture));
}

TEST(Draw, ColourControlsAnswerOneWhereTheDriverHasNone)
{
    DrawWindow window(64, 64);
    DrawObject object;
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), window.hwnd()));
    ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), 32, 32));
    int b = 0, c = 0, s = 0, h = 0;
    EXPECT_EQ(1, PIXELCAST_GetColorParams(object.get(), nullptr, &c, &s, &h));
    // Wine's DirectDraw offers no colour-control interface on the primary surface.
    EXPECT_EQ(1, PIXELCAST_SetColorParams(object.get(), 10, 20, 30, 40, 0));
    EXPECT_EQ(1, PIXELCAST_SetColorParams(object.get(), 10, 20, 30, 40, 1));
    EXPECT_EQ(1, PIXELCAST_GetColorParams(object.get(), &b, &c, &s, &h));
}
}
