#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "bars.h"
#include "clip.h"
#include "player.h"

namespace {
LRESULT CALLBACK PictureWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND)
        return 1;  // the picture covers the window
    return DefWindowProcW(wnd, message, wParam, lParam);
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

template <typename Condition>
bool PumpUntil(Condition condition)
{
    return WaitFor([&] {
        Pump();
        return condition();
    });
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

    WNDCLASSW wc = {};
    wc.lpfnWndProc = PictureWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VxPictureTestWnd";
    RegisterClassW(&wc);
    // 1.5 times the picture, so the stretch shows.
    HWND wnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 40, 40, 528, 432, nullptr, nullptr,
                               wc.hInstance, nullptr);
    ASSERT_NE(nullptr, wnd) << "error " << GetLastError();
    UpdateWindow(wnd);
    Pump();

    DecoderHandle* handle = nullptr;
    ASSERT_EQ(0, FRAMECODEC_OpenPlayHandle(nullptr, &handle));
    ASSERT_EQ(0, FRAMECODEC_OpenStream(handle, nullptr, 0, 1572864));
    ASSERT_EQ(0, FRAMECODEC_SetStreamMode(handle, REELFORGE_MODE_FILE));
    ASSERT_EQ(0, FRAMECODEC_SetPlayWnd(handle, wnd));
    DisplayRecorder recorder;
    ASSERT_EQ(0, FRAMECODEC_SetDisplayCallBack(handle, &recorder, &DisplayRecorder::OnDisplay));
    for (size_t i = 0; i < 5; ++i) {
        int mapped = 0;
        FRAMECODEC_GetFrmType(nullptr, clip[i].key ? FRAMECODEC_STREAM_KEY : FRAMECODEC_STREAM_PICTURE, &mapped);
        ASSERT_EQ(0, FRAMECODEC_InputFrameData(handle, clip[i].Data(), clip[i].Length(), mapped, 0, 0));
    }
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

// The play handle keeps what it draws with from picture to picture; a resized window, a new window
// and a window that went away must all still be followed.
TEST(PlayWindow, FollowsAResizeAnotherWindowAndAWindowThatIsGone)
{
    ASSERT_NE(nullptr, SharedDecoder());
    const std::vector<ClipFrame> clip = LoadClip(L"bars-cif.h264");
    ASSERT_EQ(50u, clip.size());
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PictureWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VxPictureFollowWnd";
    RegisterClassW(&wc);
    auto makeWindow = [&](int x) {
        HWND wnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, x, 40, kBarsWidth, kBarsHeight,
                                   nullptr, nullptr, wc.hInstance, nullptr);
        UpdateWindow(wnd);
        Pump();
        return wnd;
    };
    HWND first = makeWindow(40);
    HWND second = makeWindow(420);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);

    DecoderHandle* handle = nullptr;
    ASSERT_EQ(0, FRAMECODEC_OpenPlayHandle(nullptr, &handle));
    ASSERT_EQ(0, FRAMECODEC_OpenStream(handle, nullptr, 0, 1572864));
    ASSERT_EQ(0, FRAMECODEC_SetStreamMode(handle, REELFORGE_MODE_FILE));
    DisplayRecorder recorder;
    ASSERT_EQ(0, FRAMECODEC_SetDisplayCallBack(handle, &recorder, &DisplayRecorder::OnDisplay));
    size_t next = 0;
    auto showTwo = [&] {
        const int target = recorder.calls.load() + 2;
        for (int n = 0; n < 2; ++n, ++next) {
            int mapped = 0;
            FRAMECODEC_GetFrmType(nullptr, clip[next].key ? FRAMECODEC_STREAM_KEY : FRAMECODEC_STREAM_PICTURE, &mapped);
            if (FRAMECODEC_InputFrameData(handle, clip[next].Data(), clip[next].Length(), mapped, 0, 0) != 0)
                return false;
        }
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
