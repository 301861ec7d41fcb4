/*
 * Gives cell tests a real popup window to draw in and a memory bitmap whose pixels can be read
 * back. Captions and titles posted to the owner collect under one mutex and are handed out as
 * copies. The window's pixel check copies one pixel into a 1 x 1 bitmap and reads it there.
 */
#include "celltesthelpers.h"
#include "tempfolder.h"
#include <cstdio>

namespace VideoTest {
namespace {
LRESULT CALLBACK PictureProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND)
        return 1;  // the picture covers the window
    return DefWindowProcW(wnd, message, wParam, lParam);
}
}

TestOwner::TestOwner(int width, int height, int x, int y)
{
    // Runs once per process, since registering the same class name again would fail.
    static bool registered = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PictureProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VideoTestPicture";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    m_hWnd = CreateWindowExW(0, L"VideoTestPicture", L"", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    UpdateWindow(m_hWnd);
    Pump();
}

TestOwner::~TestOwner() { DestroyWindow(m_hWnd); }

void TestOwner::PostCaptionText(const CString& text)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_captions.push_back(text.GetString());
}

void TestOwner::PostTitle(const CString& title)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_titles.push_back(title.GetString());
}

std::vector<std::wstring> TestOwner::Captions()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_captions;
}

std::vector<std::wstring> TestOwner::Titles()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_titles;
}

COLORREF TestOwner::Pixel(int x, int y)
{
    HDC dc = GetDC(m_hWnd);
    MemoryPicture one(1, 1, RGB(0, 0, 0));
    BitBlt(one.Dc(), 0, 0, 1, 1, dc, x, y, SRCCOPY);
    ReleaseDC(m_hWnd, dc);
    return one.Pixel(0, 0);
}

MemoryPicture::MemoryPicture(int width, int height, COLORREF fill) : m_nWidth(width), m_nHeight(height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height stores the rows top-down, so row 0 is the top line, as the offset in Pixel
    // expects.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    m_hDc = CreateCompatibleDC(nullptr);
    m_hBitmap = CreateDIBSection(m_hDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_pBits = static_cast<uint8_t*>(bits);
    m_hOld = SelectObject(m_hDc, m_hBitmap);
    RECT all = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(m_hDc, &all, brush);
    DeleteObject(brush);
}

MemoryPicture::~MemoryPicture()
{
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(m_hDc, m_hOld);
    DeleteObject(m_hBitmap);
    DeleteDC(m_hDc);
}

COLORREF MemoryPicture::Pixel(int x, int y) const
{
    // GDI may batch drawing calls; the flush completes them before the bits are read directly.
    GdiFlush();
    // Pixels are 4 bytes, blue first, without row padding: at width 352, (2, 1) starts at byte
    // (352 + 2) * 4 = 1416. The point must lie inside the picture.
    const uint8_t* p = m_pBits + (static_cast<size_t>(y) * m_nWidth + x) * 4;
    return RGB(p[2], p[1], p[0]);
}

std::string ReadFileBytes(const char* path)
{
    return TempFolder::ReadFile(path);
}
}
