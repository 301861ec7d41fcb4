// framecodec's own sources linked into this program, so that the allocation of a handle record can
// be made to fail: the plug-in handle the Open has made must then be closed, not leaked.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>
#include "framecodec.h"
#include "plugindecoder.h"

namespace {
std::atomic<bool> g_failNothrowNew{false};
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_failNothrowNew.load())
        return nullptr;
    return std::malloc(size ? size : 1);
}

void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {
// A decoder with no plug-in file whose open and close operations only record what they are given.
class RecordingDecoder : public CPluginDecoder {
public:
    RecordingDecoder() : CPluginDecoder("") {}
    std::vector<std::string> calls;

    int OpenPlayHandle(int* handle) override { return Open("OpenPlayHandle", handle, 11); }
    int OpenWriter(int* handle, const char*) override { return Open("OpenWriter", handle, 12); }
    int OpenAudioCapture(int* handle, void*, REELFORGE_AUDIOCAPTURECB) override
    {
        return Open("OpenAudioCapture", handle, 13);
    }
    int ClosePlayHandle(int handle) override { return Close("ClosePlayHandle", handle); }
    int CloseWriter(int handle) override { return Close("CloseWriter", handle); }
    int CloseAudioCapture(int handle) override { return Close("CloseAudioCapture", handle); }

private:
    int Open(const char* name, int* handle, int value)
    {
        calls.push_back(name);
        *handle = value;
        return 0;
    }
    int Close(const char* name, int handle)
    {
        calls.push_back(std::string(name) + "(" + std::to_string(handle) + ")");
        return 0;
    }
};
}

TEST(FramecodecHandles, FailedRecordAllocationClosesThePluginHandle)
{
    const struct {
        const char* close;
        int (*open)(CDecoderBase*, DecoderHandle**);
        int (*closeExport)(DecoderHandle*);
    } cases[] = {
        {"ClosePlayHandle(11)", [](CDecoderBase* d, DecoderHandle** h) { return FRAMECODEC_OpenPlayHandle(d, h); },
         [](DecoderHandle* h) { return FRAMECODEC_ClosePlayHandle(h); }},
        {"CloseWriter(12)", [](CDecoderBase* d, DecoderHandle** h) { return FRAMECODEC_OpenWriter(d, h, "a.grec"); },
         [](DecoderHandle* h) { return FRAMECODEC_CloseWriter(h); }},
        {"CloseAudioCapture(13)",
         [](CDecoderBase* d, DecoderHandle** h) { return FRAMECODEC_OpenAudioCapture(d, h, nullptr, nullptr); },
         [](DecoderHandle* h) { return FRAMECODEC_CloseAudioCapture(h); }},
    };
    for (const auto& c : cases) {
        RecordingDecoder decoder;
        DecoderHandle* handle = nullptr;
        g_failNothrowNew = true;
        const int rc = c.open(&decoder, &handle);
        g_failNothrowNew = false;
        EXPECT_EQ(1, rc) << c.close;
        EXPECT_EQ(nullptr, handle) << c.close;
        ASSERT_EQ(2u, decoder.calls.size()) << c.close << ": the plug-in handle was left open";
        EXPECT_EQ(c.close, decoder.calls[1]);

        // With memory the same Open hands out a record, and only its Close closes the plug-in handle.
        decoder.calls.clear();
        ASSERT_EQ(0, c.open(&decoder, &handle)) << c.close;
        ASSERT_NE(nullptr, handle);
        EXPECT_EQ(1u, decoder.calls.size());
        EXPECT_EQ(0, c.closeExport(handle));
        ASSERT_EQ(2u, decoder.calls.size());
        EXPECT_EQ(c.close, decoder.calls[1]);
    }
}
