#pragma once
#include <windows.h>
#include "cstring.h"

// What a video cell needs of the window that shows it. The video window implements it; tests use a
// plain window. The text calls come from streamhub's channel thread and from tour threads too: they
// store the text and post to the window, never send to or touch a window there (a cross-thread
// SendMessage or ShowWindow would wait for the main thread, which may be waiting for that thread).
class CVideoCellOwner {
public:
    virtual ~CVideoCellOwner() = default;
    // The area the decoder draws the picture into.
    virtual HWND GetPictureWnd() = 0;
    // Receives 5120 (wParam the cell, lParam the status code).
    virtual HWND GetNotifyWnd() = 0;
    // The window's own text line (shown before the first picture); empty clears it. Any thread.
    virtual void PostCaptionText(const CString& text) = 0;
    // The window's title. Any thread.
    virtual void PostTitle(const CString& title) = 0;
    // On the player's thread, over each picture before it goes on screen: what the area draws on top
    // of the picture (dc in device pixels, width x height the picture's bitmap). Nothing by default.
    virtual void DrawOverPicture(HDC dc, int width, int height) {}
};
