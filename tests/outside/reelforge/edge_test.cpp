// The edge of the player plug-in's entries: a handle that is null, closed or never handed out is
// refused with REELFORGE_ERR_FAILED and never used; an open that runs out of memory fails with no
// handle; an entry that runs out of memory half way fails and leaves its handle usable.
#include <gtest/gtest.h>
#include <vector>
#include "edgetable.h"
#include "annexb.h"
#include "reelforge.h"

// The plug-in's entries as the loader binds them, declared from the one list.
#define VX_DECL_PLAIN(name, params, args) int __stdcall REELFORGE_##name params;
#define VX_DECL_OPEN(name, params, args) int __stdcall REELFORGE_##name REELFORGE_WITH_OUT_HANDLE params;
#define VX_DECL_OPEN0(name) int __stdcall REELFORGE_##name(int* handle);
#define VX_DECL_HANDLE(name, params, args) int __stdcall REELFORGE_##name REELFORGE_WITH_HANDLE params;
#define VX_DECL_HANDLE0(name) int __stdcall REELFORGE_##name(int handle);
extern "C" {
REELFORGE_ENTRY_LIST(VX_DECL_PLAIN, VX_DECL_OPEN, VX_DECL_OPEN0, VX_DECL_HANDLE, VX_DECL_HANDLE0, VX_DECL_HANDLE0,
                     VX_DECL_HANDLE)
}

namespace {
using Family = EdgeFamily<int>;
// Each kind counts its own small ids, so a play handle and an encoder may share a value: each kind
// is a table of its own. Capture and audio player need a sound device, which this test has not.
const Family kPlay[] = {{"play", [](int* h) { return REELFORGE_OpenPlayHandle(h); },
                         [](int h) { return REELFORGE_SetStreamMode(h, REELFORGE_MODE_REALTIME) == 0 ? 0 : 1; },
                         [](int h) { return REELFORGE_ClosePlayHandle(h); }, REELFORGE_ERR_FAILED}};
const Family kEncoder[] = {{"audio encoder", [](int* h) { return REELFORGE_OpenAudioEncoder(h, REELFORGE_AUDIO_G711A); },
                            [](int h) {
                                uint8_t head[64];
                                int length = sizeof(head);
                                return REELFORGE_AudioEncoderHead(h, head, &length) == 0 ? 0 : 1;
                            },
                            [](int h) { return REELFORGE_CloseAudioEncoder(h); }, REELFORGE_ERR_FAILED}};

const int kWild = 0x7FFF0010;

class ReelforgeEdge : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, REELFORGE_Initialize()); }
    void TearDown() override { EXPECT_EQ(0, REELFORGE_UnInitialize()); }
};
}  // namespace

TEST_F(ReelforgeEdge, HandlesThatAreNotLiveAreRefused)
{
    ExpectOnlyLiveHandlesAccepted(kPlay, kWild);
    ExpectOnlyLiveHandlesAccepted(kEncoder, kWild);

    int closed = 0;
    ASSERT_EQ(0, REELFORGE_OpenPlayHandle(&closed));
    ASSERT_EQ(0, REELFORGE_ClosePlayHandle(closed));
    const uint8_t frame[8] = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00};
    for (int handle : {0, -1, closed, kWild}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(REELFORGE_ERR_FAILED, REELFORGE_OpenStream(handle, nullptr, 0, 1 << 20));
        EXPECT_EQ(REELFORGE_ERR_FAILED, REELFORGE_InputFrameData(handle, frame, sizeof(frame), REELFORGE_FRAME_KEY, 0, 0));
        EXPECT_EQ(REELFORGE_ERR_FAILED, REELFORGE_SetDisplayCallBack(handle, nullptr, nullptr));
        EXPECT_EQ(REELFORGE_ERR_FAILED, REELFORGE_CaptureBMP(handle, "never.bmp"));
        EXPECT_EQ(REELFORGE_ERR_FAILED, REELFORGE_CloseAudioCapture(handle));
        EXPECT_EQ(REELFORGE_ERR_FAILED, REELFORGE_CloseAudioPlayer(handle));
    }
}

TEST_F(ReelforgeEdge, NoMemoryFailsEveryOpenWithNoHandle)
{
    ExpectOpensFailWithoutMemory(kPlay, kWild, REELFORGE_ERR_FAILED);
    ExpectOpensFailWithoutMemory(kEncoder, kWild, REELFORGE_ERR_FAILED);
}

TEST_F(ReelforgeEdge, AFrameThatFindsNoMemoryFailsAndTheHandleGoesOn)
{
    int play = 0;
    ASSERT_EQ(0, REELFORGE_OpenPlayHandle(&play));
    ASSERT_EQ(0, REELFORGE_SetStreamMode(play, REELFORGE_MODE_FILE));
    ASSERT_EQ(0, REELFORGE_OpenStream(play, nullptr, 0, 1 << 20));
    const std::vector<uint8_t> frame(4096, 0x11);
    int result = 0, failed = 0;
    {
        CAllocationFault fault;
        result = REELFORGE_InputFrameData(play, frame.data(), static_cast<int>(frame.size()), REELFORGE_FRAME_INFO, 0, 0);
        failed = fault.Failed();
    }
    EXPECT_GT(failed, 0);
    EXPECT_EQ(REELFORGE_ERR_FAILED, result);
    int frames = -1;
    EXPECT_EQ(0, REELFORGE_GetVideoFrameNum(play, &frames));
    EXPECT_EQ(0, frames) << "nothing half queued";
    EXPECT_EQ(0, REELFORGE_ClosePlayHandle(play));
}

// Whether a unit is a place to start decoding, from its bytes: the first slice decides, whatever
// comes before it, and a unit cut short or without a slice is none.
TEST(AccessUnitKey, TheFirstSliceDecides)
{
    const std::vector<uint8_t> sps = {0, 0, 0, 1, 0x67, 0x4D, 0x40, 0x1E};
    const std::vector<uint8_t> pps = {0, 0, 1, 0x68, 0xEE, 0x3C, 0x80};
    const std::vector<uint8_t> sei = {0, 0, 1, 0x06, 0x05, 0x10, 0, 0, 0, 0, 0, 0x80};
    const std::vector<uint8_t> idr = {0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x33, 0xFF};
    const std::vector<uint8_t> slice = {0, 0, 1, 0x41, 0x9A, 0x02, 0x04};
    auto unit = [](std::initializer_list<const std::vector<uint8_t>*> parts) {
        std::vector<uint8_t> out;
        for (const auto* part : parts)
            out.insert(out.end(), part->begin(), part->end());
        return out;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool key;
    } cases[] = {
        {"parameter sets and an IDR slice", unit({&sps, &pps, &idr}), true},
        {"an IDR slice alone", unit({&idr}), true},
        {"SEI before an IDR slice", unit({&sei, &idr}), true},
        {"a non-IDR slice", unit({&slice}), false},
        {"SEI before a non-IDR slice", unit({&sei, &slice, &slice}), false},
        {"parameter sets only", unit({&sps, &pps}), false},
        {"a start code with nothing after it", {0, 0, 1}, false},
        {"no start code", {0x65, 0x88, 0x84}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, HasKeySlice(c.bytes.data(), static_cast<int>(c.bytes.size()))) << c.name;
    EXPECT_FALSE(HasKeySlice(nullptr, 10));
}
