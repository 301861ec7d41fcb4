#pragma once
// A fixture: a drawing object forced into the GDI mode and a window for it, fresh for each test.
#include <gtest/gtest.h>
#include "drawobject.h"
#include "drawwindow.h"
#include "pixelcast.h"

class GdiDraw : public ::testing::Test {
protected:
    GdiDraw() : window(320, 240) { object->TestHook().nForceMode = PIXELCAST_MODE_GDI; }

    DrawWindow window;
    DrawObject object;
};
