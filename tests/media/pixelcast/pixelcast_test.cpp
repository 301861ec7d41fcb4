// pixelcast without a window or a sound device: the export table, objects that are not live, the YV12 to RGB24
// conversion and a wave object with no device.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "exportnames.h"
#include "pixelcast.h"
#include "waveout.h"
#include "yuvpicture.h"

namespace {

// Comparing whole sets catches both a name missing from the DLL and one exported beyond the list.
// GetModuleHandleA only finds a module that is already loaded, so the ASSERT on it stops the test
// before the export table is read through null.
TEST(Exports, ExactlyTheTwentySevenNames)
{
    HMODULE module = GetModuleHandleA("pixelcast.dll");
    ASSERT_NE(nullptr, module);
    const std::set<std::string> expected = {
        "PIXELCAST_Initialize",       "PIXELCAST_UnInitialize",    "PIXELCAST_DWOpenDraw",
        "PIXELCAST_DWCloseDraw",      "PIXELCAST_DWSetHwnd",       "PIXELCAST_DWSetHwndEx",
        "PIXELCAST_DWInitDraw",       "PIXELCAST_DWFreeDraw",      "PIXELCAST_DWAdjustedWnd",
        "PIXELCAST_DWDrawYUV420",     "PIXELCAST_DWSetDisplayCB",  "PIXELCAST_DWSetDecCB",
        "PIXELCAST_DWSetIndex",       "PIXELCAST_DWSetMirrorMode", "PIXELCAST_DWSetOSDText",
        "PIXELCAST_DWSetPlayRect",    "PIXELCAST_SetColorParams",  "PIXELCAST_GetColorParams",
        "PIXELCAST_yv12_to_rgb24_c",  "PIXELCAST_WVOpenWave",      "PIXELCAST_WVSetWaveFormat",
        "PIXELCAST_WVSetWriteWaveCB", "PIXELCAST_WVPlayWave",      "PIXELCAST_WVStopWave",
        "PIXELCAST_WVPauseWave",      "PIXELCAST_WVSetVolume",     "PIXELCAST_WVCloseWave",
    };
    // A set drops duplicates, so a name typed twice in the list above would give 26 here instead
    // of weakening the comparison.
    ASSERT_EQ(27u, expected.size());
    EXPECT_EQ(expected, ReadExportNames(module));
}

// UnInitialize answers 1, the value the object calls use for a refusal, so the two return values
// are pinned separately from theirs.
TEST(Exports, InitializeGivesZeroAndUnInitializeOne)
{
    EXPECT_EQ(0, PIXELCAST_Initialize());
    EXPECT_EQ(1, PIXELCAST_UnInitialize());
}

// Every call on a drawing or wave object, made with `draw` and `wave` as its object.
std::vector<std::pair<const char*, std::function<int()>>> ObjectCalls(CDirectDraw* draw, CWaveOut* wave)
{
    // Static because the lambdas run after this function has returned. [=] copies only `draw` and
    // `wave`; the statics are named directly, so the pointers passed to the calls stay valid.
    static RECT rc = {0, 0, 1, 1};
    static int i = 0;
    static uint8_t plane[4] = {};
    static WAVEFORMATEX format = {};
    // Both close calls are in the list, so the "closed" case below also covers closing an object
    // twice.
    return {
        {"DWSetHwnd", [=] { return PIXELCAST_DWSetHwnd(draw, GetDesktopWindow()); }},
        {"DWSetHwndEx", [=] { return PIXELCAST_DWSetHwndEx(draw, GetDesktopWindow(), &rc, 1); }},
        {"DWInitDraw", [=] { return PIXELCAST_DWInitDraw(draw, 16, 16); }},
        {"DWFreeDraw", [=] { return PIXELCAST_DWFreeDraw(draw); }},
        {"DWAdjustedWnd", [=] { return PIXELCAST_DWAdjustedWnd(draw); }},
        {"DWDrawYUV420", [=] { return PIXELCAST_DWDrawYUV420(draw, plane, 2, plane, plane, 1, 0, 0, 0); }},
        {"DWSetDisplayCB", [=] { return PIXELCAST_DWSetDisplayCB(draw, nullptr, nullptr); }},
        {"DWSetDecCB", [=] { return PIXELCAST_DWSetDecCB(draw, nullptr, nullptr); }},
        {"DWSetIndex", [=] { return PIXELCAST_DWSetIndex(draw, 1); }},
        {"DWSetMirrorMode", [=] { return PIXELCAST_DWSetMirrorMode(draw, 1); }},
        {"DWSetOSDText", [=] { return PIXELCAST_DWSetOSDText(draw, 0, "a", 1, 1, 0, 0); }},
        {"DWSetPlayRect", [=] { return PIXELCAST_DWSetPlayRect(draw, &rc); }},
        {"SetColorParams", [=] { return PIXELCAST_SetColorParams(draw, 1, 2, 3, 4, 0); }},
        {"GetColorParams", [=] { return PIXELCAST_GetColorParams(draw, &i, &i, &i, &i); }},
        {"DWCloseDraw", [=] { return PIXELCAST_DWCloseDraw(draw); }},
        {"WVSetWaveFormat", [=] { return PIXELCAST_WVSetWaveFormat(wave, &format, 100); }},
        {"WVSetWriteWaveCB", [=] { return PIXELCAST_WVSetWriteWaveCB(wave, nullptr, nullptr); }},
        {"WVPlayWave", [=] { return PIXELCAST_WVPlayWave(wave); }},
        {"WVStopWave", [=] { return PIXELCAST_WVStopWave(wave); }},
        {"WVPauseWave", [=] { return PIXELCAST_WVPauseWave(wave, 1); }},
        {"WVSetVolume", [=] { return PIXELCAST_WVSetVolume(wave, 50); }},
        {"WVCloseWave", [=] { return PIXELCAST_WVCloseWave(wave); }},
    };
}

// Four kinds of bad pointer go through the 22 calls of ObjectCalls, and each call has to answer 1.
// Two live objects stay open throughout to show that the refusals did not disturb them.
TEST(Exports, EveryObjectCallRefusesAnObjectThatIsNotLive)
{
    EXPECT_EQ(1, PIXELCAST_DWOpenDraw(nullptr));
    EXPECT_EQ(1, PIXELCAST_WVOpenWave(nullptr));
    CDirectDraw *draw = nullptr, *closedDraw = nullptr;
    CWaveOut *wave = nullptr, *closedWave = nullptr;
    ASSERT_EQ(0, PIXELCAST_DWOpenDraw(&draw));
    ASSERT_EQ(0, PIXELCAST_WVOpenWave(&wave));
    // Opened while `draw` and `wave` are live, and closed with no open after them, so the closed
    // pointers cannot coincide with a live object.
    ASSERT_EQ(0, PIXELCAST_DWOpenDraw(&closedDraw));
    ASSERT_EQ(0, PIXELCAST_WVOpenWave(&closedWave));
    ASSERT_EQ(0, PIXELCAST_DWCloseDraw(closedDraw));
    ASSERT_EQ(0, PIXELCAST_WVCloseWave(closedWave));

    // In the third case both pointers are live but swapped, so knowing the address is not enough
    // and the kind must count too. In the last, 0x10 lies in the unmapped lowest part of the
    // address space, so the refusal has to come without reading the object.
    const struct {
        const char* what;
        CDirectDraw* draw;
        CWaveOut* wave;
    } cases[] = {
        {"null", nullptr, nullptr},
        {"closed", closedDraw, closedWave},
        {"of the other kind", reinterpret_cast<CDirectDraw*>(wave), reinterpret_cast<CWaveOut*>(draw)},
        {"never handed out", reinterpret_cast<CDirectDraw*>(0x10), reinterpret_cast<CWaveOut*>(0x10)},
    };
    for (const auto& c : cases) {
        // The list is built anew for each case because the lambdas hold copies of the pointers
        // they were made with.
        for (const auto& call : ObjectCalls(c.draw, c.wave))
            EXPECT_EQ(1, call.second()) << call.first << " with an object " << c.what;
    }
    // These two objects were just passed to each other's calls, close included. They must still
    // accept a call and then close normally.
    EXPECT_EQ(0, PIXELCAST_DWSetIndex(draw, 1)) << "the live objects were left alone";
    EXPECT_EQ(0, PIXELCAST_WVSetVolume(wave, 50));
    EXPECT_EQ(0, PIXELCAST_DWCloseDraw(draw));
    EXPECT_EQ(0, PIXELCAST_WVCloseWave(wave));
}

// Converts a picture with the export into a buffer with a guard border and returns the buffer.
struct Rgb24 {
    int stride;
    std::vector<uint8_t> bytes;  // 64 guard bytes before and after the rows
    // Rows hold blue, green, red, while RGB takes red first, hence the reversed indices. With a
    // stride of 197, pixel (2, 1) starts at byte 64 + 197 + 6 = 267.
    COLORREF At(int x, int y) const
    {
        const uint8_t* p = &bytes[64 + static_cast<size_t>(y) * stride + x * 3];
        return RGB(p[2], p[1], p[0]);
    }
};

// A heightSign of -1 passes a negative height, which asks for the rows in reverse order. The
// failure check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a
// value.
Rgb24 Convert(YuvPicture& p, int heightSign)
{
    Rgb24 out;
    // Five spare bytes per row make the stride differ from width * 3, so code that assumes packed
    // rows misplaces every row after the first. A 64 x 8 picture gets a stride of 197 and a buffer
    // of 128 + 1576 = 1704 bytes.
    out.stride = p.width() * 3 + 5;
    out.bytes.assign(128 + static_cast<size_t>(out.stride) * p.height(), 0xA5);
    EXPECT_EQ(0, PIXELCAST_yv12_to_rgb24_c(out.bytes.data() + 64, out.stride, p.y(), p.u(), p.v(), p.yStride(),
                                           p.uvStride(), p.width(), heightSign * p.height()));
    return out;
}

TEST(Yv12ToRgb24, BarsAsBgrBytesWithTheCallersStrides)
{
    struct Case {
        int width, height, padding;
    };
    // Padding 13 separates the source stride from the width, 37 x 9 has an odd width and height,
    // and 1 x 1 has less than one full chroma block.
    const Case cases[] = {{64, 8, 0}, {64, 8, 13}, {37, 9, 0}, {1, 1, 0}};
    for (const Case& c : cases) {
        YuvPicture picture(c.width, c.height, c.padding, true);
        picture.FillBars();
        // Make the last row differ, so a flip shows.
        memset(picture.y() + (c.height - 1) * picture.yStride(), 235, c.width);
        for (int sign : {1, -1}) {
            Rgb24 out = Convert(picture, sign);
            for (int y = 0; y < c.height; ++y) {
                // Flipped, output row 0 of an 8-row picture must come from source row 7, the one
                // overwritten with 235.
                int source = sign > 0 ? y : c.height - 1 - y;
                for (int x = 0; x < c.width; ++x) {
                    // Two columns share one chroma sample, so an odd x is judged by the even
                    // column on its left: x = 13 looks up the bar at 12.
                    Yuv want = kBars[picture.BarOf(x & ~1)];
                    // Only Y was overwritten in the last row, so the bar's U and V still apply
                    // there.
                    if (source == c.height - 1)
                        want.y = 235;
                    EXPECT_LE(ColourDistance(LimitedRangeRgb(want), out.At(x, y)), 2)
                        << c.width << "x" << c.height << " sign " << sign << " at " << x << "," << y;
                }
            }
            // One index walks both borders, the first 64 bytes forwards and the last 64 backwards
            // from the end.
            for (int i = 0; i < 64; ++i) {
                ASSERT_EQ(0xA5, out.bytes[i]) << "written before the buffer";
                ASSERT_EQ(0xA5, out.bytes[out.bytes.size() - 1 - i]) << "written after the buffer";
            }
        }
    }
}

TEST(Yv12ToRgb24, RefusesNullPlanesAndEmptySizes)
{
    // Large enough for a valid 4 x 4 call: 4 rows of 12 bytes need 48 of `out`, and the Y plane
    // needs all 16 of `plane`. Each call below spoils a single argument, so the 1 can only be due
    // to that one.
    uint8_t plane[16] = {}, out[64] = {};
    EXPECT_EQ(1, PIXELCAST_yv12_to_rgb24_c(nullptr, 12, plane, plane, plane, 4, 2, 4, 4));
    EXPECT_EQ(1, PIXELCAST_yv12_to_rgb24_c(out, 12, plane, nullptr, plane, 4, 2, 4, 4));
    EXPECT_EQ(1, PIXELCAST_yv12_to_rgb24_c(out, 12, plane, plane, plane, 4, 2, 0, 4));
    EXPECT_EQ(1, PIXELCAST_yv12_to_rgb24_c(out, 12, plane, plane, plane, 4, 2, 4, 0));
}

// Reports the buffer as completely filled without writing to it; only the number of calls matters
// here.
int __stdcall CountCalls(uint8_t*, int size, void* user)
{
    ++*static_cast<int*>(user);
    return size;
}

TEST(Wave, WithoutADevicePlayAnswersZeroAndStaysClosed)
{
    CWaveOut* wave = nullptr;
    ASSERT_EQ(0, PIXELCAST_WVOpenWave(&wave));
    // 8000 mono samples of 2 bytes make 16000 bytes a second, so the 640-byte buffers set below
    // last 40 ms each.
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    int calls = 0;
    ASSERT_EQ(0, PIXELCAST_WVSetWaveFormat(wave, &format, 640));
    ASSERT_EQ(0, PIXELCAST_WVSetWriteWaveCB(wave, &CountCalls, &calls));
    // Play answers 0 even though no device opens. The caller can tell only from the state and the
    // null device checked next.
    EXPECT_EQ(0, PIXELCAST_WVPlayWave(wave));
    EXPECT_EQ(2, wave->GetState());
    EXPECT_EQ(nullptr, wave->GetDevice());
    // Volume, pause and stop are accepted without a device as well.
    EXPECT_EQ(0, PIXELCAST_WVSetVolume(wave, 50));
    EXPECT_EQ(0, PIXELCAST_WVPauseWave(wave, 1));
    EXPECT_EQ(0, PIXELCAST_WVStopWave(wave));
    // Longer than two 40 ms buffers, so a fill made late by another thread would still be counted
    // before the check.
    Sleep(100);
    EXPECT_EQ(0, calls);
    // Closed while `calls` is still in scope, because the object was given its address.
    EXPECT_EQ(0, PIXELCAST_WVCloseWave(wave));
}
}
