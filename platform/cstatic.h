/*
 * Creates a window of the system's STATIC class and sets its picture.
 */
#pragma once
#include "cwnd.h"

class CStatic : public CWnd {
public:
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* pParent, UINT id = 0xFFFF)
    {
        return CWnd::Create(L"STATIC", text, style, rect, pParent, id);
    }
    /* Returns the bitmap set before; the control needs the SS_BITMAP style to show one. */
    HBITMAP SetBitmap(HBITMAP bitmap)
    {
        return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    }
    HICON SetIcon(HICON icon)
    {
        return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
    }
    using CWnd::Create;
};
