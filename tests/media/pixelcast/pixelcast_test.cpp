// pixelcast without a window or a sound device: the export table, null objects, the YV12 to RGB24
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

TEST(Exports, ExactlyTheTwentySevenNames)
{
    HMODULE module = GetModuleHandleA("pixelcast.dll");
    ASSERT_NE(nullptr, module);
    const std::set<std::string> expected = {
        "PIXELCAST_Initialize", "PIXELCAST_UnInitialize", "PIXELCAST_DWOpenDraw", "PIXELCAST_DWCloseDraw",
        "PIXELCAST_DWSetHwnd", "PIXELCAST_DWSetHwndEx", "PIXELCAST_DWInitDraw", "PIXELCAST_DWFreeDraw",
        "PIXELCAST_DWAdjustedWnd", "PIXELCAST_DWDrawYUV420", "PIXELCAST_DWSetDisplayCB", "PIXELCAST_DWSetDecCB",
        "PIXELCAST_DWSetIndex", "PIXELCAST_DWSetMirrorMode", "PIXELCAST_DWSetOSDText", "PIXELCAST_DWSetPlayRect",
        "PIXELCAST_SetColorParams", "PIXELCAST_GetColorParams", "PIXELCAST_yv12_to_rgb24_c",
        "PIXELCAST_WVOpenWave", "PIXELCAST_WVSetWaveFormat", "PIXELCAST_WVSetWriteWaveCB", "PIXELCAST_WVPlayWave",
        "PIXELCAST_WVStopWave", "PIXELCAST_WVPauseWave", "PIXELCAST_WVSetVolume", "PIXELCAST_WVCloseWave",
    };
    ASSERT_EQ(27u, expected.size());
    EXPECT_EQ(expected, ReadExportNames(module));
}

TEST(Exports, InitializeAndUnInitializeAnswerAsSpecified)
{
    EXPECT_EQ(0, PIXELCAST_Initialize());
    EXPECT_EQ(1, PIXELCAST_UnInitialize());
}

TEST(Exports, EveryObjectCallAnswersOneForNull)
{
    RECT rc = {0, 0, 1, 1};
    int i = 0;
    uint8_t plane[4] = {};
    WAVEFORMATEX format = {};
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"DWOpenDraw", [] { return PIXELCAST_DWOpenDraw(nullptr); }},
        {"DWCloseDraw", [] { return PIXELCAST_DWCloseDraw(nullptr); }},
        {"DWSetHwnd", [] { return PIXELCAST_DWSetHwnd(nullptr, GetDesktopWindow()); }},
        {"DWSetHwndEx", [&] { return PIXELCAST_DWSetHwndEx(nullptr, GetDesktopWindow(), &rc, 1); }},
        {"DWInitDraw", [] { return PIXELCAST_DWInitDraw(nullptr, 16, 16); }},
        {"DWFreeDraw", [] { return PIXELCAST_DWFreeDraw(nullptr); }},
        {"DWAdjustedWnd", [] { return PIXELCAST_DWAdjustedWnd(nullptr); }},
        {"DWDrawYUV420", [&] { return PIXELCAST_DWDrawYUV420(nullptr, plane, 2, plane, plane, 1, 0, 0, 0); }},
        {"DWSetDisplayCB", [] { return PIXELCAST_DWSetDisplayCB(nullptr, nullptr, nullptr); }},
        {"DWSetDecCB", [] { return PIXELCAST_DWSetDecCB(nullptr, nullptr, nullptr); }},
        {"DWSetIndex", [] { return PIXELCAST_DWSetIndex(nullptr, 1); }},
        {"DWSetMirrorMode", [] { return PIXELCAST_DWSetMirrorMode(nullptr, 1); }},
        {"DWSetOSDText", [] { return PIXELCAST_DWSetOSDText(nullptr, 0, "a", 1, 1, 0, 0); }},
        {"DWSetPlayRect", [&] { return PIXELCAST_DWSetPlayRect(nullptr, &rc); }},
        {"SetColorParams", [] { return PIXELCAST_SetColorParams(nullptr, 1, 2, 3, 4, 0); }},
        {"GetColorParams", [&] { return PIXELCAST_GetColorParams(nullptr, &i, &i, &i, &i); }},
        {"WVOpenWave", [] { return PIXELCAST_WVOpenWave(nullptr); }},
        {"WVSetWaveFormat", [&] { return PIXELCAST_WVSetWaveFormat(nullptr, &format, 100); }},
        {"WVSetWriteWaveCB", [] { return PIXELCAST_WVSetWriteWaveCB(nullptr, nullptr, nullptr); }},
        {"WVPlayWave", [] { return PIXELCAST_WVPlayWave(nullptr); }},
        {"WVStopWave", [] { return PIXELCAST_WVStopWave(nullptr); }},
        {"WVPauseWave", [] { return PIXELCAST_WVPauseWave(nullptr, 1); }},
        {"WVSetVolume", [] { return PIXELCAST_WVSetVolume(nullptr, 50); }},
        {"WVCloseWave", [] { return PIXELCAST_WVCloseWave(nullptr); }},
    };
    for (const auto& c : calls)
        EXPECT_EQ(1, c.second()) << c.first;
}

