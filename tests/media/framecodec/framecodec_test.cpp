/*
 * Loads a copy of the framecodec module and checks its exports from outside, with the logging fake
 * in the place of the player plug-in. A test chooses the result the fake returns, calls an export,
 * then compares the export's own result and the line the fake logged. The fixture brings the copy
 * into its initialised state, and HandleCases supplies the table that two of its tests walk
 * through. The fake keeps its chosen results and its log between calls, so tests reset the results
 * and drain the log before the call they check. The tests without the fixture load copies of their
 * own, because they look at the export names, the state before Initialize or the search for the
 * plug-in file.
 */
#include <gtest/gtest.h>
#include "exportnames.h"
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "framecodeccopy.h"

namespace {
// Makes a pointer out of a small number. Nothing may read through it: it is only handed on and
// logged, where P<HWND>(0x11) appears as p11.
template <typename T>
T P(uintptr_t value)
{
    return reinterpret_cast<T>(value);
}

// Differs from 0 and 1, the results framecodec gives by itself in these tests, so a 23 that comes
// back can only be the plug-in's.
constexpr int kPluginResult = 23;
// Says whose result the export returns: the plug-in's own, or 0 even though the plug-in answered
// something else.
enum Expect { kPlugin, kZero };

// One export that takes a handle: how to call it, the line the plug-in must then have logged, and
// what comes back.
struct HandleCase {
    const char* name;
    std::function<int(FramecodecExports&, DecoderHandle*)> call;
    const char* log;  // %d: the plug-in handle
    Expect result;
    // True when the call itself ends the record, so the handle must not be closed a second time.
    bool frees;
};

// The rows are run on a handle from OpenPlayHandle, also those that belong to writers, readers or
// audio. The numbers are picked to expose mixed-up arguments: SetColorParams passes 1 to 5, so two
// swapped values would change the logged line. A row added here is picked up by both tests that
// use the table, and the count of 60 in the first of them has to follow.
std::vector<HandleCase> HandleCases()
{
    using F = FramecodecExports;
    using H = DecoderHandle*;
    ReelFramePosition* pos = nullptr;
    (void)pos;
    return {
        {"ClosePlayHandle", [](F& f, H h) { return f.ClosePlayHandle(h); }, "ClosePlayHandle(%d)", kZero, true},
        {"SetPlayWnd", [](F& f, H h) { return f.SetPlayWnd(h, P<HWND>(0x11)); }, "SetPlayWnd(%d,p11)", kPlugin, false},
        {"SetPlayWndEx", [](F& f, H h) { return f.SetPlayWndEx(h, P<HWND>(0x11), P<const RECT*>(0x12), 3); },
         "SetPlayWndEx(%d,p11,p12,3)", kPlugin, false},
        {"AdjustedWndRect", [](F& f, H h) { return f.AdjustedWndRect(h); }, "AdjustedWndRect(%d)", kPlugin, false},
        {"IFrameToBMP", [](F& f, H h) { return f.IFrameToBMP(h, P<const uint8_t*>(0x36), 100, "a.bmp"); },
         "IFrameToBMP(p36,100,\"a.bmp\")", kPlugin, false},
        {"OpenStream", [](F& f, H h) { return f.OpenStream(h, P<const uint8_t*>(0x13), 4, 2097152); },
         "OpenStream(%d,p13,4,2097152)", kPlugin, false},
        {"StreamSetPlayBuffer", [](F& f, H h) { return f.StreamSetPlayBuffer(h, 5); }, "StreamSetPlayBuffer(%d,5)",
         kPlugin, false},
        {"SetStreamMode", [](F& f, H h) { return f.SetStreamMode(h, 3); }, "SetStreamMode(%d,3)", kPlugin, false},
        {"SetStreamAttr", [](F& f, H h) { return f.SetStreamAttr(h, P<const void*>(0x14), 28); },
         "SetStreamAttr(%d,p14,28)", kPlugin, false},
        {"InputStreamData", [](F& f, H h) { return f.InputStreamData(h, P<const uint8_t*>(0x15), 6); },
         "InputStreamData(%d,p15,6)", kPlugin, false},
        {"InputFrameData", [](F& f, H h) { return f.InputFrameData(h, P<const uint8_t*>(0x16), 7, 16, 8u, 9u); },
         "InputFrameData(%d,p16,7,16,8,9)", kPlugin, false},
        {"CloseStream", [](F& f, H h) { return f.CloseStream(h); }, "CloseStream(%d)", kPlugin, false},
        {"GetVideoFrameNum", [](F& f, H h) { return f.GetVideoFrameNum(h, P<int*>(0x17)); }, "GetVideoFrameNum(%d,p17)",
         kPlugin, false},
        {"GetSourceBufferRemain", [](F& f, H h) { return f.GetSourceBufferRemain(h, P<int*>(0x18)); },
         "GetSourceBufferRemain(%d,p18)", kPlugin, false},
        {"ResetStream", [](F& f, H h) { return f.ResetStream(h); }, "ResetStream(%d)", kPlugin, false},
        {"SearchFrame",
         [](F& f, H h) {
        // Needs a real block, unlike the made-up pointers of other rows, because data is copied
        // into it. The last 1 in the expected log is the fake's mark for a block pointer that is
        // not null.
        ReelFramePosition p{};
        return f.SearchFrame(h, 1, 2u, 3u, &p);
         },
         "SearchFrame(%d,1,2,3,1)", kPlugin, false},
        {"SetDelayTime", [](F& f, H h) { return f.SetDelayTime(h, 100, 2000); }, "SetDelayTime(%d,100,2000)", kPlugin,
         false},
        {"OpenFile", [](F& f, H h) { return f.OpenFile(h, "a.rec"); }, "OpenFile(%d,\"a.rec\")", kPlugin, false},
        {"CloseFile", [](F& f, H h) { return f.CloseFile(h); }, "CloseFile(%d)", kPlugin, false},
        {"GetFileInfo",
         [](F& f, H h) {
        // GetFileInfo answers 0 although the plug-in returned 23, whereas ReadFileInfo further
        // down hands the plug-in's result back.
        PlayFileInfo i{};
        return f.GetFileInfo(h, &i);
         },
         "GetFileInfo(%d,1)", kZero, false},
        {"Play", [](F& f, H h) { return f.Play(h); }, "Play(%d)", kPlugin, false},
        {"Stop", [](F& f, H h) { return f.Stop(h); }, "Stop(%d)", kPlugin, false},
        {"Pause", [](F& f, H h) { return f.Pause(h, 1); }, "Pause(%d,1)", kPlugin, false},
        {"OneByOne", [](F& f, H h) { return f.OneByOne(h); }, "OneByOne(%d)", kPlugin, false},
        {"SetPlayRate", [](F& f, H h) { return f.SetPlayRate(h, 2); }, "SetPlayRate(%d,2)", kPlugin, false},
        {"GetPlayTime", [](F& f, H h) { return f.GetPlayTime(h, P<uint32_t*>(0x19)); }, "GetPlayTime(%d,p19)", kPlugin,
         false},
        {"SetPlayTime", [](F& f, H h) { return f.SetPlayTime(h, 1234u); }, "SetPlayTime(%d,1234)", kPlugin, false},
        {"SetEndCallBack", [](F& f, H h) { return f.SetEndCallBack(h, P<void*>(0x1a), P<REELFORGE_ENDCB>(0x1b)); },
         "SetEndCallBack(%d,p1a,p1b)", kPlugin, false},
        {"PlaySound", [](F& f, H h) { return f.PlaySound(h); }, "PlaySound(%d)", kPlugin, false},
        {"StopSound", [](F& f, H h) { return f.StopSound(h); }, "StopSound(%d)", kPlugin, false},
        {"SetVolume", [](F& f, H h) { return f.SetVolume(h, 50); }, "SetVolume(%d,50)", kPlugin, false},
        {"SetDecCallBack", [](F& f, H h) { return f.SetDecCallBack(h, P<void*>(0x1c), P<REELFORGE_DECODECB>(0x1d)); },
         "SetDecCallBack(%d,p1c,p1d)", kPlugin, false},
        {"SetUsrDataBack", [](F& f, H h) { return f.SetUsrDataBack(h, P<void*>(0x1e), P<REELFORGE_USRDATACB>(0x1f)); },
         "SetUsrDataBack(%d,p1e,p1f)", kPlugin, false},
        {"SetDisplayCallBack",
         [](F& f, H h) { return f.SetDisplayCallBack(h, P<void*>(0x20), P<REELFORGE_DISPLAYCB>(0x21)); },
         "SetDisplayCallBack(%d,p20,p21)", kPlugin, false},
        {"SetDecCBEx", [](F& f, H h) { return f.SetDecCBEx(h, P<void*>(0x22), P<REELFORGE_DECODECBEX>(0x23)); },
         "SetDecCBEx(%d,p22,p23)", kPlugin, false},
        {"SetSourceBufCallBack",
         [](F& f, H h) { return f.SetSourceBufCallBack(h, 1000, P<REELFORGE_SOURCEBUFCB>(0x24), P<void*>(0x25), 0); },
         "SetSourceBufCallBack(%d,1000,p24,p25,0)", kPlugin, false},
        {"CaptureBMP", [](F& f, H h) { return f.CaptureBMP(h, "a.bmp"); }, "CaptureBMP(%d,\"a.bmp\")", kPlugin, false},
        {"CaptureJPEG", [](F& f, H h) { return f.CaptureJPEG(h, "a.jpg"); }, "CaptureJPEG(%d,\"a.jpg\")", kPlugin,
         false},
        {"FlashWnd", [](F& f, H h) { return f.FlashWnd(h); }, "FlashWnd(%d)", kPlugin, false},
        {"SetPlayIFrame", [](F& f, H h) { return f.SetPlayIFrame(h, 1); }, "SetPlayIFrame(%d,1)", kPlugin, false},
        {"GetPlayStamp", [](F& f, H h) { return f.GetPlayStamp(h, P<uint32_t*>(0x26)); }, "GetPlayStamp(%d,p26)",
         kPlugin, false},
        {"SetColorParams", [](F& f, H h) { return f.SetColorParams(h, 1, 2, 3, 4, 5); }, "SetColorParams(%d,1,2,3,4,5)",
         kPlugin, false},
        {"GetColorParams",
         [](F& f, H h) { return f.GetColorParams(h, P<int*>(0x27), P<int*>(0x28), P<int*>(0x29), P<int*>(0x2a)); },
         "GetColorParams(%d,p27,p28,p29,p2a)", kPlugin, false},
        {"SetFileHead", [](F& f, H h) { return f.SetFileHead(h, P<const uint8_t*>(0x2b), 44); },
         "SetFileHead(%d,p2b,44)", kPlugin, false},
        {"WriteFrame", [](F& f, H h) { return f.WriteFrame(h, P<const uint8_t*>(0x2c), 10, 16, 11u, 12u, 3, 0); },
         "WriteFrame(%d,p2c,10,16,11,12,3,0)", kPlugin, false},
        {"CloseWriter", [](F& f, H h) { return f.CloseWriter(h); }, "CloseWriter(%d)", kZero, true},
        {"ReadFileInfo",
         [](F& f, H h) {
        PlayFileInfo i{};
        return f.ReadFileInfo(h, &i);
         },
         "ReadFileInfo(%d,1)", kPlugin, false},
        {"ReadTimeOffset", [](F& f, H h) { return f.ReadTimeOffset(h, P<uint32_t*>(0x2d), P<uint32_t*>(0x2e)); },
         "ReadTimeOffset(%d,p2d,p2e)", kPlugin, false},
        {"CloseReader", [](F& f, H h) { return f.CloseReader(h); }, "CloseReader(%d)", kZero, true},
        {"CloseAudioCapture", [](F& f, H h) { return f.CloseAudioCapture(h); }, "CloseAudioCapture(%d)", kZero, true},
        {"AudioEncoderHead", [](F& f, H h) { return f.AudioEncoderHead(h, P<uint8_t*>(0x2f), P<int*>(0x30)); },
         "AudioEncoderHead(%d,p2f,p30)", kPlugin, false},
        {"AudioEncoderFrame",
         [](F& f, H h) {
        return f.AudioEncoderFrame(h, P<const uint8_t*>(0x31), 320, P<uint8_t*>(0x32), P<int*>(0x33));
         },
         "AudioEncoderFrame(%d,p31,320,p32,p33)", kPlugin, false},
        {"CloseAudioEncoder", [](F& f, H h) { return f.CloseAudioEncoder(h); }, "CloseAudioEncoder(%d)", kZero, true},
        {"InputAudioHead", [](F& f, H h) { return f.InputAudioHead(h, P<const uint8_t*>(0x34), 8); },
         "InputAudioHead(%d,p34,8)", kPlugin, false},
        {"InputAudioData", [](F& f, H h) { return f.InputAudioData(h, P<const uint8_t*>(0x35), 160, 13u, 14u); },
         "InputAudioData(%d,p35,160,13,14)", kPlugin, false},
        {"SetAudioVolume", [](F& f, H h) { return f.SetAudioVolume(h, 60); }, "SetAudioVolume(%d,60)", kPlugin, false},
        {"SetAudioMode", [](F& f, H h) { return f.SetAudioMode(h, 1, 2000); }, "SetAudioMode(%d,1,2000)", kPlugin,
         false},
        {"PlayAudioSound", [](F& f, H h) { return f.PlayAudioSound(h, 1); }, "PlayAudioSound(%d,1)", kPlugin, false},
        {"ResetAudioPlayer", [](F& f, H h) { return f.ResetAudioPlayer(h); }, "ResetAudioPlayer(%d)", kPlugin, false},
        {"CloseAudioPlayer", [](F& f, H h) { return f.CloseAudioPlayer(h); }, "CloseAudioPlayer(%d)", kZero, true},
        };
}

// Puts the plug-in handle into a row's format and adds the newline that ends a logged line:
// "Pause(%d,1)" with 2 gives "Pause(2,1)\n". A format without %d, as in the IFrameToBMP row,
// simply ignores the handle, which is how that row states that no handle is forwarded.
std::string WithHandle(const char* format, int handle)
{
    char text[256];
    snprintf(text, sizeof(text), format, handle);
    return std::string(text) + "\n";
}

// A framecodec copy with the logging fake in its own plugin\MDVR folder, initialised.
class FramecodecWithFake : public testing::Test {
protected:
    // The order matters. The plug-in file has to be in its folder before Initialize, the call that
    // loads it, and the fake's controls are bound once it is loaded. A failed ASSERT here keeps
    // the test body from running on a half-built fixture.
    void SetUp() override
    {
        copy.PutPlugin(FramecodecCopy::kOwnPluginFolder);
        ASSERT_TRUE(copy.Load());
        decoder = copy.fc.Initialize(nullptr);
        ASSERT_NE(nullptr, decoder);
        ASSERT_TRUE(copy.BindFake(FramecodecCopy::kOwnPluginFolder));
        EXPECT_EQ("", fake().Log()) << "FRAMECODEC_Initialize calls nothing in the plug-in";
    }
    FakeControls& fake() { return copy.fake; }
    FramecodecExports& fc() { return copy.fc; }
    // A new play handle and the plug-in handle behind it.
    DecoderHandle* OpenPlay(int& pluginHandle)
    {
        // Also forgets results set for single entries, so the Open succeeds whatever the test
        // chose before. Callers that want another result must set it after OpenPlay.
        fake().SetAllResults(0);
        // Read before the Open, which moves the counter on. The number seen here is the one the
        // new record will carry.
        pluginHandle = fake().PeekNextHandle();
        DecoderHandle* h = nullptr;
        EXPECT_EQ(0, fc().OpenPlayHandle(nullptr, &h));
        // Drops the line of the Open itself, so that the log starts empty for the call under test.
        fake().Log();
        return h;
    }

