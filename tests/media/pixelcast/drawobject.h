#pragma once
// A drawing object made by the DLL for one test, a draw of a test picture, and a display callback
// that keeps its arguments.
#include <windows.h>
#include <cstdint>
#include "directdraw.h"
#include "yuvpicture.h"

class DrawObject {
public:
    DrawObject();
    ~DrawObject();
    DrawObject(const DrawObject&) = delete;
    DrawObject& operator=(const DrawObject&) = delete;
    CDirectDraw* get() const { return m_p; }
    CDirectDraw* operator->() const { return m_p; }

private:
    CDirectDraw* m_p = nullptr;
};

int Draw(CDirectDraw* object, YuvPicture& p, intptr_t a = 0, intptr_t b = 0);

const char* ModeName(int mode);

struct DisplayCall {
    int index = -1;
    HDC dc = nullptr;
    int width = 0, height = 0;
    intptr_t a = 0, b = 0;
    int destWidth = 0, destHeight = 0, mirror = -1;
    void* user = nullptr;
    int calls = 0;
};

// A PIXELCAST_DISPLAYCB whose user value is a DisplayCall.
void __stdcall OnDisplay(int index, HDC dc, int width, int height, intptr_t a, intptr_t b, int destWidth,
                         int destHeight, int mirror, void* user);
