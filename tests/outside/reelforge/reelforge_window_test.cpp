#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <string>
#include "bars.h"
#include "clip.h"
#include "player.h"
#include "pump.h"

namespace {
LRESULT CALLBACK PictureWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND)
        return 1;  // the picture covers the window
    return DefWindowProcW(wnd, message, wParam, lParam);
}

// The window's pixels as they are on screen, read back through its device context.
COLORREF WindowPixel(HWND wnd, int x, int y)
{
    HDC dc = GetDC(wnd);
    HDC mem = CreateCompatibleDC(dc);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, 1, 1, dc, x, y, SRCCOPY);
    GdiFlush();
    const uint32_t bgra = *static_cast<uint32_t*>(bits);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(wnd, dc);
    return RGB((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF);
}

// The tests' picture windows share one class.
LPCWSTR PictureClass()
{
    static const wchar_t kName[] = L"VxPictureTestWnd";
    static const bool registered = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PictureWndProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kName;
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return kName;
}

HWND MakePictureWindow(DWORD style, int x, int y, int width, int height, HWND parent = nullptr)
{
    return CreateWindowExW(0, PictureClass(), L"", style, x, y, width, height, parent, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
}

// A play handle in file mode with a stream of `bufferBytes`, or null.
DecoderHandle* OpenFilePlay(int bufferBytes)
{
    DecoderHandle* handle = nullptr;
    if (FRAMECODEC_OpenPlayHandle(nullptr, &handle) != 0)
        return nullptr;
    if (FRAMECODEC_OpenStream(handle, nullptr, 0, bufferBytes) != 0 ||
        FRAMECODEC_SetStreamMode(handle, REELFORGE_MODE_FILE) != 0) {
        FRAMECODEC_ClosePlayHandle(handle);
        return nullptr;
    }
    return handle;
}

int FeedClipFrame(DecoderHandle* handle, const ClipFrame& frame)
{
    int mapped = 0;
    FRAMECODEC_GetFrmType(nullptr, frame.key ? FRAMECODEC_STREAM_KEY : FRAMECODEC_STREAM_PICTURE, &mapped);
    return FRAMECODEC_InputFrameData(handle, frame.Data(), frame.Length(), mapped, 0, 0);
}

bool BarsInWindow(HWND wnd, double scaleX, double scaleY, std::string* mismatch)
{
    for (const BarSample& s : kBarSamples) {
        const COLORREF c = WindowPixel(wnd, static_cast<int>(s.x * scaleX), static_cast<int>(s.y * scaleY));
        const int rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
        if (!ColourNear(rgb, s.rgb, kColourTolerance)) {
            if (mismatch)
                *mismatch = "bar at " + std::to_string(s.x) + "," + std::to_string(s.y) + " shows (" +
                            std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]) + ")";
            return false;
        }
    }
    return true;
}

// The display callback runs before the picture is stretched onto the window, so the window may lag
// the callback count by one drawing: wait (bounded) for the bars to show.
void ExpectBarsInWindow(HWND wnd, double scaleX, double scaleY)
{
    std::string mismatch;
    bool shown = PumpUntil([&] { return BarsInWindow(wnd, scaleX, scaleY, nullptr); });
    if (!shown)
        BarsInWindow(wnd, scaleX, scaleY, &mismatch);
    EXPECT_TRUE(shown) << mismatch;
}
}