    FramecodecCopy copy;
    // The pointer Initialize returned. Tests pass it to exports and compare it, but do not delete
    // it.
    CDecoderBase* decoder = nullptr;
};
}

// Comparing whole sets catches an export too many as well as one that is absent, and the order of
// the names plays no part. No plug-in file is needed, since the names are read from the module
// after loading and without Initialize.
TEST(FramecodecExports, ExactlyTheSeventyFiveNames)
{
    static const char* const kNames[] = {"Initialize",
                                         "GetDecHandle",
                                         "UnInitialize",
                                         "GetFileHeadLength",
                                         "SetDDrawParam",
                                         "GetFrmType",
                                         "OpenPlayHandle",
                                         "MakeRecName",
                                         "MakeRecFind",
                                         "GetRecFileInfo",
                                         "OpenWriter",
                                         "OpenReader",
                                         "OpenAudioCapture",
                                         "OpenAudioEncoder",
                                         "OpenAudioPlayer",
                                         "ClosePlayHandle",
                                         "SetPlayWnd",
                                         "SetPlayWndEx",
                                         "AdjustedWndRect",
                                         "IFrameToBMP",
                                         "OpenStream",
                                         "StreamSetPlayBuffer",
                                         "SetStreamMode",
                                         "SetStreamAttr",
                                         "InputStreamData",
                                         "InputFrameData",
                                         "CloseStream",
                                         "GetVideoFrameNum",
                                         "GetSourceBufferRemain",
                                         "ResetStream",
                                         "SearchFrame",
                                         "SetDelayTime",
                                         "OpenFile",
                                         "CloseFile",
                                         "GetFileInfo",
                                         "Play",
                                         "Stop",
                                         "Pause",
                                         "OneByOne",
                                         "SetPlayRate",
                                         "GetPlayTime",
                                         "SetPlayTime",
                                         "SetEndCallBack",
                                         "PlaySound",
                                         "StopSound",
                                         "SetVolume",
                                         "SetDecCallBack",
                                         "SetUsrDataBack",
                                         "SetDisplayCallBack",
                                         "SetDecCBEx",
                                         "SetSourceBufCallBack",
                                         "CaptureBMP",
                                         "CaptureJPEG",
                                         "FlashWnd",
                                         "SetPlayIFrame",
                                         "GetPlayStamp",
                                         "SetColorParams",
                                         "GetColorParams",
                                         "SetFileHead",
                                         "WriteFrame",
                                         "CloseWriter",
                                         "ReadFileInfo",
                                         "ReadTimeOffset",
                                         "CloseReader",
                                         "CloseAudioCapture",
                                         "AudioEncoderHead",
                                         "AudioEncoderFrame",
                                         "CloseAudioEncoder",
                                         "SetAudioVolume",
                                         "SetAudioMode",
                                         "PlayAudioSound",
                                         "InputAudioHead",
                                         "InputAudioData",
                                         "ResetAudioPlayer",
                                         "CloseAudioPlayer"};
    // Counts the array entries, not the different names: a name written twice would pass here but
    // collapse into one in the set below.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == 75, "75 exports");
    FramecodecCopy copy;
    ASSERT_TRUE(copy.Load());
    std::set<std::string> expected;
    for (const char* name : kNames)
        expected.insert(std::string("FRAMECODEC_") + name);
    EXPECT_EQ(expected, ReadExportNames(copy.Module()));
}

