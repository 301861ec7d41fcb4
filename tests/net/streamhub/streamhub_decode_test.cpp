#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <string>
#include "enginefixture.h"
#include "fakedirserver.h"
#include "fakertspserver.h"
#include "fakewire.h"
#include "streamhub.h"

namespace {
struct Decoded {
    std::atomic<int> pictures{0};
    std::atomic<int> width{0};
    std::atomic<int> height{0};
    std::atomic<int> length{0};
    std::atomic<int> frames{0};
};
void __stdcall OnDecoded(const uint8_t*, int length, int width, int height, uint32_t, uint32_t, void* user)
{
    auto* d = static_cast<Decoded*>(user);
    d->width = width;
    d->height = height;
    d->length = length;
    ++d->pictures;
}
void CALLBACK OnData(const char*, int, int, uint32_t, uint32_t, void* user) { ++static_cast<Decoded*>(user)->frames; }
}

// The frames of a live channel reach the decoder through framecodec and come out as pictures.
TEST(StreamhubDecode, LiveFramesDecodeToPicturesInAView)
{
    ASSERT_EQ(0, STREAMHUB_Initialize(nullptr));
    CFakeDirServer dir;
    CFakeRtspServer rtsp;
    FakeRtspScript script;
    script.frameIntervalMs = 40;
    ASSERT_TRUE(dir.Start());
    ASSERT_TRUE(rtsp.Start(ReadClip(), script));
    std::string codec;
    FakeWire::PutU32(codec, 0);
    dir.On(3, 1, CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("", "127.0.0.1", "", rtsp.Port()) + codec));
    STREAMHUB_SetDirSvr(dir.Host(), dir.Port());
    STREAMHUB_SetSession("S");
    HWND window = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 360, 300, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    STREAMHUB_HANDLE h = 0;
    ASSERT_EQ(0, STREAMHUB_OpenRealPlay("DEV", 0, 0, 0, 0, &h));
    Decoded d;
    STREAMHUB_SetRealDataCallBack(h, &d, OnData);
    STREAMHUB_SetRealDecCallBack(h, &d, reinterpret_cast<void*>(&OnDecoded));
    ASSERT_EQ(0, STREAMHUB_StartRealPlay(h, window));
    for (int i = 0; i < 1500 && d.pictures < 10; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(10);
    }
    EXPECT_EQ(0, STREAMHUB_GetDivRect(h, 0, 0));  // a view is open
    // A capture that cannot be written is reported as the failure it is, in either format.
    EXPECT_NE(0, STREAMHUB_CaptureBMP(h, "Z:\\no\\such\\folder\\x.bmp"));
    EXPECT_NE(0, STREAMHUB_CaptureJPEG(h, "Z:\\no\\such\\folder\\x.jpg"));
    EXPECT_EQ(0, STREAMHUB_StopRealPlay(h));
    EXPECT_GE(d.pictures.load(), 10);
    EXPECT_EQ(352, d.width.load());
    EXPECT_EQ(288, d.height.load());
    EXPECT_EQ(352 * 288 * 3 / 2, d.length.load());
    // Every picture came from a frame the data callback also got, but for one: the receive thread feeds
    // the decoder before the callback, and a stop between the two leaves that frame unreported.
    EXPECT_LE(d.pictures.load(), d.frames.load() + 1);
    EXPECT_EQ(0, STREAMHUB_CloseRealPlay(h));
    DestroyWindow(window);
    rtsp.Stop();
    dir.Stop();
    EXPECT_EQ(0, STREAMHUB_UnInitialize());
}
