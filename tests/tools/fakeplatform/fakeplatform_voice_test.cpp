// Listen, talk and broadcast of the real streamhub and player plug-in against the fake platform,
// with a sound device of the test's own (a private PulseAudio whose microphone hears its speaker):
// the vehicle's tone is heard, a tone played to the microphone reaches the platform, and busy or
// offline vehicles refuse.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>
#include "fakeplatform.h"
#include "faketonemeter.h"
#include "reelforge.h"
#include "streamhub.h"
#include "tone.h"
#include "toneplayer.h"
#include "waitfor.h"

namespace {
// The statuses a channel reported, from the pool's threads.
struct Statuses {
    std::mutex mutex;
    std::vector<int> codes;
    static void CALLBACK On(int code, void* user)
    {
        auto* s = static_cast<Statuses*>(user);
        std::lock_guard<std::mutex> g(s->mutex);
        s->codes.push_back(code);
    }
    bool Has(int code)
    {
        std::lock_guard<std::mutex> g(mutex);
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
};

class FakePlatformVoice : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        platform = new CFakePlatform;
        CFakePlatform::Options o;
        o.port = 0;
        o.fleet = 12;
        o.tickMs = 0;  // nobody goes offline but by the tests
        ASSERT_TRUE(platform->Start(o)) << platform->Error();
        ASSERT_EQ(0, STREAMHUB_Initialize(nullptr));
        ASSERT_NE(nullptr, GetModuleHandleW(L"reelforge.dll"));
        STREAMHUB_SetDirSvr("127.0.0.1", platform->Port());
        STREAMHUB_SetSession("VOICE");
    }
    static void TearDownTestSuite()
    {
        platform->Stop();
        delete platform;
    }
    // The online vehicles' indices, each test taking its own so no session meets another's state.
    static std::vector<size_t> Online()
    {
        std::vector<size_t> online;
        const CFakeFleet fleet = platform->Fleet();
        for (size_t i = 0; i < fleet.Vehicles().size(); ++i)
            if (fleet.Vehicles()[i].bOnline)
                online.push_back(i);
        return online;
    }
    static std::string Idno(size_t index) { return platform->Fleet().Vehicles()[index].idno; }
    // The last session of this kind naming the device first.
    static bool Session(const std::string& kind, const std::string& idno, CFakePlatform::VoiceSession& out)
    {
        bool found = false;
        for (const auto& s : platform->VoiceSessions())
            if (s.kind == kind && !s.devices.empty() && s.devices[0] == idno) {
                out = s;
                found = true;
            }
        return found;
    }
    static bool Logged(const std::string& line)
    {
        const auto log = platform->Log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    static CFakePlatform* platform;
};
CFakePlatform* FakePlatformVoice::platform;
}

// Listen plays the vehicle's own tone on the speaker: recorded back, its loudest frequency is the
// tone's, and most of its blocks hold that tone.
TEST_F(FakePlatformVoice, ListenPlaysTheVehiclesTone)
{
    const size_t index = Online().at(0);
    const std::string idno = Idno(index);
    const int hz = platform->VoiceToneHz(idno);
    ASSERT_EQ(CFakePlatform::VoiceToneHz(index), hz);

    CPcmRecorder recorder;
    int capture = 0;
    ASSERT_EQ(0, VX_PLUGIN_ENTRY(OpenAudioCapture)(&capture, &recorder, &CPcmRecorder::OnPcm));
    ASSERT_TRUE(recorder.WaitForCount(kToneRate / 5, 5000));

    Statuses statuses;
    STREAMHUB_HANDLE listen = 0;
    ASSERT_EQ(0, STREAMHUB_RAOpenRealAudio(idno.c_str(), 98, 0, 0, 0, &listen));
    STREAMHUB_RASetRAudioMsgCallBack(listen, &statuses, &Statuses::On);
    ASSERT_EQ(0, STREAMHUB_RAStartRealAudio(listen));
    EXPECT_EQ(0, STREAMHUB_RAPlaySound(listen, 1));
    EXPECT_EQ(0, STREAMHUB_RASetVolume(listen, 100));
    ASSERT_TRUE(WaitFor([&] { return statuses.Has(STREAMHUB_STATUS_STREAMING); }));
    const size_t mark = recorder.Count();
    ASSERT_TRUE(recorder.WaitForCount(mark + kToneRate * 2, 20000));
    const std::vector<int16_t> heard = recorder.Samples();
    EXPECT_EQ(hz, CFakeToneMeter::LoudestHz(heard.data() + mark, heard.size() - mark));
    EXPECT_GE(CountToneBlocks(heard.data() + mark, heard.size() - mark, hz), 14) << "of 40 blocks";
    EXPECT_EQ(0, STREAMHUB_RAStopRealAudio(listen));
    EXPECT_EQ(0, STREAMHUB_RACloseRealAudio(listen));
    EXPECT_EQ(0, VX_PLUGIN_ENTRY(CloseAudioCapture)(capture));

    CFakePlatform::VoiceSession s;
    ASSERT_TRUE(WaitFor([&] { return Session("listen", idno, s) && s.ended; }));
    EXPECT_EQ(98, s.channel);
    EXPECT_EQ(0u, s.refused);
    EXPECT_EQ(hz, s.toneHz);
    EXPECT_GE(s.secondsSent, 2.0);
    EXPECT_TRUE(Logged("voice " + idno + " kind 2 (3/1)"));
}