// The plug-in file is in place here, so the refusals come from Initialize not having been called
// and not from a failed search. Out values start with marks that a stray write would change: 77,
// the pointer 0x5 and the text "kept".
TEST(FramecodecExports, BeforeInitialiseDecoderCallsGiveOneAndWriteNothing)
{
    FramecodecCopy copy;
    copy.PutPlugin(FramecodecCopy::kOwnPluginFolder);
    ASSERT_TRUE(copy.Load());
    FramecodecExports& fc = copy.fc;
    EXPECT_EQ(nullptr, fc.GetDecHandle());
    int mapped = 77;
    EXPECT_EQ(1, fc.GetFrmType(nullptr, 0x63643230, &mapped));
    EXPECT_EQ(77, mapped);
    DecoderHandle* h = P<DecoderHandle*>(0x5);
    EXPECT_EQ(1, fc.OpenPlayHandle(nullptr, &h));
    EXPECT_EQ(1, fc.OpenWriter(nullptr, &h, "a"));
    EXPECT_EQ(1, fc.OpenAudioPlayer(nullptr, &h));
    EXPECT_EQ(P<DecoderHandle*>(0x5), h);
    char text[64] = "kept";
    EXPECT_EQ(1, fc.MakeRecFind(nullptr, text));
    EXPECT_STREQ("kept", text);
    EXPECT_EQ(1, fc.SetDDrawParam(nullptr, 1));
    // Shutting down what was not started counts as success, unlike the other calls here, which
    // give 1.
    EXPECT_EQ(0, fc.UnInitialize(nullptr));
    EXPECT_EQ(nullptr, GetModuleHandleW(copy.PluginPath(FramecodecCopy::kOwnPluginFolder).c_str()))
        << "the plug-in is loaded by FRAMECODEC_Initialize only";
}

