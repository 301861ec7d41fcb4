#pragma once
// A borderless window low on the right of the screen for the drawing tests, and what its device
// context shows, read back into memory.
#include <windows.h>
#include <cstdint>
#include <vector>

class DrawWindow {
public:
    DrawWindow(int width, int height);
    ~DrawWindow();
    DrawWindow(const DrawWindow&) = delete;
    DrawWindow& operator=(const DrawWindow&) = delete;

    HWND hwnd() const { return m_hWnd; }
    // Paints the client area one colour (so a test sees what a draw changed).
    void Clear(COLORREF colour);
    // Copies the client area out of the window's device context.
    void Capture();
    // DirectDraw presents on its own thread: captures until the window no longer shows the clear
    // colour at its centre (at most 2 s); false when it never changed.
    bool CaptureDrawn(COLORREF cleared);
    COLORREF Pixel(int x, int y) const;
    int width() const { return m_nWidth; }
    int height() const { return m_nHeight; }

private:
    HWND m_hWnd;
    int m_nWidth, m_nHeight;
    std::vector<uint32_t> m_pixels;
};

// Runs the thread's pending window messages.
void PumpMessages();
