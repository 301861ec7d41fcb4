// Drawing under Xvfb: pictures go through each draw mode into a real window, and the window's
// device context is read back.
#include <gtest/gtest.h>
#include <windows.h>
#include <ddraw.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include "directdraw.h"
#include "drawwindow.h"
#include "logwriter.h"
#include "pixelcast.h"
#include "yuvpicture.h"

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 240;

const char* ModeName(int mode)
{
    static const char* names[] = {"YV12", "UYVY", "RGB565", "GDI"};
    return names[mode];
}

// What a bar looks like on screen in a mode, and how far a pixel may be from it. The RGB565 path
// converts full range and keeps 5 or 6 bits; Wine's driver converts the YUV surfaces full range
// as well; the GDI mode shows xvidcore's limited-range conversion.
COLORREF Expected(int mode, Yuv c) { return mode == PIXELCAST_MODE_GDI ? LimitedRangeRgb(c) : FullRangeRgb(c); }
int Tolerance(int mode) { return mode == PIXELCAST_MODE_GDI ? 3 : 12; }

struct DisplayCall {
    int index = -1;
    HDC dc = nullptr;
    int width = 0, height = 0;
    intptr_t a = 0, b = 0;
    int destWidth = 0, destHeight = 0, mirror = -1;
    void* user = nullptr;
    int calls = 0;
};

struct DecodeCall {
    uint8_t first[4] = {};
    int size = 0, width = 0, height = 0;
    intptr_t a = 0;
    int kind = 0;
    void* user = nullptr;
    int calls = 0;
};

void __stdcall OnDisplay(int index, HDC dc, int width, int height, intptr_t a, intptr_t b, int destWidth,
                         int destHeight, int mirror, void* user)
{
    auto* call = static_cast<DisplayCall*>(user);
    *call = DisplayCall{index, dc, width, height, a, b, destWidth, destHeight, mirror, user, call->calls + 1};
}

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

class DrawObject {
public:
    DrawObject() { EXPECT_EQ(0, PIXELCAST_DWOpenDraw(&m_p)); }
    ~DrawObject() { PIXELCAST_DWCloseDraw(m_p); }
    CDirectDraw* get() const { return m_p; }
    CDirectDraw* operator->() const { return m_p; }

private:
    CDirectDraw* m_p = nullptr;
};

int Draw(CDirectDraw* object, YuvPicture& p, intptr_t a = 0, intptr_t b = 0)
{
    return PIXELCAST_DWDrawYUV420(object, p.y(), p.yStride(), p.u(), p.v(), p.uvStride(), 0, a, b);
}

// Wine's window DC shows a DirectDraw present only after a later one, a little apart (under load,
// later still), and painting the window with GDI in between stops presents from showing in the DC.
// So a case first draws a plain grey picture, then draws its own until the probe point shows the
// colour it should (at most about 5 s). The GDI mode shows at once.
constexpr Yuv kGrey = {128, 128, 128};

// Draws grey, then the picture until a capture of the window satisfies `shown`. On a loaded machine a
// capture can catch the window between two blits, so one matching point is not yet the whole picture.
template <typename Shown>
bool DrawUntil(CDirectDraw* object, DrawWindow& window, YuvPicture& picture, Shown shown)
{
    YuvPicture grey(picture.width(), picture.height());
    grey.Fill(kGrey);
    for (int i = 0; i < 3; ++i) {
        if (Draw(object, grey) != 0)
            return false;
        PumpMessages();
        Sleep(30);
    }
    for (int i = 0; i < 150; ++i) {
        if (Draw(object, picture) != 0)
            return false;
        PumpMessages();
        Sleep(30);
        window.Capture();
        if (shown())
            return true;
    }
    return false;
}