// Talk: the microphone's tone (louder than the vehicle's, which the talk also plays) reaches the
// platform in the codec the address answer named, for about as long as the talk ran.
TEST_F(FakePlatformVoice, TalkCarriesTheMicrophonesToneToThePlatform)
{
    const size_t index = Online().at(1);
    const std::string idno = Idno(index);
    const int toneHz = 1230;  // no vehicle's: they are multiples of 50
    Statuses statuses;
    STREAMHUB_HANDLE talk = 0;
    ASSERT_EQ(0, STREAMHUB_TBOpenTalkback(idno.c_str(), 0, 0, &talk));
    STREAMHUB_TBSetTalkbackMsgCallBack(talk, &statuses, &Statuses::On);
    const DWORD started = GetTickCount();
    ASSERT_EQ(0, STREAMHUB_TBStartTalkback(talk)) << "the microphone opens";
    CFakePlatform::VoiceSession s;
    ASSERT_TRUE(WaitFor([&] { return Session("talk", idno, s) && s.codec != 0; })) << "the encoder's head";
    // The result notice may be read after the head went out.
    EXPECT_TRUE(WaitFor([&] { return statuses.Has(STREAMHUB_STATUS_STREAMING); }));
    EXPECT_EQ(1u, s.codec) << "G.711 A-law, as the address answer named";
    EXPECT_EQ(platform->VoiceToneHz(idno), s.toneHz);

    const double before = s.seconds;
    CTonePlayer tone(toneHz, 2500, 20000);
    ASSERT_TRUE(tone.Playing());
    ASSERT_TRUE(WaitFor([&] { return Session("talk", idno, s) && s.seconds >= before + 2.5; }));
    EXPECT_EQ(0, STREAMHUB_TBStopTalkback(talk));
    const double ran = (GetTickCount() - started) / 1000.0;
    EXPECT_EQ(0, STREAMHUB_TBCloseTalkback(talk));

    ASSERT_TRUE(WaitFor([&] { return Session("talk", idno, s) && s.ended; }));
    EXPECT_EQ(toneHz, s.loudestHz);
    EXPECT_GE(s.seconds, 2.5);
    EXPECT_LE(s.seconds, ran + 0.5) << "no more sound than the time the talk ran";
    bool logged = false;
    for (const auto& line : platform->Log())
        logged = logged || line.find("talk " + idno + " ended: heard ") == 0;
    EXPECT_TRUE(logged);
}

// Broadcast to three vehicles: the platform gets the list's three entries and answers each with
// kind 23, and hears the operator's voice.
TEST_F(FakePlatformVoice, BroadcastToThreeVehiclesReachesEachOfThem)
{
    const std::vector<size_t> online = Online();
    ASSERT_GE(online.size(), 6u);
    std::vector<std::string> ids;
    for (size_t k = 2; k < 5; ++k)
        ids.push_back(Idno(online[k]));
    std::sort(ids.begin(), ids.end());  // the list goes out in key order
    Statuses statuses;
    STREAMHUB_HANDLE broadcast = 0;
    ASSERT_EQ(0, STREAMHUB_BCOpenBroadcast(&broadcast));
    for (const auto& id : ids)
        ASSERT_EQ(0, STREAMHUB_BCAddDevice(broadcast, id.c_str(), 0));
    STREAMHUB_BCSetBroadcastMsgCallBack(broadcast, &statuses, &Statuses::On);
    ASSERT_EQ(0, STREAMHUB_BCStartBroadcast(broadcast));
    CFakePlatform::VoiceSession s;
    ASSERT_TRUE(WaitFor([&] { return Session("broadcast", ids[0], s) && s.devices.size() == 3 && s.codec; }));
    EXPECT_TRUE(WaitFor([&] { return statuses.Has(STREAMHUB_STATUS_STREAMING); }));
    EXPECT_EQ(ids, s.devices);
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0}), s.answers);
    for (const auto& id : ids)
        EXPECT_TRUE(Logged("broadcast to " + id + ": answered 0")) << id;

    const double before = s.seconds;
    CTonePlayer tone(770, 2000, 20000);
    ASSERT_TRUE(tone.Playing());
    ASSERT_TRUE(WaitFor([&] { return Session("broadcast", ids[0], s) && s.seconds >= before + 2.0; }));
    EXPECT_EQ(0, STREAMHUB_BCStopBroadcast(broadcast));
    EXPECT_EQ(0, STREAMHUB_BCCloseBroadcast(broadcast));
    ASSERT_TRUE(WaitFor([&] { return Session("broadcast", ids[0], s) && s.ended; }));
    EXPECT_EQ(770, s.loudestHz);
    EXPECT_EQ(0, s.toneHz) << "a broadcast carries no vehicle's voice back";
}

