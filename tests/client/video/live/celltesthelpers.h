#pragma once
#include <windows.h>
#include <mutex>
#include <string>
#include <vector>
#include "video/core/videocellowner.h"
#include "videotesthelpers.h"

namespace VideoTest {
// A plain window as the cell's picture area, a message window for 5120, and the texts the cell posted.
class TestOwner : public CVideoCellOwner {
public:
    // Client area of width x height at (x, y) on the screen.
    TestOwner(int width = 352, int height = 288, int x = 20, int y = 20);
    ~TestOwner() override;
    HWND GetPictureWnd() override { return m_hWnd; }
    HWND GetNotifyWnd() override { return notify.Wnd(); }
    void PostCaptionText(const CString& text) override;
    void PostTitle(const CString& title) override;
    std::vector<std::wstring> Captions();
    std::vector<std::wstring> Titles();
    // The window's pixel as it is on screen.
    COLORREF Pixel(int x, int y);
    MessageSink notify;

private:
    HWND m_hWnd;
    std::mutex m_mutex;
    std::vector<std::wstring> m_captions, m_titles;
};

// A 24-bit memory picture to call a cell's OnDraw on, as the player's drawing thread would.
class MemoryPicture {
public:
    MemoryPicture(int width, int height, COLORREF fill);
    ~MemoryPicture();
    HDC Dc() const { return m_hDc; }
    COLORREF Pixel(int x, int y) const;

private:
    int m_nWidth, m_nHeight;
    HDC m_hDc;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOld;
    uint8_t* m_pBits;
};

std::string ReadFileBytes(const char* path);
}
