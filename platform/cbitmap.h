/*
 * Wraps an HBITMAP; each creating method passes its new handle to Attach and returns the answer.
 */
#pragma once
#include "cgdiobject.h"

class CBitmap : public CGdiObject {
public:
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    BOOL LoadBitmap(UINT id);
    BOOL CreateCompatibleBitmap(HDC hdc, int width, int height)
    {
        return Attach(::CreateCompatibleBitmap(hdc, width, height));
    }
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
    {
        return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
    }
    /* Returns the number of bytes stored in *pBitmap, 0 on failure. */
    int GetBitmap(BITMAP* pBitmap) const { return ::GetObjectW(m_hObject, sizeof(BITMAP), pBitmap); }
};
