// The voice page with real sound: a control panel under Xvfb against the fake platform in-process,
// the real streamhub and player plug-in, and a sound device of the test's own (a private PulseAudio
// whose microphone hears its speaker). Listen plays the vehicle's tone, talk carries the operator's
// tone to the vehicle while the vehicle is heard, a broadcast reaches three vehicles, a refused talk
// is told once, and the page going ends what it runs.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "checktreectrl.h"
#include "video/control/controlpagesres.h"
#include "video/control/controlpanel.h"
#include "devices/devbase.h"
#include "devices/devlistenerregistry.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "devices/dlgselectdevices.h"
#include "events/eventrecordpool.h"
#include "faketonemeter.h"
#include "langtable.h"
#include "devices/leftpanehost.h"
#include "reelforge.h"
#include "video/control/talkpanel.h"
#include "tone.h"
#include "toneplayer.h"
#include "videotesthelpers.h"
#include "video/control/voicesessions.h"
#include "voicetesthelpers.h"

using namespace VideoTest;

namespace {
CString Text(int id) { return CString(CLangTable::GetInstance()->GetString(id)); }

// What the speaker plays, recorded back through the microphone.
class Ear {
public:
    Ear() { m_ok = VX_PLUGIN_ENTRY(OpenAudioCapture)(&m_capture, &m_recorder, &CPcmRecorder::OnPcm) == 0; }
    ~Ear()
    {
        if (m_ok)
            VX_PLUGIN_ENTRY(CloseAudioCapture)(m_capture);
    }
    bool Open() const { return m_ok; }
    size_t Count() { return m_recorder.Count(); }
    // The samples from `mark` once `seconds` more are in (pumping the thread's messages meanwhile).
    std::vector<int16_t> After(size_t mark, int seconds)
    {
        PumpUntil([&] { return m_recorder.Count() >= mark + static_cast<size_t>(kToneRate * seconds); }, 20000);
        std::vector<int16_t> all = m_recorder.Samples();
        return std::vector<int16_t>(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end());
    }

private:
    CPcmRecorder m_recorder;
    int m_capture = 0;
    bool m_ok = false;
};

class SoundServices : public CVideoSettings, public CVideoActions {
public:
    bool HasRight(int) const override { return true; }
    bool GetDisplayFlag(int index) const override { return index >= 8 && index <= 10; }
    void ShowPopupNotice(const CString& body, const CString& caption) const override
    {
        popups.push_back(std::wstring(caption.GetString()) + L"|" + body.GetString());
    }
    mutable std::vector<std::wstring> popups;
};

class VoiceSound : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CFakePlatform::Options options;
        options.port = 0;
        options.fleet = 12;
        options.tickMs = 0;  // nobody goes offline but by the tests
        s_platform = StartRecordPlatform(options, "VOICE");
    }
    static void TearDownTestSuite() { StopRecordPlatform(s_platform); }
    void SetUp() override
    {
        ASSERT_NE(nullptr, s_platform);
        ASSERT_NE(nullptr, GetModuleHandleW(L"reelforge.dll"));
        CLangTable::GetInstance()->SetLanguageFile(VX_ENGLISH);
        m_harness = std::make_unique<VoiceTest::PanelHarness>(m_services, m_services);
        ASSERT_TRUE(m_harness->Make());
        m_panel = m_harness->Panel();
        m_page = m_harness->Page();
    }
    void TearDown() override { m_harness.reset(); }
    void DestroyPanel()
    {
        m_harness->Destroy();
        m_panel = nullptr;
        m_page = nullptr;
    }
    // The k-th online vehicle of the fleet (each test its own, so no session meets another's).
    static CFakeFleet::Vehicle OnlineVehicle(size_t k)
    {
        std::vector<CFakeFleet::Vehicle> online;
        const CFakeFleet fleet = s_platform->Fleet();
        for (const auto& v : fleet.Vehicles())
            if (v.bOnline)
                online.push_back(v);
        return online.at(k);
    }
    static CString Name(int id)
    {
        CDevBase* device = CDevStore::GetInstance().FindById(id);
        return device ? device->GetName() : CString();
    }
    // The last session of the kind naming the device first.
    static bool Session(const std::string& kind, const std::string& idno, CFakePlatform::VoiceSession& out)
    {
        bool found = false;
        for (const auto& s : s_platform->VoiceSessions())
            if (s.kind == kind && !s.devices.empty() && s.devices[0] == idno) {
                out = s;
                found = true;
            }
        return found;
    }
    bool WaitStatus(int textId)
    {
        return PumpUntil([&] { return m_page->GetStatusText() == Text(textId); });
    }

    SoundServices m_services;
    std::unique_ptr<VoiceTest::PanelHarness> m_harness;
    CControlPanel* m_panel = nullptr;
    CTalkPanel* m_page = nullptr;
    static CFakePlatform* s_platform;
};
CFakePlatform* VoiceSound::s_platform = nullptr;