TEST(PlayWindow, ShowsTheClipStretchedToTheWindow)
{
    ASSERT_NE(nullptr, SharedDecoder());
    const std::vector<ClipFrame> clip = LoadClip(L"bars-cif.h264");
    ASSERT_EQ(50u, clip.size());

    // 1.5 times the picture, so the stretch shows.
    HWND wnd = MakePictureWindow(WS_POPUP | WS_VISIBLE, 40, 40, 528, 432);
    ASSERT_NE(nullptr, wnd) << "error " << GetLastError();
    UpdateWindow(wnd);
    Pump();

    DecoderHandle* handle = OpenFilePlay(1572864);
    ASSERT_NE(nullptr, handle);
    ASSERT_EQ(0, FRAMECODEC_SetPlayWnd(handle, wnd));
    DisplayRecorder recorder;
    ASSERT_EQ(0, FRAMECODEC_SetDisplayCallBack(handle, &recorder, &DisplayRecorder::OnDisplay));
    for (size_t i = 0; i < 5; ++i)
        ASSERT_EQ(0, FeedClipFrame(handle, clip[i]));
    ASSERT_TRUE(PumpUntil([&] { return recorder.calls.load() == 5; }));
    ExpectBarsInWindow(wnd, 1.5, 1.5);

    // Painted over, then the last picture again.
    HDC dc = GetDC(wnd);
    RECT all = {0, 0, 528, 432};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(wnd, dc);
    EXPECT_EQ(RGB(0, 0, 0), WindowPixel(wnd, 37, 60));
    ASSERT_EQ(0, FRAMECODEC_FlashWnd(handle));
    ASSERT_TRUE(PumpUntil([&] { return recorder.calls.load() == 6; }));
    ExpectBarsInWindow(wnd, 1.5, 1.5);

    // Half the picture size after a resize.
    SetWindowPos(wnd, nullptr, 0, 0, 176, 144, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    ASSERT_EQ(0, FRAMECODEC_AdjustedWndRect(handle));
    ASSERT_TRUE(PumpUntil([&] { return recorder.calls.load() == 7; }));
    ExpectBarsInWindow(wnd, 0.5, 0.5);

    EXPECT_EQ(0, FRAMECODEC_SetDisplayCallBack(handle, nullptr, nullptr));
    EXPECT_EQ(0, FRAMECODEC_ClosePlayHandle(handle));
    DestroyWindow(wnd);
}

// A window that is not on screen, here because its parent lays its windows out with drawing held, is
// given no picture: nothing is converted for it or drawn into it. Once it shows, the last picture is
// drawn again on request.
TEST(PlayWindow, AWindowOffScreenGetsNoPictureUntilItShowsAgain)
{
    ASSERT_NE(nullptr, SharedDecoder());
    const std::vector<ClipFrame> clip = LoadClip(L"bars-cif.h264");
    ASSERT_EQ(50u, clip.size());
    HWND parent = MakePictureWindow(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 352, 288);
    ASSERT_NE(nullptr, parent);
    HWND wnd = MakePictureWindow(WS_CHILD | WS_VISIBLE, 0, 0, 352, 288, parent);
    ASSERT_NE(nullptr, wnd);
    UpdateWindow(parent);
    Pump();

    DecoderHandle* handle = OpenFilePlay(1572864);
    ASSERT_NE(nullptr, handle);
    ASSERT_EQ(0, FRAMECODEC_SetPlayWnd(handle, wnd));
    DisplayRecorder recorder;
    ASSERT_EQ(0, FRAMECODEC_SetDisplayCallBack(handle, &recorder, &DisplayRecorder::OnDisplay));
    static std::atomic<int> s_decoded{0};
    s_decoded = 0;
    auto onDecode = [](const uint8_t*, int, int, int, uint32_t, uint32_t, void*) { ++s_decoded; };
    REELFORGE_DECODECB decodeCallback = onDecode;
    ASSERT_EQ(0, FRAMECODEC_SetDecCallBack(handle, nullptr, decodeCallback));
    auto feed = [&](size_t i) { return FeedClipFrame(handle, clip[i]); };
    for (size_t i = 0; i < 2; ++i)
        ASSERT_EQ(0, feed(i));
    ASSERT_TRUE(PumpUntil([&] { return recorder.calls.load() == 2; }));
    ExpectBarsInWindow(wnd, 1, 1);

    SendMessageW(parent, WM_SETREDRAW, FALSE, 0);
    ASSERT_FALSE(IsWindowVisible(wnd));
    for (size_t i = 2; i < 6; ++i)
        ASSERT_EQ(0, feed(i));
    // The sixth picture's decoding follows the fifth's drawing, had there been one.
    ASSERT_TRUE(PumpUntil([&] { return s_decoded.load() == 6; }));
    EXPECT_EQ(2, recorder.calls.load()) << "pictures were drawn for a window off screen";

    SendMessageW(parent, WM_SETREDRAW, TRUE, 0);
    HDC dc = GetDC(wnd);
    RECT all = {0, 0, 352, 288};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(wnd, dc);
    const int before = recorder.calls.load();
    ASSERT_EQ(0, FRAMECODEC_FlashWnd(handle));
    ASSERT_TRUE(PumpUntil([&] { return recorder.calls.load() > before; }));
    ExpectBarsInWindow(wnd, 1, 1);

    EXPECT_EQ(0, FRAMECODEC_SetDisplayCallBack(handle, nullptr, nullptr));
    EXPECT_EQ(0, FRAMECODEC_SetDecCallBack(handle, nullptr, nullptr));
    EXPECT_EQ(0, FRAMECODEC_ClosePlayHandle(handle));
    DestroyWindow(parent);
}

// The play handle keeps what it draws with from picture to picture; a resized window, a new window
// and a window that went away must all still be followed.
TEST(PlayWindow, FollowsAResizeAnotherWindowAndAWindowThatIsGone)
{
    ASSERT_NE(nullptr, SharedDecoder());
    const std::vector<ClipFrame> clip = LoadClip(L"bars-cif.h264");
    ASSERT_EQ(50u, clip.size());
    auto makeWindow = [&](int x) {
        HWND wnd = MakePictureWindow(WS_POPUP | WS_VISIBLE, x, 40, kBarsWidth, kBarsHeight);
        UpdateWindow(wnd);
        Pump();
        return wnd;
    };
    HWND first = makeWindow(40);
    HWND second = makeWindow(420);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);

    DecoderHandle* handle = OpenFilePlay(1572864);
    ASSERT_NE(nullptr, handle);
    DisplayRecorder recorder;
    ASSERT_EQ(0, FRAMECODEC_SetDisplayCallBack(handle, &recorder, &DisplayRecorder::OnDisplay));
    size_t next = 0;
    auto showTwo = [&] {
        const int target = recorder.calls.load() + 2;
        for (int n = 0; n < 2; ++n, ++next)
            if (FeedClipFrame(handle, clip[next]) != 0)
                return false;
        return PumpUntil([&] { return recorder.calls.load() == target; });
    };

    ASSERT_EQ(0, FRAMECODEC_SetPlayWnd(handle, first));
    ASSERT_TRUE(showTwo());
    ExpectBarsInWindow(first, 1.0, 1.0);

    // Twice the size: the next pictures fill the new client area, past where the old one ended.
    SetWindowPos(first, nullptr, 0, 0, 2 * kBarsWidth, 2 * kBarsHeight, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    ASSERT_TRUE(showTwo());
    ExpectBarsInWindow(first, 2.0, 2.0);

    ASSERT_EQ(0, FRAMECODEC_SetPlayWnd(handle, second));
    ASSERT_TRUE(showTwo());
    ExpectBarsInWindow(second, 1.0, 1.0);

    // The window goes while the handle draws into it: pictures go on (to no window), and a window
    // bound after that is drawn into again.
    DestroyWindow(second);
    Pump();
    ASSERT_TRUE(showTwo());
    HDC dc = GetDC(first);
    RECT all = {0, 0, 2 * kBarsWidth, 2 * kBarsHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(first, dc);
    ASSERT_EQ(0, FRAMECODEC_SetPlayWnd(handle, first));
    ASSERT_TRUE(showTwo());
    ExpectBarsInWindow(first, 2.0, 2.0);

    EXPECT_EQ(0, FRAMECODEC_SetDisplayCallBack(handle, nullptr, nullptr));
    EXPECT_EQ(0, FRAMECODEC_ClosePlayHandle(handle));
    DestroyWindow(first);
}

namespace {
// What the display callback's device context holds, read from the DIB in memory (top-down, as the
// play handle makes it; Wine reports the height of either kind positive): its size, the
// arguments, the colour at each bar's place scaled to the DIB, and the bar colour GetPixel finds at
// the first bar's place in picture coordinates.
struct SurfaceReader {
    std::atomic<int> calls{0};
    std::atomic<int> bitmapWidth{0}, bitmapHeight{0}, bitCount{0};
    std::atomic<int> width{0}, height{0};
    std::atomic<COLORREF> pictureCoordinatePixel{0};
    COLORREF bars[sizeof(kBarSamples) / sizeof(kBarSamples[0])] = {};
    static void __stdcall OnDisplay(HDC dc, int width, int height, int, uint32_t, uint32_t, int, void* user)
    {
        auto* self = static_cast<SurfaceReader*>(user);
        DIBSECTION dib = {};
        if (GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof(dib), &dib) == sizeof(dib) && dib.dsBm.bmBits) {
            GdiFlush();
            const int w = dib.dsBm.bmWidth, h = dib.dsBm.bmHeight;
            for (size_t i = 0; i < sizeof(kBarSamples) / sizeof(kBarSamples[0]); ++i) {
                const int x = kBarSamples[i].x * w / kBarsWidth, y = kBarSamples[i].y * h / kBarsHeight;
                const auto* row = static_cast<const uint8_t*>(dib.dsBm.bmBits) +
                                  static_cast<intptr_t>(y) * dib.dsBm.bmWidthBytes;
                const int bytes = dib.dsBm.bmBitsPixel / 8;
                self->bars[i] = RGB(row[bytes * x + 2], row[bytes * x + 1], row[bytes * x]);
            }
            self->bitmapWidth = w;
            self->bitmapHeight = h;
            self->bitCount = dib.dsBm.bmBitsPixel;
        }
        self->width = width;
        self->height = height;
        self->pictureCoordinatePixel = GetPixel(dc, kBarSamples[0].x, kBarSamples[0].y);
        ++self->calls;
    }
    std::string BarMisses() const
    {
        std::string out;
        for (size_t i = 0; i < sizeof(kBarSamples) / sizeof(kBarSamples[0]); ++i) {
            const int rgb[3] = {GetRValue(bars[i]), GetGValue(bars[i]), GetBValue(bars[i])};
            if (!ColourNear(rgb, kBarSamples[i].rgb, kColourTolerance))
                out += " bar " + std::to_string(i) + " (" + std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) +
                       "," + std::to_string(rgb[2]) + ")";
        }
        return out;
    }
};

// A play handle drawing into a borderless window of the test's size, fed frame by frame.
class ScaledDraw : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, SharedDecoder());
        bars = LoadClip(L"bars-cif.h264");
        ASSERT_EQ(50u, bars.size());
        wnd = MakePictureWindow(WS_POPUP | WS_VISIBLE, 40, 40, 100, 100);
        ASSERT_NE(nullptr, wnd);
        handle = OpenFilePlay(4194304);
        ASSERT_NE(nullptr, handle);
        ASSERT_EQ(0, FRAMECODEC_SetPlayWnd(handle, wnd));
        ASSERT_EQ(0, FRAMECODEC_SetDisplayCallBack(handle, &reader, &SurfaceReader::OnDisplay));
    }
    void TearDown() override
    {
        if (handle) {
            EXPECT_EQ(0, FRAMECODEC_SetDisplayCallBack(handle, nullptr, nullptr));
            EXPECT_EQ(0, FRAMECODEC_ClosePlayHandle(handle));
        }
        if (wnd)
            DestroyWindow(wnd);
    }
    void Resize(int width, int height)
    {
        SetWindowPos(wnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
        Pump();
        RECT client = {};
        GetClientRect(wnd, &client);
        ASSERT_EQ(width, client.right) << "a borderless window's client area is the window";
        ASSERT_EQ(height, client.bottom);
    }
    // Feeds one frame and waits until it has been drawn.
    bool Show(const ClipFrame& frame)
    {
        const int target = reader.calls.load() + 1;
        if (FeedClipFrame(handle, frame) != 0)
            return false;
        return PumpUntil([&] { return reader.calls.load() == target; });
    }

    std::vector<ClipFrame> bars;
    HWND wnd = nullptr;
    DecoderHandle* handle = nullptr;
    SurfaceReader reader;
};