// 1 and 2 map to themselves. A value outside the map is no error: it gives result 0 and
// 0x63643939, as 7, 0 and -1 do. 0x63643030 also ends there, because it occurs in the map as the
// outcome for 0x63643000 but not as an input.
TEST_F(FramecodecWithFake, FrameTypesMapToThePluginTypes)
{
    static const struct {
        int stream;
        int mapped;
    } kMap[] = {{1, 1},
                {2, 2},
                {0x63643000, 0x63643030},
                {0x63643100, 0x63643130},
                {0x63643230, 0x63643230},
                {0x63643939, 0x63643930},
                {7, 0x63643939},
                {0, 0x63643939},
                {0x63643030, 0x63643939},
                {-1, 0x63643939}};
    for (const auto& row : kMap) {
        // No row expects 0, so a call that wrote nothing would be noticed. The second round passes
        // the decoder explicitly and must agree with the null that selects the published one.
        int mapped = 0;
        EXPECT_EQ(0, fc().GetFrmType(nullptr, row.stream, &mapped)) << std::hex << row.stream;
        EXPECT_EQ(row.mapped, mapped) << std::hex << row.stream;
        mapped = 0;
        EXPECT_EQ(0, fc().GetFrmType(decoder, row.stream, &mapped));
        EXPECT_EQ(row.mapped, mapped);
    }
    EXPECT_EQ("", fake().Log()) << "the map is framecodec's own";
}

