// framecodec's own sources linked into this program, so that its allocations can be made to fail
// and its decoder replaced: the edge of the exports (handles that are not live, a decoder that is not
// this module's, no memory, an exception from the plug-in side).
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#include "allocfault.h"
#include "framecodec.h"
#include "livehandles.h"
#include "plugindecoder.h"

namespace {
// A decoder with no plug-in file whose open and close operations only record what they are given.
class RecordingDecoder : public CPluginDecoder {
public:
    RecordingDecoder() : CPluginDecoder(L"") {}
    // Kept in call order. An Open adds its bare name and the other calls add the handle as well,
    // so opening and closing a writer leaves "OpenWriter" and then "CloseWriter(12)".
    std::vector<std::string> calls;

    // Each kind of Open hands out its own number, 11, 12 or 13, so a recorded close tells which
    // Open its handle came from.
    int OpenPlayHandle(int* handle) override { return Open("OpenPlayHandle", handle, 11); }
    int OpenWriter(int* handle, const char*) override { return Open("OpenWriter", handle, 12); }
    int OpenAudioCapture(int* handle, void*, REELFORGE_AUDIOCAPTURECB) override
    {
        return Open("OpenAudioCapture", handle, 13);
    }
    int ClosePlayHandle(int handle) override { return Close("ClosePlayHandle", handle); }
    int Play(int handle) override
    {
        // The throw comes before the recording, so a failed Play leaves no line in calls.
        if (throwOnPlay)
            throw std::runtime_error("play failed");
        calls.push_back("Play(" + std::to_string(handle) + ")");
        return 0;
    }
    bool throwOnPlay = false;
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

// A decoder the module knows, for as long as a test needs one.
class KnownDecoder : public RecordingDecoder {
public:
    // The base parts are already built when the pointer is registered, and the destructor's body
    // takes it out before they are destroyed, so the registry holds it only while the object is
    // whole.
    KnownDecoder() { LiveHandlesOf<CDecoderBase>().Add(this); }
    ~KnownDecoder() override { LiveHandlesOf<CDecoderBase>().Forget(this); }
};
}

// The plug-in handle exists before its record is allocated, so a failed allocation would leak it
// unless the export closes it again. The test wants result 1, a null out value and exactly one
// open followed by its close.
TEST(FramecodecEdge, FailedRecordAllocationClosesThePluginHandle)
{
    // Lambdas without captures turn into plain function pointers, which gives the three Opens one
    // signature although two of them take extra arguments.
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
        KnownDecoder decoder;
        DecoderHandle* handle = nullptr;
        int rc = 0;
        {
            // The fault is limited to the Open call. The decoder still appends to calls while it
            // is active, and the assertions run only after it has ended.
            CAllocationFault fault(CAllocationFault::kNothrowOnly);
            rc = c.open(&decoder, &handle);
        }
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

TEST(FramecodecEdge, HandlesAndDecodersThatAreNotLiveAreRefused)
{
    KnownDecoder decoder;
    DecoderHandle* live = nullptr;
    ASSERT_EQ(0, FRAMECODEC_OpenPlayHandle(&decoder, &live));
    EXPECT_EQ(0, FRAMECODEC_Play(live));

    DecoderHandle* stale = nullptr;
    ASSERT_EQ(0, FRAMECODEC_OpenPlayHandle(&decoder, &stale));
    // No record is opened between this close and the refused calls below: a new one could be
    // placed at the freed address and make stale a live handle again.
    ASSERT_EQ(0, FRAMECODEC_ClosePlayHandle(stale));
    // It has the same decoder and the same number 11 as the live record, so its content cannot
    // give it away. Only its address differs.
    DecoderHandle forged = {&decoder, 11};
    const struct {
        const char* what;
        DecoderHandle* handle;
    } refused[] = {
        {"null", nullptr},
        {"closed", stale},
        {"a record the module did not make", &forged},
    };
    decoder.calls.clear();
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FRAMECODEC_ERR_REFUSED, FRAMECODEC_Play(c.handle));
        EXPECT_EQ(FRAMECODEC_ERR_REFUSED, FRAMECODEC_ClosePlayHandle(c.handle));
        PlayFileInfo info = {};
        EXPECT_EQ(FRAMECODEC_ERR_REFUSED, FRAMECODEC_GetFileInfo(c.handle, &info));
    }
    // The message is evaluated only when the expectation fails, so front() is not reached on an
    // empty vector.
    EXPECT_TRUE(decoder.calls.empty()) << "the plug-in saw " << decoder.calls.front();

    RecordingDecoder foreign;  // never handed out by this module
    DecoderHandle* made = nullptr;
    EXPECT_EQ(FRAMECODEC_ERR_REFUSED, FRAMECODEC_OpenPlayHandle(&foreign, &made));
    EXPECT_EQ(nullptr, made);
    EXPECT_TRUE(foreign.calls.empty());

    EXPECT_EQ(0, FRAMECODEC_Play(live)) << "the live handle still works";
    EXPECT_EQ(0, FRAMECODEC_ClosePlayHandle(live));
}

// The exception thrown by Play comes out of the export as FRAMECODEC_ERR_REFUSED. The same handle
// then plays again and closes, which shows that the failure did not cost the record.
TEST(FramecodecEdge, AnExceptionInsideAnExportIsItsFailure)
{
    KnownDecoder decoder;
    DecoderHandle* handle = nullptr;
    ASSERT_EQ(0, FRAMECODEC_OpenPlayHandle(&decoder, &handle));
    decoder.throwOnPlay = true;
    EXPECT_EQ(FRAMECODEC_ERR_REFUSED, FRAMECODEC_Play(handle));
    decoder.throwOnPlay = false;
    EXPECT_EQ(0, FRAMECODEC_Play(handle));
    EXPECT_EQ(0, FRAMECODEC_ClosePlayHandle(handle));
}
