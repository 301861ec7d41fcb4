// pixelcast's exports with their allocations made to fail (its objects are linked into this program):
// an Open without memory fails with 1 and a null object, never success with nothing behind it, and a
// drawing object that cannot get its picture buffer stays uninitialised.
#include <gtest/gtest.h>
#include "directdraw.h"
#include "edgetable.h"
#include "pixelcast.h"

namespace {
using Family = EdgeFamily<void*>;
const Family kFamilies[] = {
    {"drawing", [](void** h) { return PIXELCAST_DWOpenDraw(reinterpret_cast<CDirectDraw**>(h)); },
     [](void* h) { return PIXELCAST_DWSetIndex(static_cast<CDirectDraw*>(h), 1); },
     [](void* h) { return PIXELCAST_DWCloseDraw(static_cast<CDirectDraw*>(h)); }, 1},
    {"wave", [](void** h) { return PIXELCAST_WVOpenWave(reinterpret_cast<CWaveOut**>(h)); },
     [](void* h) { return PIXELCAST_WVSetVolume(static_cast<CWaveOut*>(h), 50); },
     [](void* h) { return PIXELCAST_WVCloseWave(static_cast<CWaveOut*>(h)); }, 1},
};

// Were it ever followed, the program would fault.
void* const kWild = reinterpret_cast<void*>(static_cast<uintptr_t>(0x10));
}  // namespace

TEST(PixelcastEdge, NoMemoryFailsEveryOpenWithANullObject) { ExpectOpensFailWithoutMemory(kFamilies, kWild); }

TEST(PixelcastEdge, AnOpenAfterNoMemoryWorks)
{
    // The failed opens left nothing half registered: the same calls with memory hand out live objects.
    ExpectOnlyLiveHandlesAccepted(kFamilies, kWild);
}

TEST(PixelcastEdge, NoMemoryForThePictureBufferLeavesTheObjectUninitialised)
{
    CDirectDraw* object = nullptr;
    ASSERT_EQ(0, PIXELCAST_DWOpenDraw(&object));
    object->TestHook().nForceMode = PIXELCAST_MODE_GDI;
    int result = -1, failed = 0;
    {
        CAllocationFault fault(CAllocationFault::kNothrowOnly);
        result = PIXELCAST_DWInitDraw(object, 64, 48);
        failed = fault.Failed();
    }
    EXPECT_GT(failed, 0);
    EXPECT_EQ(0, result) << "InitDraw always answers 0; drawing tells";
    EXPECT_FALSE(object->IsInitialised());
    const uint8_t plane[64 * 48] = {};
    EXPECT_EQ(PIXELCAST_ERR_NOT_READY, PIXELCAST_DWDrawYUV420(object, plane, 64, plane, plane, 32, 0, 0, 0));
    EXPECT_EQ(0, PIXELCAST_DWInitDraw(object, 64, 48));
    EXPECT_TRUE(object->IsInitialised()) << "with memory again";
    EXPECT_EQ(0, PIXELCAST_DWCloseDraw(object));
}