// Each row gets a new handle, as some rows end theirs. If the plug-in handle is 4, the Pause row
// must log "Pause(4,1)" and return 23, and the CloseWriter row must log "CloseWriter(4)" and
// return 0.
TEST_F(FramecodecWithFake, EveryHandleExportForwardsWithThePluginHandle)
{
    std::vector<HandleCase> cases = HandleCases();
    EXPECT_EQ(60u, cases.size());
    for (const HandleCase& c : cases) {
        int plugin = 0;
        DecoderHandle* h = OpenPlay(plugin);
        ASSERT_NE(nullptr, h) << c.name;
        // Has to follow OpenPlay, which sets the results back to 0 and needs a plug-in that
        // accepts the Open.
        fake().SetAllResults(kPluginResult);
        int rc = c.call(fc(), h);
        EXPECT_EQ(WithHandle(c.log, plugin), fake().Log()) << c.name;
        EXPECT_EQ(c.result == kPlugin ? kPluginResult : 0, rc) << c.name;
        fake().SetAllResults(0);
        // A row that frees has already ended the record, and a second close would be refused
        // instead of giving 0.
        if (!c.frees) {
            EXPECT_EQ(0, fc().ClosePlayHandle(h));
        }
        // Removes the line of the closing call, so that the next row starts with an empty log.
        fake().Log();
    }
}

// The fake would answer 0, so the 1 is framecodec's own. The log is checked after every row, which
// names the export that let a null handle through.
TEST_F(FramecodecWithFake, NullHandleGivesOneAndReachesNoPlugin)
{
    fake().SetAllResults(0);
    for (const HandleCase& c : HandleCases()) {
        EXPECT_EQ(1, c.call(fc(), nullptr)) << c.name;
        EXPECT_EQ("", fake().Log()) << c.name;
    }
}

// Three outcomes are checked for each Open: a refusal by the plug-in, a success with the null and
// with the explicit decoder, and a call without an out pointer.
TEST_F(FramecodecWithFake, OpenGivesAHandleOrWritesNothing)
{
    struct OpenCase {
        const char* name;
        std::function<int(FramecodecExports&, CDecoderBase*, DecoderHandle**)> open;
        const char* log;
    };
    const OpenCase cases[] = {
        {"OpenPlayHandle",
         [](FramecodecExports& f, CDecoderBase* d, DecoderHandle** h) { return f.OpenPlayHandle(d, h); },
         "OpenPlayHandle()"},
        {"OpenWriter",
         [](FramecodecExports& f, CDecoderBase* d, DecoderHandle** h) { return f.OpenWriter(d, h, "w.rec"); },
         "OpenWriter(\"w.rec\")"},
        {"OpenReader",
         [](FramecodecExports& f, CDecoderBase* d, DecoderHandle** h) { return f.OpenReader(d, h, "r.rec"); },
         "OpenReader(\"r.rec\")"},
        {"OpenAudioCapture",
         [](FramecodecExports& f, CDecoderBase* d,
            DecoderHandle** h) { return f.OpenAudioCapture(d, h, P<void*>(0x41), P<REELFORGE_AUDIOCAPTURECB>(0x42)); },
         "OpenAudioCapture(p41,p42)"},
        {"OpenAudioEncoder",
         [](FramecodecExports& f, CDecoderBase* d, DecoderHandle** h) { return f.OpenAudioEncoder(d, h, 1); },
         "OpenAudioEncoder(1)"},
        {"OpenAudioPlayer",
         [](FramecodecExports& f, CDecoderBase* d, DecoderHandle** h) { return f.OpenAudioPlayer(d, h); },
         "OpenAudioPlayer()"},
    };
    for (const OpenCase& c : cases) {
        // Refused: 1 whatever the plug-in said, and the out value untouched.
        for (int refusal : {-1, 5}) {
            fake().SetAllResults(0);
            // Set after SetAllResults, which would wipe it. A negative and a positive refusal are
            // both tried, because both must come out as 1 and neither may be passed on.
            fake().SetResult(c.name, refusal);
            DecoderHandle* h = P<DecoderHandle*>(0x99);
            EXPECT_EQ(1, c.open(fc(), nullptr, &h)) << c.name;
            // 0x99 is a mark: had the export written a null or a record on refusal, the pointer
            // would differ. The log line below shows that the plug-in was really asked.
            EXPECT_EQ(P<DecoderHandle*>(0x99), h) << c.name;
            EXPECT_EQ(std::string(c.log) + "\n", fake().Log()) << c.name;
        }
        // Accepted, on the published decoder and on the decoder passed in.
        for (CDecoderBase* d : {static_cast<CDecoderBase*>(nullptr), decoder}) {
            fake().SetAllResults(0);
            DecoderHandle* h = nullptr;
            const int plugin = fake().PeekNextHandle();
            EXPECT_EQ(0, c.open(fc(), d, &h)) << c.name;
            ASSERT_NE(nullptr, h) << c.name;
            fake().Log();
            // The record cannot be looked into from here, so a harmless call is sent through it.
            // The number in the logged line reveals which plug-in handle the record carries.
            EXPECT_EQ(0, fc().SetVolume(h, 1));
            EXPECT_EQ(WithHandle("SetVolume(%d,1)", plugin), fake().Log()) << c.name;
            // ClosePlayHandle ends the record whichever Open made it, so one closing call serves
            // all six cases.
            EXPECT_EQ(0, fc().ClosePlayHandle(h));
            fake().Log();
        }
        EXPECT_EQ(1, c.open(fc(), nullptr, nullptr)) << "no out pointer: " << c.name;
    }
}

