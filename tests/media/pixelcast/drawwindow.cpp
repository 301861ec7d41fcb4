/*
 * Puts up a real window for drawing tests and reads its pixels back through GDI. A test typically
 * clears the window to a known colour, lets the code under test draw, then captures the result.
 * Messages are pumped on creation and destruction, as no other loop here serves the window.
 */
#include "drawwindow.h"
#include <cstdint>

namespace {
const wchar_t kClass[] = L"VxPixelcastTestWindow";

void RegisterOnce()
{
    // A class name can be registered only once per module, while tests may create many windows.
    static bool done = false;
    if (done)
        return;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    // Without a background brush DefWindowProcW erases nothing, so it does not paint over what a
    // test drew.
    wc.hbrBackground = nullptr;
    RegisterClassW(&wc);
    done = true;
}
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

DrawWindow::DrawWindow(int width, int height) : m_nWidth(width), m_nHeight(height)
{
    RegisterOnce();
    // Low on the right and never active: test binaries share one display, and others press the
    // mouse further up and keep the keyboard focus in their own windows.
    m_hWnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kClass, L"pixelcast", WS_POPUP, 1280 - 16 - width,
                             1024 - 16 - height, width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    PumpMessages();
}

DrawWindow::~DrawWindow()
{
    DestroyWindow(m_hWnd);
    PumpMessages();
}

void DrawWindow::Clear(COLORREF colour)
{
    HDC dc = GetDC(m_hWnd);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT rc = {0, 0, m_nWidth, m_nHeight};
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    ReleaseDC(m_hWnd, dc);
    // GDI may batch calls; flushing makes the fill take effect before the test goes on.
    GdiFlush();
}

Pixels DrawWindow::Capture() const
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = m_nWidth;
    // A negative height makes the bitmap top-down, so row y starts at y * width.
    bi.bmiHeader.biHeight = -m_nHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC window = GetDC(m_hWnd);
    HDC memory = CreateCompatibleDC(window);
    HBITMAP bitmap = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, m_nWidth, m_nHeight, window, 0, 0, SRCCOPY);
    // The bits are read directly below, so the copy has to be finished first.
    GdiFlush();
    Pixels pixels(m_nWidth, m_nHeight);
    const auto* p = static_cast<const uint32_t*>(bits);
    for (int y = 0; y < m_nHeight; ++y)
        for (int x = 0; x < m_nWidth; ++x) {
            // A pixel is 0x00RRGGBB here but COLORREF is 0x00BBGGRR: 0x00FF8000 becomes RGB(255,
            // 128, 0).
            const uint32_t c = p[static_cast<size_t>(y) * m_nWidth + x];
            pixels.Set(x, y, RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        }
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(m_hWnd, window);
    return pixels;
}