bool DrawUntilShown(CDirectDraw* object, DrawWindow& window, YuvPicture& picture, POINT probe, COLORREF want,
                    int tolerance)
{
    return DrawUntil(object, window, picture,
                     [&] { return ColourDistance(window.Pixel(probe.x, probe.y), want) <= tolerance; });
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

    // Draws until every probe point shows the bar that `bar` names, then keeps that capture.
    template <typename BarAt>
    void DrawAndCapture(YuvPicture& picture, BarAt bar)
    {
        // ExpectBars then names every point that never showed its bar.
        DrawUntil(object.get(), window, picture, [&] { return ShowsBars(bar); });
    }

    template <typename BarAt>
    bool ShowsBars(BarAt bar)
    {
        const int mode = GetParam();
        for (int i = 0; i < 8; ++i) {
            int x = (2 * i + 1) * window.width() / 16;
            for (int y : {window.height() / 4, window.height() / 2, window.height() * 3 / 4})
                if (ColourDistance(Expected(mode, kBars[bar(x)]), window.Pixel(x, y)) > Tolerance(mode))
                    return false;
        }
        return true;
    }

    // Each probe column of the window shows the bar that `bar(column)` names.
    template <typename BarAt>
    void ExpectBars(int pictureWidth, BarAt bar, const char* what)
    {
        const int mode = GetParam();
        for (int i = 0; i < 8; ++i) {
            int x = (2 * i + 1) * window.width() / 16;
            for (int y : {window.height() / 4, window.height() / 2, window.height() * 3 / 4}) {
                COLORREF want = Expected(mode, kBars[bar(x)]);
                COLORREF got = window.Pixel(x, y);
                EXPECT_LE(ColourDistance(want, got), Tolerance(mode))
                    << what << " at " << x << "," << y << ": want " << std::hex << want << " got " << got;
            }
        }
    }

    DrawWindow window;
    DrawObject object;
};

TEST_P(DrawModes, BarsWithTightStridedAndOddPlanes)
{
    Init(kWidth, kHeight);
    YuvPicture tight(kWidth, kHeight);
    tight.FillBars();
    auto bars = [&](int x) { return x * 4 / window.width(); };
    DrawAndCapture(tight, bars);
    ExpectBars(kWidth, bars, "tight");

    YuvPicture strided(kWidth, kHeight, 40);
    strided.FillBars();
    DrawAndCapture(strided, bars);
    ExpectBars(kWidth, bars, "strided");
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
    ASSERT_TRUE(DrawUntilShown(object.get(), odd, picture, POINT{60, 60},
                               Expected(GetParam(), kBars[picture.BarOf(60)]), Tolerance(GetParam())));
    const int mode = GetParam();
    for (int x : {20, 60, 100, 140}) {
        COLORREF want = Expected(mode, kBars[picture.BarOf(x & ~1)]);
        EXPECT_LE(ColourDistance(want, odd.Pixel(x, 60)), Tolerance(mode)) << x;
    }
}