// Closing the first handle must leave the second one working with its own number. OpenPlay has
// drained the log each time, so the final comparison sees just the close and the pause, in that
// order.
TEST_F(FramecodecWithFake, TwoPlayHandlesAreIndependentRecordsOverOnePlugin)
{
    int pluginA = 0, pluginB = 0;
    DecoderHandle* a = OpenPlay(pluginA);
    DecoderHandle* b = OpenPlay(pluginB);
    ASSERT_NE(a, b);
    EXPECT_NE(pluginA, pluginB);
    EXPECT_EQ(0, fc().ClosePlayHandle(a));
    EXPECT_EQ(0, fc().Pause(b, 1));
    EXPECT_EQ(WithHandle("ClosePlayHandle(%d)", pluginA) + WithHandle("Pause(%d,1)", pluginB), fake().Log());
    EXPECT_EQ(0, fc().ClosePlayHandle(b));
}

// Measures whether a record outlives a close that the plug-in reports as failed. A leak of one
// record is too small to see, so the round is repeated until it would stand out.
TEST_F(FramecodecWithFake, CloseFreesTheRecordEvenWhenThePluginFails)
{
    // Lines kept by the fake would themselves add private memory to the figure that is measured.
    // The fake still returns the chosen results with logging off.
    fake().SetLogging(0);
    // Committed private memory, summed over the address space (Wine's process counters stay flat).
    auto privateBytes = [] {
        // Walks the address space region by region, starting at address 0. Each step goes to the
        // end of the region just described, and the loop stops when VirtualQuery no longer
        // describes one, above the last usable address.
        size_t total = 0;
        MEMORY_BASIC_INFORMATION info;
        for (const char* p = nullptr; VirtualQuery(p, &info, sizeof(info)) == sizeof(info);
             p = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
            if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE)
                total += info.RegionSize;
        }
        return total;
    };
    const auto before = privateBytes();
    // 200000 records of at least 32 bytes each would be 6 MB if the close kept them.
    for (int i = 0; i < 200000; ++i) {
        fake().SetResult("ClosePlayHandle", 0);
        DecoderHandle* h = nullptr;
        ASSERT_EQ(0, fc().OpenPlayHandle(nullptr, &h));
        // The Open has to succeed while the close reports -9, so the result is set for the one
        // entry. The export must still answer 0.
        fake().SetResult("ClosePlayHandle", -9);
        ASSERT_EQ(0, fc().ClosePlayHandle(h));
    }
    // The limit of 2097152 bytes allows about 10 bytes a round for the heap's own movement.
    // Records of 32 bytes kept over 200000 rounds would need 6400000 bytes, three times as much.
    EXPECT_LT(privateBytes(), before + 2 * 1024 * 1024);
    fake().SetLogging(1);
}

// The fake fills its block with 100, 101, 102 and so on even when it reports a failure. Marks put
// in beforehand therefore show whether framecodec copied the block or held it back.
TEST_F(FramecodecWithFake, BlocksAreCopiedAsTheRulesSay)
{
    int plugin = 0;
    DecoderHandle* h = OpenPlay(plugin);
    // SearchFrame: the 12 bytes on success only.
    ReelFramePosition pos = {7, 7, 7};
    fake().SetAllResults(0);
    EXPECT_EQ(0, fc().SearchFrame(h, 0, 0, 0, &pos));
    EXPECT_EQ(100, pos.nFrameNumber);
    EXPECT_EQ(101u, pos.dwStampLow);
    EXPECT_EQ(102u, pos.dwStampHigh);
    // Back to 7, so that the values of the successful call are not mistaken for a copy made by the
    // failing one.
    pos = {7, 7, 7};
    fake().SetAllResults(4);
    EXPECT_EQ(4, fc().SearchFrame(h, 0, 0, 0, &pos));
    EXPECT_EQ(7, pos.nFrameNumber);

    // GetFileInfo: words 0-3, 5 and 4 land at bytes 0, 32 and 40, whatever the plug-in returns.
    for (int pluginResult : {0, 9}) {
        fake().SetAllResults(pluginResult);
        PlayFileInfo info;
        // Every byte gets 0xEE first, which lets the loops over byKept1 and byKept2 prove that
        // those bytes were left as the caller had them.
        memset(&info, 0xEE, sizeof(info));
        EXPECT_EQ(0, fc().GetFileInfo(h, &info));
        EXPECT_EQ(100u, info.dwWidth);
        EXPECT_EQ(101u, info.dwHeight);
        EXPECT_EQ(102u, info.dwFrameCount);
        EXPECT_EQ(103u, info.dwDurationMs);
        // The two words change places: word 5 of the plug-in's block, 105, is the frame rate, and
        // word 4, 104, is the start stamp. A plain copy of the block would mix them up.
        EXPECT_EQ(105u, info.dwFrameRate);
        EXPECT_EQ(104u, info.dwStartStampLow);
        for (uint8_t b : info.byKept1)
            EXPECT_EQ(0xEE, b);
        for (uint8_t b : info.byKept2)
            EXPECT_EQ(0xEE, b);
    }
    // ReadFileInfo: copied on success only, the plug-in's result returned.
    PlayFileInfo info;
    memset(&info, 0xEE, sizeof(info));
    fake().SetAllResults(9);
    EXPECT_EQ(9, fc().ReadFileInfo(h, &info));
    // Four untouched bytes of 0xEE read as one number. After the failed call nothing has been
    // copied, although the fake filled its block.
    EXPECT_EQ(0xEEEEEEEEu, info.dwWidth);
    fake().SetAllResults(0);
    EXPECT_EQ(0, fc().ReadFileInfo(h, &info));
    EXPECT_EQ(100u, info.dwWidth);
    EXPECT_EQ(104u, info.dwStartStampLow);
    EXPECT_EQ(0, fc().ClosePlayHandle(h));
}