// A vehicle set busy on the console, or gone offline, refuses talk (-13) and listen (-15); freed,
// it talks again.
TEST_F(FakePlatformVoice, BusyAndOfflineVehiclesRefuseTalkAndListen)
{
    const std::vector<size_t> online = Online();
    ASSERT_GE(online.size(), 8u);
    const std::string busy = Idno(online[6]);
    const size_t offlineIndex = online[7];
    const std::string offline = Idno(offlineIndex);
    std::string answer;
    ASSERT_TRUE(platform->Command("busy " + busy, answer));
    EXPECT_EQ("", answer);
    platform->SetOnline(offlineIndex, false);

    struct Case {
        bool talk;
        std::string idno;
        int status;
    };
    const Case cases[] = {
        {true, busy, STREAMHUB_STATUS_DEVICE_REFUSED},
        {false, busy, STREAMHUB_STATUS_DEVICE_UNAVAILABLE},
        {true, offline, STREAMHUB_STATUS_DEVICE_REFUSED},
        {false, offline, STREAMHUB_STATUS_DEVICE_UNAVAILABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.talk ? "talk to " : "listen to ") + c.idno);
        Statuses statuses;
        STREAMHUB_HANDLE h = 0;
        if (c.talk) {
            ASSERT_EQ(0, STREAMHUB_TBOpenTalkback(c.idno.c_str(), 0, 0, &h));
            STREAMHUB_TBSetTalkbackMsgCallBack(h, &statuses, &Statuses::On);
            ASSERT_EQ(0, STREAMHUB_TBStartTalkback(h));
        } else {
            ASSERT_EQ(0, STREAMHUB_RAOpenRealAudio(c.idno.c_str(), 1, 0, 0, 0, &h));
            STREAMHUB_RASetRAudioMsgCallBack(h, &statuses, &Statuses::On);
            ASSERT_EQ(0, STREAMHUB_RAStartRealAudio(h));
        }
        EXPECT_TRUE(WaitFor([&] { return statuses.Has(c.status); }));
        EXPECT_FALSE(statuses.Has(STREAMHUB_STATUS_STREAMING));
        if (c.talk) {
            EXPECT_EQ(0, STREAMHUB_TBStopTalkback(h));
            EXPECT_EQ(0, STREAMHUB_TBCloseTalkback(h));
        } else {
            EXPECT_EQ(0, STREAMHUB_RAStopRealAudio(h));
            EXPECT_EQ(0, STREAMHUB_RACloseRealAudio(h));
        }
        CFakePlatform::VoiceSession s;
        ASSERT_TRUE(WaitFor([&] { return Session(c.talk ? "talk" : "listen", c.idno, s) && s.ended; }));
        EXPECT_EQ(c.talk ? 6u : 7u, s.refused);
    }

    ASSERT_TRUE(platform->Command("free " + busy, answer));
    Statuses statuses;
    STREAMHUB_HANDLE talk = 0;
    ASSERT_EQ(0, STREAMHUB_TBOpenTalkback(busy.c_str(), 0, 0, &talk));
    STREAMHUB_TBSetTalkbackMsgCallBack(talk, &statuses, &Statuses::On);
    ASSERT_EQ(0, STREAMHUB_TBStartTalkback(talk));
    EXPECT_TRUE(WaitFor([&] { return statuses.Has(STREAMHUB_STATUS_STREAMING); }));
    EXPECT_FALSE(statuses.Has(STREAMHUB_STATUS_DEVICE_REFUSED));
    EXPECT_EQ(0, STREAMHUB_TBStopTalkback(talk));
    EXPECT_EQ(0, STREAMHUB_TBCloseTalkback(talk));
    platform->SetOnline(offlineIndex, true);

    ASSERT_TRUE(platform->Command("voice", answer));
    EXPECT_NE(std::string::npos, answer.find("talk " + busy + " ended, refused 6")) << answer;
    EXPECT_TRUE(platform->Command("busy", answer));
    EXPECT_EQ("busy NUMBER", answer);
}