// Converts a picture with the export into a buffer with a guard border and returns the buffer.
struct Rgb24 {
    int stride;
    std::vector<uint8_t> bytes;  // 64 guard bytes before and after the rows
    COLORREF At(int x, int y) const
    {
        const uint8_t* p = &bytes[64 + static_cast<size_t>(y) * stride + x * 3];
        return RGB(p[2], p[1], p[0]);
    }
};

Rgb24 Convert(YuvPicture& p, int heightSign)
{
    Rgb24 out;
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
    const Case cases[] = {{64, 8, 0}, {64, 8, 13}, {37, 9, 0}, {1, 1, 0}};
    for (const Case& c : cases) {
        YuvPicture picture(c.width, c.height, c.padding, true);
        picture.FillBars();
        // Make the last row differ, so a flip shows.
        memset(picture.y() + (c.height - 1) * picture.yStride(), 235, c.width);
        for (int sign : {1, -1}) {
            Rgb24 out = Convert(picture, sign);
            for (int y = 0; y < c.height; ++y) {
                int source = sign > 0 ? y : c.height - 1 - y;
                for (int x = 0; x < c.width; ++x) {
                    Yuv want = kBars[picture.BarOf(x & ~1)];
                    if (source == c.height - 1)
                        want.y = 235;
                    EXPECT_LE(ColourDistance(LimitedRangeRgb(want), out.At(x, y)), 2)
                        << c.width << "x" << c.height << " sign " << sign << " at " << x << "," << y;
                }
            }
            for (int i = 0; i < 64; ++i) {
                ASSERT_EQ(0xA5, out.bytes[i]) << "written before the buffer";
                ASSERT_EQ(0xA5, out.bytes[out.bytes.size() - 1 - i]) << "written after the buffer";
            }
        }
    }
}

TEST(Yv12ToRgb24, RefusesNullPlanesAndEmptySizes)
{
    uint8_t plane[16] = {}, out[64] = {};
    EXPECT_EQ(1, PIXELCAST_yv12_to_rgb24_c(nullptr, 12, plane, plane, plane, 4, 2, 4, 4));
    EXPECT_EQ(1, PIXELCAST_yv12_to_rgb24_c(out, 12, plane, nullptr, plane, 4, 2, 4, 4));
    EXPECT_EQ(1, PIXELCAST_yv12_to_rgb24_c(out, 12, plane, plane, plane, 4, 2, 0, 4));
    EXPECT_EQ(1, PIXELCAST_yv12_to_rgb24_c(out, 12, plane, plane, plane, 4, 2, 4, 0));
}

int __stdcall CountCalls(uint8_t*, int size, void* user)
{
    ++*static_cast<int*>(user);
    return size;
}

TEST(Wave, WithoutADevicePlayAnswersZeroAndStaysClosed)
{
    CWaveOut* wave = nullptr;
    ASSERT_EQ(0, PIXELCAST_WVOpenWave(&wave));
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    int calls = 0;
    ASSERT_EQ(0, PIXELCAST_WVSetWaveFormat(wave, &format, 640));
    ASSERT_EQ(0, PIXELCAST_WVSetWriteWaveCB(wave, &CountCalls, &calls));
    EXPECT_EQ(0, PIXELCAST_WVPlayWave(wave));
    EXPECT_EQ(2, wave->GetState());
    EXPECT_EQ(nullptr, wave->GetDevice());
    EXPECT_EQ(0, PIXELCAST_WVSetVolume(wave, 50));
    EXPECT_EQ(0, PIXELCAST_WVPauseWave(wave, 1));
    EXPECT_EQ(0, PIXELCAST_WVStopWave(wave));
    Sleep(100);
    EXPECT_EQ(0, calls);
    EXPECT_EQ(0, PIXELCAST_WVCloseWave(wave));
}
}