// The plug-in answers 6 to each of these calls, and the exports still give 0. The null and the
// explicit decoder reach the same plug-in, as the two SetDDrawParam lines show.
TEST_F(FramecodecWithFake, DecoderCallsForwardAndAnswerZero)
{
    fake().SetAllResults(6);
    int length = 0;
    EXPECT_EQ(0, fc().GetFileHeadLength(nullptr, &length));
    EXPECT_EQ(0, fc().SetDDrawParam(nullptr, 1));
    EXPECT_EQ(0, fc().SetDDrawParam(decoder, 0));
    EXPECT_EQ(
        "GetFileHeadLength(p" +
            [&] {
        // The address of length is known only at run time, so it is written here the way the fake
        // prints pointers: p followed by lower-case hex without leading zeros.
        char t[32];
        snprintf(t, sizeof(t), "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&length)));
        return std::string(t);
        }() +
        ")\nSetDDrawParam(1)\nSetDDrawParam(0)\n",
        fake().Log());
    EXPECT_EQ(decoder, fc().GetDecHandle());
}

// UnInitialize passes one call to the plug-in but does not give the module up. A handle opened
// afterwards proves that the decoder still has its entries.
TEST_F(FramecodecWithFake, UnInitializeTellsThePluginAndKeepsItLoaded)
{
    EXPECT_EQ(0, fc().UnInitialize(nullptr));
    EXPECT_EQ("UnInitialize()\n", fake().Log());
    EXPECT_NE(nullptr, GetModuleHandleW(copy.PluginPath(FramecodecCopy::kOwnPluginFolder).c_str()));
    int plugin = 0;
    DecoderHandle* h = OpenPlay(plugin);
    EXPECT_NE(nullptr, h) << "the decoder stays usable";
    EXPECT_EQ(0, fc().ClosePlayHandle(h));
}

// Called again while play handles run, Initialize keeps the plug-in it has: unloading it would pull
// the code from under the handles' threads.
TEST_F(FramecodecWithFake, SecondInitializeKeepsTheLoadedPlugin)
{
    int plugin = 0;
    DecoderHandle* h = OpenPlay(plugin);
    ASSERT_NE(nullptr, h);
    // Taken before the second Initialize, to be compared with the module found after it.
    const HMODULE before = GetModuleHandleW(copy.PluginPath(FramecodecCopy::kOwnPluginFolder).c_str());
    fake().SetResult("Play", 42);  // state that only the loaded instance has
    EXPECT_EQ(decoder, fc().Initialize(nullptr));
    const HMODULE after = GetModuleHandleW(copy.PluginPath(FramecodecCopy::kOwnPluginFolder).c_str());
    ASSERT_EQ(before, after);
    // The fake's controls are looked up again before use, so the checks that follow talk to the
    // module that is loaded now.
    ASSERT_TRUE(copy.BindFake(FramecodecCopy::kOwnPluginFolder));
    // Equal module handles alone would not prove much, since a plug-in loaded anew can land at the
    // same address. A new instance would have lost the chosen result and answered 0 instead of 42.
    EXPECT_EQ(42, fc().Play(h)) << "the plug-in was unloaded and loaded again";
    EXPECT_EQ(WithHandle("Play(%d)", plugin), fake().Log());
    EXPECT_EQ(0, fc().ClosePlayHandle(h));
}

// Unloaded without FRAMECODEC_UnInitialize (the host never shut it down): the process detach
// neither calls the plug-in nor unloads it, since its threads may still run.
TEST_F(FramecodecWithFake, DetachWithoutUnInitializeLeavesThePluginAlone)
{
    int plugin = 0;
    // The handle is left open on purpose: the module is to be unloaded while the plug-in still has
    // one in use.
    ASSERT_NE(nullptr, OpenPlay(plugin));
    copy.Unload();
    // Leaves the test before the log is read, because the fake's controls would point into
    // unmapped code once the plug-in is gone.
    if (!GetModuleHandleW(copy.PluginPath(FramecodecCopy::kOwnPluginFolder).c_str())) {
        ADD_FAILURE() << "the plug-in was unloaded from the detach";
        return;
    }
    EXPECT_EQ("", fake().Log()) << "no plug-in call from the detach";
}

// Where several places hold a plug-in, the first in the order wins: the copy's own plug-in folder,
// then the parent's, then the copy's own folder. The second row has files in the last two and must
// load the parent's.
TEST(FramecodecPlugin, FoldersAreTriedInOrderAndTheCurrentFolderStays)
{
    using C = FramecodecCopy;
    const struct {
        bool own, parent, app;
        C::Place expected;
    } kCases[] = {
        {true, true, true, C::kOwnPluginFolder},
        {false, true, true, C::kParentPluginFolder},
        {false, false, true, C::kOwnFolder},
        {true, false, false, C::kOwnPluginFolder},
    };
    for (const auto& row : kCases) {
        // A new copy for each row, so that no plug-in loaded for an earlier row can satisfy the
        // search of this one.
        FramecodecCopy copy;
        if (row.own)
            copy.PutPlugin(C::kOwnPluginFolder);
        if (row.parent)
            copy.PutPlugin(C::kParentPluginFolder);
        if (row.app)
            copy.PutPlugin(C::kOwnFolder);
        ASSERT_TRUE(copy.Load());
        wchar_t before[MAX_PATH], after[MAX_PATH];
        // The current folder belongs to the whole process, so a change made during the search
        // would affect the host program too.
        GetCurrentDirectoryW(MAX_PATH, before);
        ASSERT_NE(nullptr, copy.fc.Initialize(nullptr));
        GetCurrentDirectoryW(MAX_PATH, after);
        EXPECT_STREQ(before, after);
        // All three places are checked, not just the expected one: a plug-in loaded from a second
        // place as well would otherwise go unnoticed.
        for (C::Place place : {C::kOwnPluginFolder, C::kParentPluginFolder, C::kOwnFolder}) {
            const bool loaded = GetModuleHandleW(copy.PluginPath(place).c_str()) != nullptr;
            EXPECT_EQ(place == row.expected, loaded) << "place " << place << " expected " << row.expected;
        }
    }
}

// Installed below a folder whose name the ANSI code page cannot hold, framecodec still finds and
// loads the player plug-in beside it.
TEST(FramecodecPlugin, LoadsFromAFolderWhoseNameTheAnsiCodePageLacks)
{
    // The name mixes letters of three scripts, so a code page made for one script loses at least
    // one of them. A path that went through such a code page would no longer lead to the plug-in.
    FramecodecCopy copy(L"r\u0151\u4e2d\u0436");
    copy.PutPlugin(FramecodecCopy::kOwnPluginFolder);
    ASSERT_TRUE(copy.Load());
    ASSERT_NE(nullptr, copy.fc.Initialize(nullptr));
    EXPECT_NE(nullptr, GetModuleHandleW(copy.PluginPath(FramecodecCopy::kOwnPluginFolder).c_str()));
    EXPECT_TRUE(copy.BindFake(FramecodecCopy::kOwnPluginFolder));
}

// Without a plug-in file Initialize still gives a decoder. Operations that need the plug-in then
// fail, while the frame type map and UnInitialize answer 0 as usual.
TEST(FramecodecPlugin, NoPluginFileGivesNonZeroResults)
{
    FramecodecCopy copy;
    ASSERT_TRUE(copy.Load());
    CDecoderBase* d = copy.fc.Initialize(nullptr);
    ASSERT_NE(nullptr, d) << "published even without a plug-in";
    EXPECT_EQ(d, copy.fc.GetDecHandle());
    DecoderHandle* h = nullptr;
    EXPECT_EQ(1, copy.fc.OpenPlayHandle(nullptr, &h));
    // The out value keeps its initial null, as an Open that fails writes nothing.
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(1, copy.fc.OpenAudioCapture(nullptr, &h, nullptr, nullptr));
    EXPECT_NE(0, copy.fc.SetDDrawParam(nullptr, 1));
    int length = 0;
    EXPECT_NE(0, copy.fc.GetFileHeadLength(nullptr, &length));
    int mapped = 0;
    EXPECT_EQ(0, copy.fc.GetFrmType(nullptr, 0x63643000, &mapped)) << "own operations need no plug-in";
    EXPECT_EQ(0x63643030, mapped);
    EXPECT_EQ(0, copy.fc.UnInitialize(nullptr));
}

// Uses a plug-in that lacks some of its entries. The Open, Pause and the close work normally, so
// one absent entry fails its own export and does not disable the others.
TEST(FramecodecPlugin, MissingEntriesGiveNonZeroAndAreNeverCalled)
{
    FramecodecCopy copy;
    copy.PutPlugin(FramecodecCopy::kOwnPluginFolder, L"fake_reelforge_partial.dll");
    ASSERT_TRUE(copy.Load());
    ASSERT_NE(nullptr, copy.fc.Initialize(nullptr));
    ASSERT_TRUE(copy.BindFake(FramecodecCopy::kOwnPluginFolder));
    DecoderHandle* h = nullptr;
    ASSERT_EQ(0, copy.fc.OpenPlayHandle(nullptr, &h));
    EXPECT_EQ(FRAMECODEC_ERR_NO_ENTRY, copy.fc.SetPlayWnd(h, P<HWND>(0x10)));
    PlayFileInfo info = {};
    // A mark in the first field. It must still be 3 afterwards, since without the entry there is
    // no block to copy from.
    info.dwWidth = 3;
    // With the entry present GetFileInfo answers 0 whatever the plug-in returns, so a result other
    // than 0 here tells the caller that the plug-in was not asked at all.
    EXPECT_NE(0, copy.fc.GetFileInfo(h, &info));
    EXPECT_EQ(3u, info.dwWidth);
    EXPECT_EQ(0, copy.fc.Pause(h, 0)) << "the entries that are there still work";
    EXPECT_EQ(0, copy.fc.ClosePlayHandle(h));
    EXPECT_EQ(0, copy.fc.UnInitialize(nullptr)) << "no UnInitialize entry: nothing to call";
}