TEST_P(DrawModes, MirrorAndPlayRect)
{
    Init(kWidth, kHeight);
    YuvPicture picture(kWidth, kHeight);
    picture.FillBars();

    auto bars = [&](int x) { return x * 4 / window.width(); };
    auto mirrored = [&](int x) { return 3 - x * 4 / window.width(); };
    auto rightHalf = [&](int x) { return 2 + x * 2 / window.width(); };
    ASSERT_EQ(0, PIXELCAST_DWSetMirrorMode(object.get(), 1));
    DrawAndCapture(picture, mirrored);
    ExpectBars(kWidth, mirrored, "mirrored");
    ASSERT_EQ(0, PIXELCAST_DWSetMirrorMode(object.get(), 0));

    // The right half (bars 2 and 3) fills the window.
    RECT half = {160, 0, 319, 239};
    ASSERT_EQ(0, PIXELCAST_DWSetPlayRect(object.get(), &half));
    DrawAndCapture(picture, rightHalf);
    ExpectBars(kWidth, rightHalf, "right half");

    // Refused rectangles show the whole picture again.
    const RECT refused[] = {{160, 0, kWidth, 239}, {300, 0, 100, 239}, {0, 200, 319, 100}, {-1, 0, 100, 100}};
    for (const RECT& r : refused) {
        ASSERT_EQ(0, PIXELCAST_DWSetPlayRect(object.get(), &half));
        ASSERT_EQ(0, PIXELCAST_DWSetPlayRect(object.get(), &r));
        DrawAndCapture(picture, bars);
        ExpectBars(kWidth, bars, "refused part");
    }
    ASSERT_EQ(0, PIXELCAST_DWSetPlayRect(object.get(), &half));
    ASSERT_EQ(0, PIXELCAST_DWSetPlayRect(object.get(), nullptr));
    DrawAndCapture(picture, bars);
    ExpectBars(kWidth, bars, "no part");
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
    ASSERT_TRUE(DrawUntilShown(object.get(), window, picture, POINT{kWidth / 2, kHeight / 2},
                               Expected(GetParam(), {16, 128, 128}), Tolerance(GetParam())));

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    TEXTMETRICA tm = {};
    GetTextMetricsA(memory, &tm);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    // Rows that hold glyph pixels; the GDI mode shrinks the picture by two pixels.
    std::vector<int> rows;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (GetGValue(window.Pixel(x, y)) > 128) {
                rows.push_back(y);
                break;
            }
    ASSERT_FALSE(rows.empty());
    const int slack = GetParam() == PIXELCAST_MODE_GDI ? 3 : 0;
    const int top = kHeight - 40;
    EXPECT_GE(rows.front(), top - slack);
    EXPECT_LT(rows.front(), top + tm.tmHeight / 2);
    EXPECT_GE(rows.back(), top + tm.tmHeight - slack);
    EXPECT_LT(rows.back(), top + 2 * tm.tmHeight + slack);
    // The second line starts one text height below the first.
    bool second = false;
    for (int y : rows)
        second = second || (y >= top + tm.tmHeight - slack && y < top + tm.tmHeight + tm.tmHeight / 2);
    EXPECT_TRUE(second);
    for (int y : rows)
        EXPECT_GE(y, top - slack) << "nothing drawn above the first line (entry 5 is off)";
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
    auto waits = [&](LPTHREAD_START_ROUTINE routine) {
        HANDLE thread = CreateThread(nullptr, 0, routine, probe->object, 0, nullptr);
        // A thread left waiting ends once the drawing lets go; the test joins it after the draw.
        probe->threads.push_back(thread);
        return WaitForSingleObject(thread, 1000) == WAIT_TIMEOUT;
    };
    probe->textWaited = waits(
        [](LPVOID o) -> DWORD { return PIXELCAST_DWSetOSDText(static_cast<CDirectDraw*>(o), 1, "x", 0, 0, 0, 0); });
    probe->partWaited = waits(
        [](LPVOID o) -> DWORD { return PIXELCAST_DWSetPlayRect(static_cast<CDirectDraw*>(o), nullptr); });
}

TEST_P(DrawModes, TextLockSpansTheDisplayCallbackOnlyOnSurfaces)
{
    Init(kWidth, kHeight);
    LockProbe probe;
    probe.object = object.get();
    ASSERT_EQ(0, PIXELCAST_DWSetDisplayCB(object.get(), &probe, &ProbeLocks));
    YuvPicture picture(kWidth, kHeight);
    picture.FillBars();
    ASSERT_EQ(0, Draw(object.get(), picture));
    ASSERT_EQ(1, probe.calls);
    // The surfaces draw the callback and then the texts under the text lock; the GDI mode draws
    // the texts first and calls back after the lock. The play rectangle's lock is never held there.
    EXPECT_EQ(GetParam() != PIXELCAST_MODE_GDI, probe.textWaited);
    EXPECT_FALSE(probe.partWaited);
    for (HANDLE thread : probe.threads) {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 5000));
        CloseHandle(thread);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DrawModes, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(ModeName(info.param)); });

TEST(Draw, NotReadyBeforeInitAndWhileDisabled)
{
    DrawWindow window(kWidth, kHeight);
    DrawObject object;
    // GDI: a draw would show in the window at once.
    object->TestHook().nForceMode = PIXELCAST_MODE_GDI;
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
    window.Capture();
    EXPECT_EQ(RGB(255, 0, 255), window.Pixel(kWidth / 2, kHeight / 2)) << "nothing drawn";
    RECT dest = {0, 0, 100, 50};
    ASSERT_EQ(0, PIXELCAST_DWSetHwndEx(object.get(), window.hwnd(), &dest, 1));
    EXPECT_EQ(0, Draw(object.get(), picture));
}

