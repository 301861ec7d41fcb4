#pragma once
// A borderless window low on the right of the screen for the drawing tests, and what its device
// context shows, read back into memory.
#include <windows.h>
#include "pixels.h"

class DrawWindow {
public:
    DrawWindow(int width, int height);
    ~DrawWindow();
    DrawWindow(const DrawWindow&) = delete;
    DrawWindow& operator=(const DrawWindow&) = delete;

    HWND hwnd() const { return m_hWnd; }
    // Paints the client area one colour (so a test sees what a draw changed).
    void Clear(COLORREF colour);
    // Copies the client area out of the window's device context: what the shared display shows there.
    Pixels Capture() const;
    int width() const { return m_nWidth; }
    int height() const { return m_nHeight; }

private:
    HWND m_hWnd;
    int m_nWidth, m_nHeight;
};

// Runs the thread's pending window messages.
void PumpMessages();