// Listen from outside: the vehicle's own tone is heard on the speaker; the stop ends the session.
TEST_F(VoiceSound, ListenPlaysTheVehiclesTone)
{
    const CFakeFleet::Vehicle vehicle = OnlineVehicle(0);
    const int hz = s_platform->VoiceToneHz(vehicle.idno);
    Ear ear;
    ASSERT_TRUE(ear.Open());
    m_panel->OpenVoiceTab(vehicle.nId, CTalkPanel::kKindListen, 98);
    ASSERT_TRUE(m_page->IsRunning());
    ASSERT_TRUE(WaitStatus(25041)) << "streaming";
    const std::vector<int16_t> heard = ear.After(ear.Count(), 2);
    EXPECT_EQ(hz, CFakeToneMeter::LoudestHz(heard.data(), heard.size()));
    EXPECT_GE(CountToneBlocks(heard.data(), heard.size(), hz), 14) << "of 40 blocks";
    m_panel->StopVoice(vehicle.nId);
    EXPECT_FALSE(m_page->IsRunning());
    CFakePlatform::VoiceSession s;
    ASSERT_TRUE(PumpUntil([&] { return Session("listen", vehicle.idno, s) && s.ended; }));
    EXPECT_EQ(98, s.channel);
    EXPECT_EQ(0u, s.refused);
}

// Talk from outside: the operator's tone reaches the vehicle, whose own tone is heard meanwhile; a
// refusal status of an earlier channel changes nothing; the stop ends the session.
TEST_F(VoiceSound, TalkCarriesTheOperatorsToneWhileTheVehicleIsHeard)
{
    const CFakeFleet::Vehicle vehicle = OnlineVehicle(1);
    const int vehicleHz = s_platform->VoiceToneHz(vehicle.idno);
    const int toneHz = 1230;  // no vehicle's: theirs are multiples of 50
    Ear ear;
    ASSERT_TRUE(ear.Open());
    m_panel->OpenVoiceTab(vehicle.nId, CTalkPanel::kKindTalk, 98);
    ASSERT_TRUE(m_page->IsRunning());
    EXPECT_TRUE(GetTalkbackSession().IsTalkingTo(CString(vehicle.idno.c_str())));
    EXPECT_EQ(Name(vehicle.nId), m_page->GetTargetText());
    ASSERT_TRUE(WaitStatus(21008)) << "talking";
    CFakePlatform::VoiceSession s;
    ASSERT_TRUE(PumpUntil([&] { return Session("talk", vehicle.idno, s) && s.codec != 0; }));
    EXPECT_EQ(0, s.channel) << "talk goes on channel 0";

    // A short look, so that the vehicle's tone coming back through the microphone stays quieter in
    // the talk than the operator's.
    const std::vector<int16_t> heard = ear.After(ear.Count(), 1);
    EXPECT_GE(CountToneBlocks(heard.data(), heard.size(), vehicleHz), 7) << "the vehicle is heard, of 20 blocks";

    const uint32_t current = GetTalkbackSession().GetIdentity();
    PostMessageW(m_page->m_hWnd, CTalkPanel::kTalkStatus, static_cast<WPARAM>(-13), current + 1000);
    Pump();
    EXPECT_TRUE(m_page->IsRunning()) << "another channel's refusal";
    EXPECT_TRUE(m_services.popups.empty());

    const double before = s.seconds;
    {
        CTonePlayer speaker(toneHz, 3000, 24000);
        ASSERT_TRUE(speaker.Playing());
        ASSERT_TRUE(PumpUntil([&] { return Session("talk", vehicle.idno, s) && s.seconds >= before + 3.0; }));
    }
    m_panel->StopVoice(vehicle.nId);
    EXPECT_FALSE(m_page->IsRunning());
    EXPECT_FALSE(GetTalkbackSession().IsTalkingTo(CString(vehicle.idno.c_str())));
    ASSERT_TRUE(PumpUntil([&] { return Session("talk", vehicle.idno, s) && s.ended; }));
    EXPECT_EQ(toneHz, s.loudestHz);
}

