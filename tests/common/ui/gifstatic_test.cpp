/*
 * Feeds hand-built GIF data to the picture control and checks what it makes of it: still or
 * animation, frame data, background, size limits and playback. Most tests build bytes with
 * GifBuilder, load them through a global block and then query the control or copy its picture to a
 * memory DC. Cut and malformed data has to be refused or give just the complete frames. The last
 * test puts the control in a real window and samples its picture while it plays.
 */
#include <gtest/gtest.h>
#include <set>
#include "gifbuilder.h"
#include "gifstatic.h"
#include "memorydc.h"

namespace {

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kBlue = RGB(0, 0, 255);

class GifStaticTest : public ::testing::Test {
protected:
    // Pairs with OleUninitialize in TearDown. The controls are locals of the test bodies, so they
    // are destroyed before OLE is closed.
    void SetUp() override { OleInitialize(nullptr); }
    void TearDown() override { OleUninitialize(); }

    // The block is freed as soon as Load returns, so whatever the tests read afterwards can't
    // depend on it. length may be smaller than the data, to imitate a cut file.
    BOOL LoadBytes(CGifStatic& gif, const std::vector<BYTE>& bytes, size_t length)
    {
        HGLOBAL block = GifBuilder::ToGlobal(bytes, length);
        BOOL result = gif.Load(block, static_cast<DWORD>(length));
        GlobalFree(block);
        return result;
    }
    BOOL LoadBytes(CGifStatic& gif, const std::vector<BYTE>& bytes) { return LoadBytes(gif, bytes, bytes.size()); }

    // Copies the picture as it stands now to a fresh DC, so each call is a new sample and pixels
    // from an earlier one can't show through.
    static COLORREF PixelOf(CGifStatic& gif, int x, int y)
    {
        MemoryDC dc(8, 8, RGB(1, 2, 3));
        gif.CopyPicture(dc.dc(), 0, 0);
        return dc.Pixel(x, y);
    }