void __stdcall ThrowingDisplay(int, HDC, int, int, intptr_t, intptr_t, int, int, int, void*)
{
    throw std::runtime_error("the host's display callback failed");
}

TEST(Draw, AnExceptionFromTheDisplayCallbackEndsAsTheDrawsFailure)
{
    DrawWindow window(kWidth, kHeight);
    DrawObject object;
    object->TestHook().nForceMode = PIXELCAST_MODE_GDI;
    YuvPicture picture(kWidth, kHeight);
    picture.FillBars();
    ASSERT_EQ(0, PIXELCAST_DWSetHwnd(object.get(), window.hwnd()));
    ASSERT_EQ(0, PIXELCAST_DWInitDraw(object.get(), kWidth, kHeight));
    ASSERT_EQ(0, PIXELCAST_DWSetDisplayCB(object.get(), nullptr, ThrowingDisplay));
    EXPECT_EQ(1, Draw(object.get(), picture));
    ASSERT_EQ(0, PIXELCAST_DWSetDisplayCB(object.get(), nullptr, nullptr));
    EXPECT_EQ(0, Draw(object.get(), picture)) << "the object is still usable";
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
    ASSERT_TRUE(window.CaptureDrawn(RGB(255, 0, 255)));
    EXPECT_LE(ColourDistance(LimitedRangeRgb(kBars[0]), window.Pixel(10, 100)), 3);
    ASSERT_EQ(0, PIXELCAST_DWFreeDraw(object.get()));

    std::string logs = ReadPixelcastLogs();
    EXPECT_NE(std::string::npos, logs.find("CDirectDraw::InitDraw dwWidth123 dwHeight45"));
    EXPECT_NE(std::string::npos, logs.find("CDirectDraw::InitDDraw Failed"));
    EXPECT_NE(std::string::npos, logs.find("CDirectDraw::FreeDraw"));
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

namespace {
TEST(Draw, DestinationFollowsSetHwndExAndAdjustedWnd)
{
    DrawWindow window(kWidth, kHeight);
    DrawObject object;
    object->TestHook().nForceMode = PIXELCAST_MODE_GDI;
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
    window.Capture();
    // The GDI mode stretches onto the destination less two pixels.
    EXPECT_LE(ColourDistance(LimitedRangeRgb(kBars[3]), window.Pixel(96, 46)), 3);
    EXPECT_EQ(RGB(255, 0, 255), window.Pixel(99, 49));
    EXPECT_EQ(RGB(255, 0, 255), window.Pixel(150, 20));

    ASSERT_EQ(0, PIXELCAST_DWAdjustedWnd(object.get()));
    ASSERT_EQ(0, Draw(object.get(), picture));
    EXPECT_EQ(kWidth, display.destWidth);
    EXPECT_EQ(kHeight, display.destHeight);
    window.Capture();
    EXPECT_LE(ColourDistance(LimitedRangeRgb(kBars[3]), window.Pixel(kWidth - 4, kHeight - 4)), 3);
}
}

namespace {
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
TEST(Draw, GdiModeMakesItsBitmapOncePerPictureSize)
{
    DrawWindow window(kWidth, kHeight);
    DrawObject object;
    object->TestHook().nForceMode = PIXELCAST_MODE_GDI;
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
        window.Capture();
        // Stretched onto the window less two pixels; probes in the middle of each bar.
        for (int bar = 0; bar < 4; ++bar) {
            const int x = (2 * bar + 1) * (kWidth - 2) / 8;
            const int pictureColumn = x * size.cx / (kWidth - 2);
            EXPECT_LE(
                ColourDistance(LimitedRangeRgb(kBars[picture.BarOf(pictureColumn)]), window.Pixel(x, kHeight / 2)), 3)
                << size.cx << "x" << size.cy << " at " << x;
        }
    }
}
}