// Broadcast by the button to three vehicles checked in the selection dialog: the platform gets the
// three entries, answers each, and hears the operator; the page going stops it.
TEST_F(VoiceSound, BroadcastToThreeVehiclesReachesEachOfThem)
{
    std::vector<CFakeFleet::Vehicle> vehicles = {OnlineVehicle(2), OnlineVehicle(3), OnlineVehicle(4)};
    std::vector<std::string> ids;
    for (const auto& v : vehicles)
        ids.push_back(v.idno);
    std::sort(ids.begin(), ids.end());
    SendMessageW(GetDlgItem(m_page->m_hWnd, IDC_TALK_MODE_BROADCAST), BM_CLICK, 0, 0);
    {
        BoxWatcher watcher([](HWND) {},
                           [&](HWND box) {
            auto* dlg = dynamic_cast<CDlgSelectDevices*>(CWnd::FromHandlePermanent(box));
            if (!dlg)
                return IDCANCEL;
            CTreeCtrl& tree = dlg->GetTree();
            for (const auto& v : vehicles) {
                HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&tree, v.nId);
                EXPECT_NE(nullptr, item) << v.idno;
                SetTreeCheckIndex(tree, item, kTreeChecked);
            }
            return IDOK;
        });
        SendMessageW(GetDlgItem(m_page->m_hWnd, IDC_TALK_START), BM_CLICK, 0, 0);
        Pump();
    }
    ASSERT_TRUE(m_page->IsRunning());
    EXPECT_EQ(3u, m_page->GetBroadcastList().size());
    CFakePlatform::VoiceSession s;
    ASSERT_TRUE(PumpUntil([&] { return Session("broadcast", ids[0], s) && s.devices.size() == 3 && s.codec; }));
    EXPECT_EQ(ids, s.devices);
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0}), s.answers);
    EXPECT_TRUE(WaitStatus(26005)) << "broadcasting";

    const double before = s.seconds;
    {
        CTonePlayer speaker(770, 2000, 20000);
        ASSERT_TRUE(speaker.Playing());
        ASSERT_TRUE(PumpUntil([&] { return Session("broadcast", ids[0], s) && s.seconds >= before + 2.0; }));
    }
    DestroyPanel();
    EXPECT_FALSE(GetBroadcastSession().IsOpen()) << "the page stops its broadcast as it goes";
    ASSERT_TRUE(PumpUntil([&] { return Session("broadcast", ids[0], s) && s.ended; }));
    EXPECT_EQ(770, s.loudestHz);
}

// A busy vehicle refuses the talk: one popup, one highlighted event 104, and the page idle.
TEST_F(VoiceSound, ARefusedTalkIsToldOnceAndThePageIsIdle)
{
    const CFakeFleet::Vehicle vehicle = OnlineVehicle(5);
    s_platform->SetVoiceBusy(vehicle.idno, true);
    m_panel->OpenVoiceTab(vehicle.nId, CTalkPanel::kKindTalk, 98);
    ASSERT_TRUE(PumpUntil([&] { return !m_page->IsRunning(); }));
    // Long enough for the channel's own retries to have refused again, had it gone on.
    CFakePlatform::VoiceSession s;
    PumpUntil([&] { return false; }, 3000);
    const std::wstring text = std::wstring(Name(vehicle.nId).GetString()) + L":" + Text(25029).GetString();
    EXPECT_EQ((std::vector<std::wstring>{std::wstring(Text(25023).GetString()) + L"|" + text}), m_services.popups);
    EXPECT_EQ((std::vector<std::wstring>{L"104|1|" + text}), m_harness->Events());
    EXPECT_FALSE(GetTalkbackSession().IsOpen());
    EXPECT_EQ(L"", std::wstring(m_page->GetStatusText().GetString()));
    ASSERT_TRUE(Session("talk", vehicle.idno, s));
    EXPECT_EQ(6u, s.refused);
    s_platform->SetVoiceBusy(vehicle.idno, false);
}

// The page going ends a running talk (the talk channel object is made anew afterwards).
TEST_F(VoiceSound, ThePageGoingEndsItsTalk)
{
    const CFakeFleet::Vehicle vehicle = OnlineVehicle(6);
    m_panel->OpenVoiceTab(vehicle.nId, CTalkPanel::kKindTalk, 98);
    ASSERT_TRUE(m_page->IsRunning());
    CFakePlatform::VoiceSession s;
    ASSERT_TRUE(PumpUntil([&] { return Session("talk", vehicle.idno, s) && s.codec != 0; }));
    DestroyPanel();
    EXPECT_FALSE(GetTalkbackSession().IsOpen());
    ASSERT_TRUE(PumpUntil([&] { return Session("talk", vehicle.idno, s) && s.ended; }));
}
}  // namespace