    // Application and comment blocks around three frames: delay 3 (red, disposal 2), delay 20
    // (green, disposal 3, at (1, 1) 1 x 1) and one without a graphic control extension (blue).
    static GifBuilder ThreeFrames()
    {
        GifBuilder gif(2, 2, GifBuilder::kBlue);
        gif.AppExtension();
        gif.Comment("made by hand");
        gif.Frame(GifBuilder::kRed, 3, 2);
        gif.Comment("second");
        gif.Frame(GifBuilder::kGreen, 20, 3, 1, 1, 1, 1);
        gif.Frame(GifBuilder::kBlue, -1);
        gif.Trailer();
        return gif;
    }
};

TEST_F(GifStaticTest, WaitPerFrameFollowsTheDelay)
{
    // Delays are in hundredths of a second: 5 gives 50 ms and 20 gives 200. The values below 5 in
    // the table, 0 included, wait 100 ms, and -1, a frame without a delay, waits until it is
    // woken.
    struct {
        int delay;
        DWORD ms;
    } cases[] = {{0, 100}, {3, 100}, {4, 100}, {5, 50}, {20, 200}, {-1, INFINITE}};
    for (const auto& c : cases)
        EXPECT_EQ(c.ms, CGifStatic::FrameWaitMs(c.delay)) << c.delay;
}

TEST_F(GifStaticTest, OneFrameIsAStillWithoutThread)
{
    GifBuilder builder(2, 2);
    builder.Comment("still");
    builder.Frame(GifBuilder::kRed, 10);
    builder.Trailer();
    CGifStatic gif;
    ASSERT_TRUE(LoadBytes(gif, builder.Bytes()));
    EXPECT_TRUE(gif.IsGif());
    // A single picture reports no frames, as frames are counted for animations. Play then returns
    // TRUE although nothing is playing.
    EXPECT_EQ(0, gif.GetFrameCount());
    EXPECT_EQ(2, gif.GetPictureSize().cx);
    EXPECT_EQ(TRUE, gif.Play());
    EXPECT_FALSE(gif.IsPlaying());
    EXPECT_EQ(kRed, PixelOf(gif, 1, 1));
}

TEST_F(GifStaticTest, FramesAreCutWithDelaysDisposalsAndPlaces)
{
    GifBuilder builder = ThreeFrames();
    CGifStatic gif;
    ASSERT_TRUE(LoadBytes(gif, builder.Bytes()));
    ASSERT_EQ(3, gif.GetFrameCount());
    EXPECT_EQ(3, gif.GetFrame(0).nDelay);
    EXPECT_EQ(20, gif.GetFrame(1).nDelay);
    // The third frame has no graphic control extension, so its delay is -1, unlike an explicit 0,
    // and its disposal is 0.
    EXPECT_EQ(-1, gif.GetFrame(2).nDelay);
    EXPECT_EQ(2u, gif.GetFrame(0).nDisposal);
    EXPECT_EQ(3u, gif.GetFrame(1).nDisposal);
    EXPECT_EQ(0u, gif.GetFrame(2).nDisposal);
    EXPECT_EQ(1, gif.GetFrame(1).x);
    EXPECT_EQ(1, gif.GetFrame(1).nHeight);
    EXPECT_EQ(kBlue, gif.GetBkColor());  // the file's background entry
}

TEST_F(GifStaticTest, CutAtEveryBlockNeverReadsPastTheData)
{
    GifBuilder builder = ThreeFrames();
    const std::vector<BYTE>& bytes = builder.Bytes();
    const std::vector<size_t>& ends = builder.BlockEnds();
    // Ends: header, app, comment, gce, image(1), comment, gce, image(2), image(3), trailer.
    size_t firstImageEnd = ends[4], secondImageEnd = ends[7], thirdImageEnd = ends[8];
    // Cuts at each byte, not just at block ends, so headers, sub-blocks and pixel data are also
    // broken in the middle. A file that lacks nothing but its trailer still has to give all three
    // frames.
    for (size_t length = 0; length < bytes.size(); ++length) {
        CGifStatic gif;
        BOOL loaded = LoadBytes(gif, bytes, length);
        if (length < firstImageEnd) {
            EXPECT_FALSE(loaded) << length;
        } else if (length >= secondImageEnd) {
            EXPECT_TRUE(loaded) << length;
            EXPECT_EQ(length >= thirdImageEnd ? 3 : 2, gif.GetFrameCount()) << length;
        } else {
            EXPECT_EQ(0, gif.GetFrameCount()) << length;  // one whole frame at most: a still
        }
    }
}

TEST_F(GifStaticTest, BadHeadersFailWithZero)
{
    // In the third case the low three bits of 0x87 are 7, which promises 2^(7+1) = 256 entries of
    // 3 bytes, the 768 named below.
    std::vector<std::vector<BYTE>> cases;
    cases.push_back({'G', 'I', 'F'});
    cases.push_back({'G', 'I', 'F', '8', '9', 'a', 0x13, 0x37, 0xFF, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A});
    // The global table is said to hold 768 bytes; the data ends after 2 of them.
    cases.push_back({'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x87, 0, 0, 1, 2});
    // Header only, then an unknown block.
    cases.push_back({'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x99});
    for (const auto& bytes : cases) {
        CGifStatic gif;
        EXPECT_FALSE(LoadBytes(gif, bytes)) << bytes.size();
        EXPECT_FALSE(gif.IsPrepared());
    }
}

TEST_F(GifStaticTest, ScreensBeyondTheBoundAreRefusedBeforeAnyPicture)
{
    // A tiny file may claim a screen of 65535 x 65535: the memory picture alone would take 16 GB.
    struct {
        int width, height, frames;
        BOOL loaded;
    } cases[] = {{4096, 1, 1, TRUE},       {1, 4096, 2, TRUE},       {4097, 1, 1, FALSE},     {1, 4097, 2, FALSE},
                 {20000, 20000, 1, FALSE}, {20000, 20000, 2, FALSE}, {65535, 65535, 2, FALSE}};
    // The frames are 1 x 1, so the files stay tiny and the claimed screen alone decides. A side of
    // 4096 is accepted and 4097 refused, for width and height alike; one frame takes the still
    // path and two the animated one.
    for (const auto& c : cases) {
        GifBuilder builder(c.width, c.height);
        for (int i = 0; i < c.frames; ++i)
            builder.Frame(GifBuilder::kRed, 10, 0, 0, 0, 1, 1);
        builder.Trailer();
        CGifStatic gif;
        EXPECT_EQ(c.loaded, LoadBytes(gif, builder.Bytes())) << c.width << " x " << c.height;
        EXPECT_EQ(c.loaded, gif.IsPrepared()) << c.width << " x " << c.height;
        EXPECT_EQ(c.loaded ? c.width : 0, gif.GetPictureSize().cx) << c.width << " x " << c.height;
    }
}

TEST_F(GifStaticTest, BackgroundIndexOutsideTheTableKeepsTheFace)
{
    // Index 200 lies far outside the table of 4 entries, so no file colour can be taken and the
    // system's button face colour is used.
    GifBuilder builder(2, 2, 200);
    builder.Frame(GifBuilder::kRed, 10);
    builder.Frame(GifBuilder::kGreen, 10);
    builder.Trailer();
    CGifStatic gif;
    gif.SetBkColor(kGreen);  // nothing loaded yet: changes nothing
    ASSERT_TRUE(LoadBytes(gif, builder.Bytes()));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), gif.GetBkColor());
    // With a picture loaded the setter takes effect. Play has not been called, so the two-frame
    // picture still shows bare background and the pixel is the new colour, not the first frame's
    // red.
    gif.SetBkColor(kGreen);
    EXPECT_EQ(kGreen, PixelOf(gif, 0, 0));
}

TEST_F(GifStaticTest, AnimatesInAWindowAndStopsAtOnce)
{
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                  nullptr);
    ASSERT_TRUE(parent);
    CGifStatic gif;
    ASSERT_TRUE(gif.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), CWnd::FromHandle(parent), 1439));
    GifBuilder builder(2, 2);
    builder.Frame(GifBuilder::kRed, 40);    // 400 ms: long enough to be sampled on a loaded machine
    builder.Frame(GifBuilder::kGreen, -1);  // waits until stopped
    builder.Trailer();
    ASSERT_TRUE(LoadBytes(gif, builder.Bytes()));
    CRect rc;
    gif.GetClientRect(&rc);
    EXPECT_EQ(2, rc.Width());  // the control takes the picture's size
    // For an animation Play returns FALSE even though it starts, the reverse of the still picture;
    // IsPlaying is what tells whether it runs.
    EXPECT_FALSE(gif.Play());
    EXPECT_TRUE(gif.IsPlaying());
    EXPECT_FALSE(gif.Play());  // no second thread

    std::set<COLORREF> seen;
    DWORD start = GetTickCount();
    // Green comes after red and then stays, so the loop can end at the first green sample. Red is
    // up for about 400 ms and sampled roughly every 10 ms; the 3 seconds keep a stuck animation
    // from hanging the test.
    while (GetTickCount() - start < 3000 && seen.count(kGreen) == 0) {
        MSG msg;
        // The windows belong to this thread, so their messages are handled here or not at all
        // while the animation runs.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        seen.insert(PixelOf(gif, 0, 0));
        Sleep(10);
    }
    EXPECT_TRUE(seen.count(kRed));
    EXPECT_TRUE(seen.count(kGreen));

    DWORD before = GetTickCount();
    // The green frame has an infinite wait, so Stop has to wake the player; waiting for the frame
    // to run out would never end.
    gif.Stop();
    EXPECT_LT(GetTickCount() - before, 1000u);
    EXPECT_FALSE(gif.IsPlaying());
    // The picture is released while the control's window still exists, then the control is
    // destroyed before its parent, which would otherwise take the child down with it.
    gif.UnLoad();
    EXPECT_FALSE(gif.IsPrepared());
    gif.DestroyWindow();
    DestroyWindow(parent);
}

}  // namespace
