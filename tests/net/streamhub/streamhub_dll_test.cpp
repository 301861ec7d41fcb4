/*
 * Drives streamhub.dll through its exported functions, as a host program does. The first tests pin
 * the export list and the return values of calls made with null handles, in the wrong state or
 * without a sound device. The later ones start real work against fake servers on the local machine
 * and watch the callbacks, which run on engine threads while the test thread waits. Initialize has
 * to come before the handles are opened, and callbacks are set before the start so that the first
 * event is not missed.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include "enginefixture.h"
#include "exportlist.h"
#include "exportnames.h"
#include "fakedirserver.h"
#include "fakertspserver.h"
#include "fakewire.h"
#include "streamhub.h"

// GetModuleHandle only finds a module that is already loaded, so the test program itself has to be
// linked to the DLL. Comparing sets catches a missing name as well as an extra one, and the count
// of 98 catches a name entered twice in the expected list.
TEST(StreamhubDll, ExportsExactlyTheInterfaceNames)
{
    HMODULE module = GetModuleHandleA("streamhub.dll");
    ASSERT_NE(nullptr, module);
    std::set<std::string> expected(std::begin(kStreamhubExports), std::end(kStreamhubExports));
    EXPECT_EQ(98u, expected.size());
    EXPECT_EQ(expected, ReadExportNames(module));
}

// Most calls give 0 for success and 1 for refusal, but closing a null handle is not uniform: live
// play and real audio give 0, while broadcast, search and download give 1. Hosts may depend on
// these values, so a change here is a change of the interface.
TEST(StreamhubDll, ResultsThatBreakTheUsualRuleArePinned)
{
    EXPECT_EQ(0, STREAMHUB_Initialize(nullptr));
    EXPECT_EQ(0, STREAMHUB_Initialize(nullptr));  // the second call starts nothing
    EXPECT_EQ(0, STREAMHUB_CloseRealPlay(0));
    EXPECT_EQ(1, STREAMHUB_BCCloseBroadcast(0));
    EXPECT_EQ(1, STREAMHUB_StartRealPlay(0, nullptr));
    STREAMHUB_HANDLE h = 0;
    // Opening only creates the object: it works with no directory server set up, and the calls
    // after it are refused for want of a view or a stream.
    ASSERT_EQ(0, STREAMHUB_OpenRealPlay("DEV", 1, 0, 0, 0, &h));
    ASSERT_NE(0u, h);
    EXPECT_EQ(1, STREAMHUB_GetDivRect(h, 0, 0));  // no view
    EXPECT_EQ(1, STREAMHUB_SetVolume(h, 50));
    EXPECT_EQ(1, STREAMHUB_CaptureBMP(h, "x.bmp"));
    EXPECT_EQ(1, STREAMHUB_StartRecord(h, "x"));
    EXPECT_EQ(1, STREAMHUB_StopRecord(h));
    EXPECT_EQ(1, STREAMHUB_PtzCtrl(h, 1, 2, 3));  // not streaming
    EXPECT_EQ(1, STREAMHUB_StopRealPlay(h));      // not started
    // A host name that cannot be resolved is still accepted with 0, so the result says nothing
    // about whether the server can be reached.
    EXPECT_EQ(0, STREAMHUB_SetDirSvr("no.such.host.invalid", 6605));
    EXPECT_EQ(0, STREAMHUB_CloseRealPlay(h));
    // Starts at 1 so that the 0 found afterwards must have been written by the call.
    STREAMHUB_HANDLE other = 1;
    EXPECT_EQ(0, STREAMHUB_SFOpenSrchFile(&other, "DEV", 3, 1));
    EXPECT_EQ(0u, other);  // no search for location 3, and still 0
    EXPECT_EQ(1, STREAMHUB_SFCloseSearchFile(0));
    EXPECT_EQ(1, STREAMHUB_DFCloseDownFile(0));
    EXPECT_EQ(0, STREAMHUB_RACloseRealAudio(0));
}

TEST(StreamhubDll, SearchDownloadAndPlaybackHandlesBeforeAnyServer)
{
    ASSERT_EQ(0, STREAMHUB_Initialize(nullptr));
    STREAMHUB_HANDLE search = 0, down = 0, play = 0;
    EXPECT_EQ(0, STREAMHUB_SFOpenSrchFile(&search, "DEV", 1, 1));
    ASSERT_NE(0u, search);
    int kind = 0, code = 0;
    EXPECT_EQ(1, STREAMHUB_SFGetSearchMsg(search, &kind, &code));  // nothing reported yet
    EXPECT_EQ(0, STREAMHUB_SFCloseSearchFile(search));
    EXPECT_EQ(0, STREAMHUB_SFOpenSrchFile(&search, "DEV", 4, 2));
    ASSERT_NE(0u, search);
    EXPECT_EQ(0, STREAMHUB_SFCloseSearchFile(search));

    uint8_t record[328] = {};
    EXPECT_EQ(0, STREAMHUB_DFOpenDownFile(&down, 0));
    ASSERT_NE(0u, down);
    // The target folder does not exist, so the start fails in the call itself and leaves no
    // message behind for DFGetDFileMsg.
    EXPECT_EQ(1, STREAMHUB_DFStartDownFile(down, record, "Z:\\no\\such\\folder\\x.264"));
    EXPECT_EQ(1, STREAMHUB_DFGetDFileMsg(down, &kind, &code));
    // Stopping a download that never started gives 0, unlike the stop of a playback below, which
    // gives 1.
    EXPECT_EQ(0, STREAMHUB_DFStopDownFile(down));
    EXPECT_EQ(0, STREAMHUB_DFCloseDownFile(down));

    EXPECT_EQ(0, STREAMHUB_PBOpenPlayBack(&play));
    ASSERT_NE(0u, play);
    EXPECT_EQ(1, STREAMHUB_PBSetPlayTime(play, 1000));  // the file's start is not known yet
    EXPECT_EQ(1, STREAMHUB_PBStopPlayback(play));       // not started
    // The -1 shows that the call really writes the position, which is 0 before anything has
    // played.
    int ms = -1;
    EXPECT_EQ(0, STREAMHUB_PBGetPlayTime(play, &ms));
    EXPECT_EQ(0, ms);
    EXPECT_EQ(1, STREAMHUB_PBCaptureBMP(play, "x.bmp"));  // no view
    EXPECT_EQ(1, STREAMHUB_PBGetPlayMsg(play, &code));
    EXPECT_EQ(0, STREAMHUB_PBClosePlayback(play));
    EXPECT_EQ(0, STREAMHUB_PBClosePlayback(0));
}

// Expects to run where no sound device can be opened; the body does nothing to switch one off.
TEST(StreamhubDll, WithoutASoundDeviceAudioChannelsFailCleanly)
{
    ASSERT_EQ(0, STREAMHUB_Initialize(nullptr));
    STREAMHUB_HANDLE talk = 0, cast = 0, listen = 0;
    ASSERT_EQ(0, STREAMHUB_TBOpenTalkback("DEV", 1, 0, &talk));
    ASSERT_EQ(0, STREAMHUB_BCOpenBroadcast(&cast));
    ASSERT_EQ(0, STREAMHUB_RAOpenRealAudio("DEV", 1, 0, 0, 0, &listen));
    ASSERT_NE(0u, talk);
    ASSERT_NE(0u, cast);
    ASSERT_NE(0u, listen);
    // No microphone: talkback and broadcast do not start.
    EXPECT_EQ(1, STREAMHUB_TBStartTalkback(talk));
    EXPECT_EQ(1, STREAMHUB_TBStopTalkback(talk));
    EXPECT_EQ(0, STREAMHUB_BCAddDevice(cast, "DEV", 1));
    // The same device and channel is refused the second time.
    EXPECT_EQ(1, STREAMHUB_BCAddDevice(cast, "DEV", 1));
    EXPECT_EQ(1, STREAMHUB_BCStartBroadcast(cast));
    // Listening starts without a player: nothing can be played, the channel still runs.
    EXPECT_EQ(0, STREAMHUB_RAStartRealAudio(listen));
    // A second start and a second stop are both refused with 1, so each state change counts once.
    EXPECT_EQ(1, STREAMHUB_RAStartRealAudio(listen));
    EXPECT_NE(0, STREAMHUB_RAPlaySound(listen, 1));
    EXPECT_NE(0, STREAMHUB_TBSetVolume(talk, 50));
    EXPECT_EQ(0, STREAMHUB_RAStopRealAudio(listen));
    EXPECT_EQ(1, STREAMHUB_RAStopRealAudio(listen));
    EXPECT_EQ(0, STREAMHUB_RACloseRealAudio(listen));
    EXPECT_EQ(0, STREAMHUB_TBCloseTalkback(talk));
    EXPECT_EQ(0, STREAMHUB_BCCloseBroadcast(cast));
}

namespace {
// Filled by the callbacks on engine threads and read by the test, hence the lock around each
// access.
struct Collected {
    std::mutex mutex;
    std::vector<int> types;
    std::vector<int> codes;
};
void CALLBACK OnData(const char*, int, int type, uint32_t, uint32_t, void* user)
{
    auto* c = static_cast<Collected*>(user);
    std::lock_guard<std::mutex> g(c->mutex);
    c->types.push_back(type);
}
void CALLBACK OnMsg(int code, void* user)
{
    auto* c = static_cast<Collected*>(user);
    std::lock_guard<std::mutex> g(c->mutex);
    c->codes.push_back(code);
}
}

TEST(StreamhubDll, LiveChannelWithoutAWindowDeliversAKeyFrameThenPictures)
{
    ASSERT_EQ(0, STREAMHUB_Initialize(nullptr));
    CFakeDirServer dir;
    CFakeRtspServer rtsp;
    FakeRtspScript script;
    // The path the server expects holds the session, a 3, the device and the four numbers given to
    // OpenRealPlay. It ties SetSession and the open call to what is sent.
    script.expectedPath = "SESSION-9,3,V100,0,0,0,0";
    ASSERT_TRUE(dir.Start());
    ASSERT_TRUE(rtsp.Start(ReadClip(), script));
    std::string codec;
    FakeWire::PutU32(codec, 0);
    // The address stands in the second field of the record here, where the device search and
    // download tests use the first, and a 32-bit zero follows the record.
    dir.On(3, 1, CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("", "127.0.0.1", "", rtsp.Port()) + codec));
    STREAMHUB_SetDirSvr(dir.Host(), dir.Port());
    STREAMHUB_SetSession("SESSION-9");
    STREAMHUB_HANDLE h = 0;
    ASSERT_EQ(0, STREAMHUB_OpenRealPlay("V100", 0, 0, 0, 0, &h));
    Collected c;
    STREAMHUB_SetRealMsgCallBack(h, &c, OnMsg);
    STREAMHUB_SetRealDataCallBack(h, &c, OnData);
    ASSERT_EQ(0, STREAMHUB_StartRealPlay(h, nullptr));
    // Waits up to about 15 seconds for ten frames. The lock ends with the inner block, so the
    // callback can add frames during the sleep.
    for (int i = 0; i < 1500; ++i) {
        {
            std::lock_guard<std::mutex> g(c.mutex);
            if (c.types.size() >= 10)
                break;
        }
        Sleep(10);
    }
    int rate = -1;
    EXPECT_EQ(0, STREAMHUB_GetFlowRate(h, &rate));
    EXPECT_GE(rate, 0);
    EXPECT_EQ(0, STREAMHUB_StopRealPlay(h));
    size_t seen;
    {
        std::lock_guard<std::mutex> g(c.mutex);
        // The count is taken after Stop has returned. Comparing it again after 100 ms shows that
        // Stop waits for the last callback, which a host needs before it frees what the user
        // pointer leads to.
        seen = c.types.size();
        ASSERT_GE(c.types.size(), 10u);
        // The first frame must be a key frame, since a decoder cannot begin with a picture that
        // refers to earlier ones.
        EXPECT_EQ(0x63643000, c.types[0]);
        for (size_t i = 1; i < 10; ++i)
            EXPECT_EQ(0x63643100, c.types[i]);
        // Exactly one message with code 0 is expected over the whole run; a repeated or additional
        // one fails the test.
        EXPECT_EQ(std::vector<int>{0}, c.codes);
    }
    Sleep(100);
    {
        std::lock_guard<std::mutex> g(c.mutex);
        EXPECT_EQ(seen, c.types.size());  // nothing after Stop returned
    }
    EXPECT_EQ(0, STREAMHUB_CloseRealPlay(h));
    EXPECT_TRUE(rtsp.Errors().empty());
    rtsp.Stop();
    dir.Stop();
    EXPECT_EQ(0, STREAMHUB_UnInitialize());
}

namespace {
// Calls a Stop or Close export from inside the object's own status callback (its own thread).
struct SelfStop {
    int (*op)(STREAMHUB_HANDLE) = nullptr;
    STREAMHUB_HANDLE handle = 0;
    std::atomic<bool> returned{false};
    static void CALLBACK OnMsg(int kind, int, void* user)
    {
        auto* self = static_cast<SelfStop*>(user);
        // Acts on kind 1 only, the failure report, and no more once an earlier call has come back.
        if (kind != 1 || self->returned)
            return;
        self->op(self->handle);
        // Set only after the export has returned. If a stop waited for its own thread, this line
        // would not be reached and Wait would give up after about five seconds.
        self->returned = true;
    }
    bool Wait()
    {
        for (int i = 0; i < 500 && !returned; ++i)
            Sleep(10);
        return returned;
    }
};
}

// Search and download stopped or closed from their own callback return at once (the thread is
// signalled, not waited for by itself).
TEST(StreamhubDll, SearchAndDownloadStopOrCloseFromTheirOwnCallback)
{
    ASSERT_EQ(0, STREAMHUB_Initialize(nullptr));
    CFakeDirServer dir;
    ASSERT_TRUE(dir.Start());
    // The directory refuses with code 5, so both search and download soon fail and call back with
    // kind 1, with no data server needed.
    dir.On(3, 1, CFakeDirServer::AddressAnswer(5, ""));
    STREAMHUB_SetDirSvr(dir.Host(), dir.Port());
    STREAMHUB_SetSession("S");
    // The last field tells whether the export already closes the object; the loop must then leave
    // the handle alone, and otherwise closes it itself.
    const struct {
        const char* name;
        bool search;
        int (*op)(STREAMHUB_HANDLE);
        bool closes;
    } cases[] = {
        {"search stop", true, &STREAMHUB_SFStopSearchFile, false},
        {"search close", true, &STREAMHUB_SFCloseSearchFile, true},
        {"download stop", false, &STREAMHUB_DFStopDownFile, false},
        {"download close", false, &STREAMHUB_DFCloseDownFile, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SelfStop s;
        s.op = k.op;
        uint8_t record[328] = {};
        if (k.search) {
            ASSERT_EQ(0, STREAMHUB_SFOpenSrchFile(&s.handle, "DEV", 1, 1));
            STREAMHUB_SFSetSearchMsgCB(s.handle, &s, SelfStop::OnMsg);
            STREAMHUB_SFStartSearchFile(s.handle, 2024, 1, 2, 0, 0, 0, 86399);
        } else {
            ASSERT_EQ(0, STREAMHUB_DFOpenDownFile(&s.handle, 0));
            STREAMHUB_DFSetDFileMsgCB(s.handle, &s, SelfStop::OnMsg);
            // The file has to be creatable, or the start would fail in the call and the callback
            // would have nothing to report; it is deleted at the end.
            ASSERT_EQ(0, STREAMHUB_DFStartDownFile(s.handle, record, "self-stop.264"));
        }
        EXPECT_TRUE(s.Wait());
        if (!k.closes)
            EXPECT_EQ(0, k.search ? STREAMHUB_SFCloseSearchFile(s.handle) : STREAMHUB_DFCloseDownFile(s.handle));
    }
    Sleep(200);  // a closed object's last steps end on their own
    DeleteFileA("self-stop.264");
    dir.Stop();
}
