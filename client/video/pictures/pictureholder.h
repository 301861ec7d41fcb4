#pragma once
#include <windows.h>
#include "lock.h"

class CUiImage;

// The still picture a video window shows in its picture mode. Loading and drawing each hold the lock.
class CPictureHolder {
public:
    CPictureHolder();
    virtual ~CPictureHolder();
    CPictureHolder(const CPictureHolder&) = delete;
    CPictureHolder& operator=(const CPictureHolder&) = delete;

    // A file that cannot be read leaves the holder without a picture.
    void Load(LPCWSTR path);
    // The picture stretched over the rectangle; nothing before a picture was loaded.
    void Draw(HDC dc, const RECT& rect);
    // Lets go of the picture (the window's destroy handler).
    void Detach();

private:
    CLock m_lock;
    CUiImage* m_pImage;
};
