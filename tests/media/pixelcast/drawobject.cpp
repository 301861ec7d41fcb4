/*
 * Gives the drawing tests an owner for a DLL-made object, a shorthand for drawing a picture, and a
 * recording callback.
 */
#include "drawobject.h"
#include <gtest/gtest.h>
#include "pixelcast.h"

DrawObject::DrawObject() { EXPECT_EQ(0, PIXELCAST_DWOpenDraw(&m_p)); }

DrawObject::~DrawObject() { PIXELCAST_DWCloseDraw(m_p); }

int Draw(CDirectDraw* object, YuvPicture& p, intptr_t a, intptr_t b)
{
    return PIXELCAST_DWDrawYUV420(object, p.y(), p.yStride(), p.u(), p.v(), p.uvStride(), 0, a, b);
}

// The mode indexes the table directly, so it must be 0 to 3.
const char* ModeName(int mode)
{
    static const char* names[] = {"YV12", "UYVY", "RGB565", "GDI"};
    return names[mode];
}

void __stdcall OnDisplay(int index, HDC dc, int width, int height, intptr_t a, intptr_t b, int destWidth,
                         int destHeight, int mirror, void* user)
{
    // The old count is read before the assignment replaces the record, so calls keeps growing.
    auto* call = static_cast<DisplayCall*>(user);
    *call = DisplayCall{index, dc, width, height, a, b, destWidth, destHeight, mirror, user, call->calls + 1};
}
