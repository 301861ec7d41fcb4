/*
 * Loads a bitmap resource as a DIB section for Attach.
 */
#include "cbitmap.h"
#include "cwinapp.h"

BOOL CBitmap::LoadBitmap(UINT id)
{
    return Attach(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}