struct CellSize {
    int width, height;
    bool barsReadable;  // large enough for every bar to keep its colour at its scaled place
};
}

// Every picture is converted at the window's client size into a 32-bit DIB of that size; the display
// callback still gets the picture's size and draws in picture coordinates.
TEST_F(ScaledDraw, EveryCellSizeFromOnePixelToLargerThanThePicture)
{
    const CellSize cases[] = {
        {1, 1, false},   {2, 2, false},     {3, 1, false},     {1, 3, false},     {7, 5, false},
        {45, 37, false}, {161, 121, true},  {176, 144, true},  {351, 287, true},  {352, 288, true},
        {353, 289, true}, {529, 433, true}, {704, 576, true},
    };
    size_t next = 0;
    for (const CellSize& cell : cases) {
        SCOPED_TRACE(std::to_string(cell.width) + "x" + std::to_string(cell.height));
        Resize(cell.width, cell.height);
        ASSERT_TRUE(Show(bars[next++]));
        EXPECT_EQ(cell.width, reader.bitmapWidth.load());
        EXPECT_EQ(cell.height, reader.bitmapHeight.load());
        EXPECT_EQ(32, reader.bitCount.load());
        EXPECT_EQ(kBarsWidth, reader.width.load());
        EXPECT_EQ(kBarsHeight, reader.height.load());
        if (cell.barsReadable) {
            EXPECT_EQ("", reader.BarMisses());
            const COLORREF c = reader.pictureCoordinatePixel.load();
            const int rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
            EXPECT_TRUE(ColourNear(rgb, kBarSamples[0].rgb, kColourTolerance)) << "picture coordinates";
        }
    }
}

