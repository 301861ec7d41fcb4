#include "drawwindow.h"

namespace {
const wchar_t kClass[] = L"VxPixelcastTestWindow";

void RegisterOnce()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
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
    GdiFlush();
}

void DrawWindow::Capture()
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = m_nWidth;
    bi.bmiHeader.biHeight = -m_nHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC window = GetDC(m_hWnd);
    HDC memory = CreateCompatibleDC(window);
    HBITMAP bitmap = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, m_nWidth, m_nHeight, window, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    m_pixels.assign(p, p + static_cast<size_t>(m_nWidth) * m_nHeight);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(m_hWnd, window);
}

COLORREF DrawWindow::Pixel(int x, int y) const
{
    uint32_t p = m_pixels[static_cast<size_t>(y) * m_nWidth + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool DrawWindow::CaptureDrawn(COLORREF cleared)
{
    for (int i = 0; i < 100; ++i) {
        Capture();
        if (Pixel(m_nWidth / 2, m_nHeight / 2) != cleared && Pixel(m_nWidth / 4, m_nHeight / 4) != cleared)
            return true;
        PumpMessages();
        Sleep(20);
    }
    return false;
}