// The window changes size between pictures of one stream: each picture is drawn at the size the
// window has when it comes, and what reaches the window shows the whole picture.
TEST_F(ScaledDraw, AResizeWhilePicturesArriveIsFollowedPictureByPicture)
{
    const CellSize steps[] = {{176, 144, true}, {177, 145, true}, {352, 288, true}, {90, 72, false}, {528, 432, true}};
    size_t next = 0;
    for (const CellSize& cell : steps) {
        SCOPED_TRACE(std::to_string(cell.width) + "x" + std::to_string(cell.height));
        Resize(cell.width, cell.height);
        for (int n = 0; n < 3; ++n) {
            ASSERT_TRUE(Show(bars[next++]));
            EXPECT_EQ(cell.width, reader.bitmapWidth.load());
            EXPECT_EQ(cell.height, reader.bitmapHeight.load());
        }
        if (cell.barsReadable) {
            EXPECT_EQ("", reader.BarMisses());
            ExpectBarsInWindow(wnd, cell.width / static_cast<double>(kBarsWidth),
                               cell.height / static_cast<double>(kBarsHeight));
        }
    }
}

// The decoder's picture changes size mid-stream (CIF, D1, CIF): the DIB stays the window's size, the
// callback's size follows the picture, and the bars come back whole after the D1 pictures.
TEST_F(ScaledDraw, APictureSizeChangeMidStreamKeepsTheWindowsSize)
{
    const std::vector<ClipFrame> d1 = LoadClip(L"pattern-d1.h264");
    ASSERT_GE(d1.size(), 3u);
    ASSERT_TRUE(d1[0].key);
    Resize(161, 121);
    struct Step {
        const std::vector<ClipFrame>* clip;
        int width, height;
    } steps[] = {{&bars, kBarsWidth, kBarsHeight}, {&d1, 720, 576}, {&bars, kBarsWidth, kBarsHeight}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.width));
        for (size_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(Show((*step.clip)[i]));
            EXPECT_EQ(161, reader.bitmapWidth.load());
            EXPECT_EQ(121, reader.bitmapHeight.load());
            EXPECT_EQ(step.width, reader.width.load());
            EXPECT_EQ(step.height, reader.height.load());
        }
        if (step.clip == &bars) {
            EXPECT_EQ("", reader.BarMisses());
        }
    }
}
