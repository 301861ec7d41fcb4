// The voice page under Xvfb, in a real control panel, without a sound device: its modes over display
// flags and rights, the right checked before a start from outside, stop without a start, the target
// line, statuses told apart by their channel, the auto close on the test clock, the confirmation
// before live sound, the target choice through the device selection dialog, the layout and colours,
// and what is left behind when the page goes.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "checktreectrl.h"
#include "video/control/controlpagesres.h"
#include "video/control/controlpanel.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "devices/dlgselectdevices.h"
#include "events/eventrecordpool.h"
#include "langtable.h"
#include "devices/leftpanehost.h"
#include "messageboxdlg.h"
#include "video/control/talkpanel.h"
#include "testclock.h"
#include "videotesthelpers.h"
#include "video/control/voicesessions.h"
#include "voicetesthelpers.h"
#include "windowtext.h"

using namespace VideoTest;

namespace {
const char kLanguage[] =
    "[STRING]\r\n25021=Voice\r\n25022=Broadcast\r\n25023=Talk\r\n25024=Listen\r\n25027=Stop the voice?\r\n"
    "25029=refused\r\n25030=Start\r\n25031=Stop\r\n25041=Listening\r\n25049=No listen\r\n25050=Waiting\r\n"
    "25051=All channels\r\n21002=No talk\r\n21008=Talking\r\n26002=No broadcast\r\n26005=Broadcasting\r\n"
    "10544=Offline\r\n35104=No permission\r\n10001=OK\r\n10003=Cancel\r\n11003=All\r\n";

// The program around the page: rights and flags by number, and what the page asked of it.
class VoiceServices : public CVideoSettings, public CVideoActions {
public:
    bool HasRight(int id) const override { return grantedRights.count(id) != 0; }
    bool GetDisplayFlag(int index) const override { return flags.count(index) != 0; }
    bool HasFeature(int bit) const override { return features.count(bit) != 0; }
    int GetVoiceClose() const override { return voiceClose; }
    int GetUiStyle() const override { return uiStyle; }
    bool IsLiveSoundOn() const override { return liveSound; }
    void SetLiveSoundOn(bool on) const override { liveSound = on; }
    void ToggleActiveSound() const override
    {
        calls.push_back(L"toggle");
        liveSound = !liveSound;
    }
    void StopSoundEverywhere() const override { calls.push_back(L"silence"); }
    void ShowPopupNotice(const CString& body, const CString& caption) const override
    {
        calls.push_back(L"popup " + std::wstring(caption.GetString()) + L": " + body.GetString());
    }
    void DeviceCall(const CString& number, const CString& phone, int show) const override
    {
        calls.push_back(L"call " + std::wstring(number.GetString()) + L" " + phone.GetString() + L" " +
                        std::to_wstring(show));
    }
    std::set<int> grantedRights{626, 624, 623};
    std::set<int> flags{8, 9, 10};
    std::set<int> features;
    int voiceClose = 0;
    int uiStyle = 1;
    mutable bool liveSound = false;
    mutable std::vector<std::wstring> calls;
};

bool Visible(HWND wnd) { return wnd && (GetWindowLongW(wnd, GWL_STYLE) & WS_VISIBLE); }

// The message of a skinned box, or its window text.
std::wstring BoxText(HWND box)
{
    if (auto* dlg = dynamic_cast<CMessageBoxDlg*>(CWnd::FromHandlePermanent(box)))
        return dlg->GetMessageText().GetString();
    return L"?";
}

class VoicePage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static std::wstring file;
        file = MakeLanguageFile();
        CLangTable::GetInstance()->SetLanguageFile(file.c_str());
    }
    static std::wstring MakeLanguageFile()
    {
        wchar_t folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        std::wstring path = std::wstring(folder) + L"vx_voice_english_" + std::to_wstring(GetCurrentProcessId());
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, kLanguage, sizeof kLanguage - 1, &written, nullptr);
        CloseHandle(file);
        return path;
    }
    void SetUp() override
    {
        ASSERT_TRUE(StartStreamhub());
        ASSERT_TRUE(m_dir.Start());
        STREAMHUB_SetDirSvr(m_dir.Host(), m_dir.Port());
        AddTestDevices();
        m_harness = std::make_unique<VoiceTest::PanelHarness>(m_services, m_services);
        ASSERT_TRUE(m_harness->Make());
        m_panel = m_harness->Panel();
        m_page = m_harness->Page();
    }
    void TearDown() override
    {
        m_harness.reset();
        m_dir.Stop();
    }
    void DestroyPanel()
    {
        m_harness->Destroy();
        m_panel = nullptr;
        m_page = nullptr;
    }
    HWND Item(int id) { return GetDlgItem(m_page->m_hWnd, id); }
    std::string RadiosShown()
    {
        std::string s;
        for (int id : {IDC_TALK_MODE_TALK, IDC_TALK_MODE_LISTEN, IDC_TALK_MODE_BROADCAST})
            s += Visible(Item(id)) ? '1' : '0';
        return s;
    }
    int CheckedMode()
    {
        const int ids[] = {IDC_TALK_MODE_TALK, IDC_TALK_MODE_LISTEN, IDC_TALK_MODE_BROADCAST};
        for (int m = 0; m < 3; ++m)
            if (SendMessageW(Item(ids[m]), BM_GETCHECK, 0, 0) == BST_CHECKED)
                return m;
        return -1;
    }
    bool RadiosEnabled()
    {
        return IsWindowEnabled(Item(IDC_TALK_MODE_TALK)) && IsWindowEnabled(Item(IDC_TALK_MODE_LISTEN)) &&
               IsWindowEnabled(Item(IDC_TALK_MODE_BROADCAST));
    }
    std::wstring ButtonCaption()
    {
        auto* button = dynamic_cast<CImageButton*>(CWnd::FromHandlePermanent(Item(IDC_TALK_START)));
        return button ? button->GetCaption().GetString() : L"?";
    }
    // A start from outside; the boxes it showed, each answered OK.
    std::vector<std::wstring> OpenVoice(int device, int kind, int channel)
    {
        std::vector<std::wstring> boxes;
        BoxWatcher watcher([&](HWND box) { boxes.push_back(BoxText(box)); });
        m_panel->OpenVoiceTab(device, kind, channel);
        Pump();
        return boxes;
    }
    // The button pressed with the device selection dialog answered: the item of that text selected
    // (or checked) and OK, or Cancel for an empty text. Returns the dialogs that showed.
    int PressWithChoice(const std::vector<CString>& items)
    {
        int dialogs = 0;
        BoxWatcher watcher([&](HWND) { ++dialogs; },
                           [&](HWND box) {
            auto* dlg = dynamic_cast<CDlgSelectDevices*>(CWnd::FromHandlePermanent(box));
            if (!dlg || items.empty())
                return IDCANCEL;
            CTreeCtrl& tree = dlg->GetTree();
            for (const CString& text : items) {
                HTREEITEM item = VoiceTest::FindItem(tree, tree.GetRootItem(), text);
                EXPECT_NE(nullptr, item) << text.GetString();
                if (dlg->m_nCheckMode)
                    SetTreeCheckIndex(tree, item, kTreeChecked);
                else
                    tree.SelectItem(item);
            }
            return IDOK;
        });
        SendMessageW(Item(IDC_TALK_START), BM_CLICK, 0, 0);
        Pump();
        return dialogs;
    }
    void ChooseMode(int id)
    {
        SendMessageW(Item(id), BM_CLICK, 0, 0);
        Pump();
    }

    VoiceServices m_services;
    CFakeDirServer m_dir;
    std::unique_ptr<VoiceTest::PanelHarness> m_harness;
    CControlPanel* m_panel = nullptr;
    CTalkPanel* m_page = nullptr;
};

// Flags x rights in the running page: the radios shown and the mode checked; a radio once hidden
// stays hidden when more is allowed later.
TEST_F(VoicePage, ModesFollowFlagsAndRights)
{
    EXPECT_EQ("111", RadiosShown());
    EXPECT_EQ(CTalkPanel::kTalk, CheckedMode());
    const struct {
        std::set<int> flags;
        std::set<int> rights;
        const char* radios;
        int mode;
    } cases[] = {
        {{8, 9, 10}, {626, 624, 623}, "111", CTalkPanel::kTalk},
        {{8, 9, 10}, {624, 623}, "011", CTalkPanel::kBroadcast},
        {{9, 10}, {624, 623}, "011", CTalkPanel::kBroadcast},
        {{9}, {624, 623}, "000", CTalkPanel::kListen},
    };
    for (const auto& c : cases) {
        m_services.flags = c.flags;
        m_services.grantedRights = c.rights;
        m_panel->ApplySettings();
        EXPECT_EQ(c.radios, RadiosShown()) << c.radios;
        EXPECT_EQ(c.mode, CheckedMode()) << c.radios;
        EXPECT_EQ(c.mode, m_page->GetMode()) << c.radios;
    }
    m_services.flags = {8, 9, 10};
    m_services.grantedRights = {626, 624, 623};
    m_panel->ApplySettings();
    EXPECT_EQ("000", RadiosShown()) << "hidden radios are not shown again";
    EXPECT_EQ(CTalkPanel::kTalk, CheckedMode());
}

// Only the voice right: the page alone, no tab button, at the top.
TEST_F(VoicePage, OneRightShowsNoRadio)
{
    m_services.flags = {9};
    m_services.grantedRights = {624};
    m_panel->ApplySettings();
    EXPECT_EQ("000", RadiosShown());
    EXPECT_EQ(CTalkPanel::kListen, m_page->GetMode());
}

// A start from outside needs the right of its kind: without it, the no-permission box and nothing.
TEST_F(VoicePage, OpenVoiceChecksTheRightOfItsKind)
{
    m_services.grantedRights = {624, 623};
    EXPECT_EQ((std::vector<std::wstring>{L"No permission"}), OpenVoice(7, CTalkPanel::kKindTalk, 98));
    EXPECT_FALSE(m_page->IsRunning());
    EXPECT_FALSE(GetTalkbackSession().IsOpen());
    EXPECT_EQ(-1, m_page->GetTargetDevice()) << "no target taken";
    EXPECT_EQ(L"", std::wstring(m_page->GetTargetText().GetString()));

    m_services.grantedRights = {626, 623};
    EXPECT_EQ((std::vector<std::wstring>{L"No permission"}), OpenVoice(7, CTalkPanel::kKindListen, 98));
    EXPECT_FALSE(m_page->IsRunning());
    EXPECT_FALSE(GetListenSession().IsOpen());

    m_services.grantedRights = {624};
    m_services.liveSound = true;
    EXPECT_TRUE(OpenVoice(7, CTalkPanel::kKindListen, 98).empty());
    EXPECT_TRUE(m_page->IsRunning());
    EXPECT_TRUE(GetListenSession().IsListeningTo(7, 98));
    EXPECT_EQ(CTalkPanel::kListen, CheckedMode());
    EXPECT_EQ(L"Bus 7(All channels)", std::wstring(m_page->GetTargetText().GetString()));
    EXPECT_EQ((std::vector<std::wstring>{L"toggle", L"silence"}), m_services.calls)
        << "the live sound off first, then every window silenced";
    EXPECT_FALSE(RadiosEnabled());
    EXPECT_EQ(L"Stop", ButtonCaption());
    EXPECT_EQ(CControlPanel::kVoiceTab, m_panel->GetCurrentTab());
}

// Listen on a named channel; a listen from outside while one runs stops it and listens anew.
TEST_F(VoicePage, ListenOnAChannelThenAnother)
{
    EXPECT_TRUE(OpenVoice(7, CTalkPanel::kKindListen, 1).empty());
    EXPECT_TRUE(GetListenSession().IsListeningTo(7, 1));
    EXPECT_EQ(L"Bus 7(Rear)", std::wstring(m_page->GetTargetText().GetString()));
    EXPECT_TRUE(OpenVoice(8, CTalkPanel::kKindListen, -1).empty());
    EXPECT_TRUE(GetListenSession().IsListeningTo(8, 98)) << "no channel listens on 98";
    EXPECT_EQ(L"Bus 8", std::wstring(m_page->GetTargetText().GetString()));
}

// Without a sound device the talk cannot start: its box, and the page stays idle.
TEST_F(VoicePage, TalkWithoutASoundDeviceShowsItsBoxAndStaysIdle)
{
    EXPECT_EQ((std::vector<std::wstring>{L"No talk"}), OpenVoice(7, CTalkPanel::kKindTalk, 98));
    EXPECT_FALSE(m_page->IsRunning());
    EXPECT_FALSE(GetTalkbackSession().IsOpen());
    EXPECT_TRUE(RadiosEnabled());
    EXPECT_EQ(L"Start", ButtonCaption());
    EXPECT_EQ(L"Bus 7", std::wstring(m_page->GetTargetText().GetString()));
}

// Stop from outside stops only: idle, it opens no dialog and starts nothing; running, it stops.
TEST_F(VoicePage, StopVoiceNeverStartsASession)
{
    ChooseMode(IDC_TALK_MODE_LISTEN);
    ASSERT_EQ(CTalkPanel::kListen, m_page->GetMode());
    int dialogs = 0;
    {
        BoxWatcher watcher([&](HWND) { ++dialogs; }, [](HWND) { return IDCANCEL; });
        m_panel->StopVoice(7);
        Pump();
    }
    EXPECT_EQ(0, dialogs) << "no device selection";
    EXPECT_FALSE(m_page->IsRunning());
    EXPECT_FALSE(GetListenSession().IsOpen());

    ASSERT_TRUE(OpenVoice(7, CTalkPanel::kKindListen, 2).empty());
    ASSERT_TRUE(m_page->IsRunning());
    m_panel->StopVoice(8);
    EXPECT_FALSE(m_page->IsRunning()) << "whatever the target";
    EXPECT_FALSE(GetListenSession().IsOpen());
    EXPECT_TRUE(RadiosEnabled());
    EXPECT_EQ(L"Start", ButtonCaption());
}

// A status posted by a channel that has stopped since does not touch the next one's line.
TEST_F(VoicePage, AStoppedChannelsLateStatusIsIgnored)
{
    ASSERT_TRUE(OpenVoice(7, CTalkPanel::kKindListen, 98).empty());
    const uint32_t first = GetListenSession().GetIdentity();
    ASSERT_NE(0u, first);
    SendMessageW(m_page->m_hWnd, CTalkPanel::kListenStatus, static_cast<WPARAM>(-15), first);
    EXPECT_EQ(L"Offline", std::wstring(m_page->GetStatusText().GetString()));

    PostMessageW(m_page->m_hWnd, CTalkPanel::kListenStatus, 0, first);  // still queued at the stop
    m_panel->StopVoice(7);
    ASSERT_TRUE(OpenVoice(8, CTalkPanel::kKindListen, 98).empty());  // pumps the queued status
    const uint32_t second = GetListenSession().GetIdentity();
    EXPECT_NE(first, second);
    EXPECT_EQ(L"", std::wstring(m_page->GetStatusText().GetString())) << "the old channel's status is dropped";
    SendMessageW(m_page->m_hWnd, CTalkPanel::kListenStatus, 0, second);
    EXPECT_EQ(L"Listening", std::wstring(m_page->GetStatusText().GetString()));
    SendMessageW(m_page->m_hWnd, CTalkPanel::kListenStatus, static_cast<WPARAM>(-15), 0);
    EXPECT_EQ(L"Listening", std::wstring(m_page->GetStatusText().GetString())) << "no identity, no status";
    SendMessageW(m_page->m_hWnd, CTalkPanel::kListenStatus, static_cast<WPARAM>(-4), second);
    EXPECT_EQ(L"Waiting", std::wstring(m_page->GetStatusText().GetString()));
    EXPECT_TRUE(m_page->IsRunning()) << "other statuses leave the session";
}

// VOCIE_CLOSE on the test clock: 30 ends the session at its first timer tick from 30 s on; 0 never.
TEST_F(VoicePage, AutoCloseEndsTheSessionOnTheTestClock)
{
    FrozenTestClock clock(100000);
    m_services.voiceClose = 30;
    ASSERT_TRUE(OpenVoice(7, CTalkPanel::kKindListen, 98).empty());
    ASSERT_EQ(100000u, m_page->GetStartTick());
    auto tick = [&] { SendMessageW(m_page->m_hWnd, WM_TIMER, CTalkPanel::kTimerAutoClose, 0); };
    for (int second = 1; second < 30; ++second) {
        TestClock::Set(100000 + second * 1000 + 500);
        tick();
        ASSERT_TRUE(m_page->IsRunning()) << second;
    }
    TestClock::Set(130000);
    tick();
    EXPECT_FALSE(m_page->IsRunning());
    EXPECT_FALSE(GetListenSession().IsOpen());
    EXPECT_EQ(L"Start", ButtonCaption());

    m_services.voiceClose = 0;
    ASSERT_TRUE(OpenVoice(7, CTalkPanel::kKindListen, 98).empty());
    TestClock::Set(130000 + 24 * 3600 * 1000u);
    tick();
    EXPECT_TRUE(m_page->IsRunning()) << "0 never ends by itself";
}

// Before live sound: idle answers 1 without asking; running, Cancel keeps it (0), OK stops it (1).
TEST_F(VoicePage, ConfirmStopAsksWhileASessionRuns)
{
    std::vector<std::wstring> boxes;
    auto confirm = [&](int answer) {
        BoxWatcher watcher([&](HWND box) { boxes.push_back(BoxText(box)); }, [answer](HWND) { return answer; });
        const int result = m_panel->ConfirmStopVoice();
        Pump();
        return result;
    };
    EXPECT_EQ(1, confirm(IDOK));
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(OpenVoice(7, CTalkPanel::kKindListen, 98).empty());
    EXPECT_EQ(0, confirm(IDCANCEL));
    EXPECT_TRUE(m_page->IsRunning());
    EXPECT_EQ(1, confirm(IDOK));
    EXPECT_FALSE(m_page->IsRunning());
    EXPECT_FALSE(GetListenSession().IsOpen());
    EXPECT_EQ((std::vector<std::wstring>{L"Stop the voice?", L"Stop the voice?"}), boxes);
}

// The button in talk mode: nothing without feature bit 5; with it, the chosen device's phone is called.
TEST_F(VoicePage, TheTalkButtonCallsTheDeviceOnlyWithFeatureBit5)
{
    ASSERT_EQ(CTalkPanel::kTalk, m_page->GetMode());
    EXPECT_EQ(0, PressWithChoice({L"Bus 8"}));
    EXPECT_FALSE(m_page->IsRunning());
    EXPECT_TRUE(m_services.calls.empty());

    m_services.features = {5};
    EXPECT_EQ(1, PressWithChoice({L"Bus 8"}));
    EXPECT_FALSE(m_page->IsRunning());
    ASSERT_EQ(1u, m_services.calls.size());
    EXPECT_EQ(0u, m_services.calls[0].find(L"call DEV8 ")) << m_services.calls[0];
    EXPECT_EQ(L" 1", m_services.calls[0].substr(m_services.calls[0].size() - 2));
}

// Listen by the button: the dialog shows channels; a channel chosen listens on it, a device chosen
// listens on 98; a cancel clears the target.
TEST_F(VoicePage, ListenByTheButtonOnTheChosenTarget)
{
    ChooseMode(IDC_TALK_MODE_LISTEN);
    EXPECT_EQ(1, PressWithChoice({L"Door"}));
    EXPECT_TRUE(m_page->IsRunning());
    EXPECT_TRUE(GetListenSession().IsListeningTo(7, 2));
    EXPECT_EQ(L"Bus 7(Door)", std::wstring(m_page->GetTargetText().GetString()));
    EXPECT_EQ(0, PressWithChoice({}));  // stops: no dialog
    EXPECT_FALSE(m_page->IsRunning());

    EXPECT_EQ(1, PressWithChoice({L"Bus 8"}));
    EXPECT_TRUE(GetListenSession().IsListeningTo(8, 98));
    EXPECT_EQ(0, PressWithChoice({}));

    EXPECT_EQ(1, PressWithChoice({}));
    EXPECT_FALSE(m_page->IsRunning());
    EXPECT_EQ(-1, m_page->GetTargetDevice()) << "cancelled: no target";
    EXPECT_EQ(L"", std::wstring(m_page->GetTargetText().GetString()));
}

// Broadcast by the button: an empty choice starts nothing; a cancel empties the list.
TEST_F(VoicePage, BroadcastChoiceWithoutDevicesStartsNothing)
{
    ChooseMode(IDC_TALK_MODE_BROADCAST);
    int dialogs = 0;
    {
        BoxWatcher watcher([&](HWND) { ++dialogs; }, [](HWND) { return IDOK; });
        SendMessageW(Item(IDC_TALK_START), BM_CLICK, 0, 0);
        Pump();
    }
    EXPECT_EQ(1, dialogs);
    EXPECT_FALSE(m_page->IsRunning());
    EXPECT_TRUE(m_page->GetBroadcastList().empty());
    EXPECT_FALSE(GetBroadcastSession().IsOpen());
}

// Layout from the bottom edge, and the colours of the lines and radios.
TEST_F(VoicePage, LayoutAndColours)
{
    RECT client;
    m_page->GetClientRect(&client);
    auto place = [&](int id) {
        RECT r;
        GetWindowRect(Item(id), &r);
        MapWindowPoints(nullptr, m_page->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const RECT button = place(IDC_TALK_START), status = place(IDC_TALK_STATUS), target = place(IDC_TALK_TARGET);
    EXPECT_EQ(client.bottom - 30, button.top);
    EXPECT_NEAR((client.right - (button.right - button.left)) / 2, button.left, 1);
    EXPECT_EQ(client.bottom - 35, status.bottom);
    EXPECT_EQ(0, status.left);
    EXPECT_EQ(client.right, status.right);
    EXPECT_EQ(status.top - 5, target.bottom);
    EXPECT_EQ(client.right, target.right);

    HDC dc = GetDC(m_page->m_hWnd);
    const HBRUSH line = reinterpret_cast<HBRUSH>(SendMessageW(m_page->m_hWnd, WM_CTLCOLORSTATIC,
                                                              reinterpret_cast<WPARAM>(dc),
                                                              reinterpret_cast<LPARAM>(Item(IDC_TALK_TARGET))));
    EXPECT_EQ(GetStockObject(NULL_BRUSH), line);
    EXPECT_EQ(TRANSPARENT, GetBkMode(dc));
    m_services.uiStyle = 2;
    const HBRUSH radio = reinterpret_cast<HBRUSH>(SendMessageW(m_page->m_hWnd, WM_CTLCOLORSTATIC,
                                                               reinterpret_cast<WPARAM>(dc),
                                                               reinterpret_cast<LPARAM>(Item(IDC_TALK_MODE_LISTEN))));
    LOGBRUSH brush = {};
    ASSERT_NE(0, GetObjectW(radio, sizeof brush, &brush));
    EXPECT_EQ(RGB(209, 225, 240), brush.lbColor);
    m_services.uiStyle = 1;
    const HBRUSH plain = reinterpret_cast<HBRUSH>(SendMessageW(m_page->m_hWnd, WM_CTLCOLORSTATIC,
                                                               reinterpret_cast<WPARAM>(dc),
                                                               reinterpret_cast<LPARAM>(Item(IDC_TALK_MODE_LISTEN))));
    EXPECT_NE(radio, plain);
    ReleaseDC(m_page->m_hWnd, dc);
}

// The page gone: a listen goes on, but no longer posts to the destroyed window.
TEST_F(VoicePage, AListenOutlivingThePageForgetsItsWindow)
{
    ASSERT_TRUE(OpenVoice(7, CTalkPanel::kKindListen, 98).empty());
    const HWND page = m_page->m_hWnd;
    ASSERT_EQ(page, GetListenSession().GetNotifyWindow());
    DestroyPanel();
    EXPECT_TRUE(GetListenSession().IsOpen()) << "the listen is left as it is";
    EXPECT_EQ(nullptr, GetListenSession().GetNotifyWindow());
    EXPECT_EQ(nullptr, GetBroadcastSession().GetNotifyWindow());
}
}  // namespace

// The page draws its target and status lines itself, over its background in one paint, so a new text
// never lands on the old one; the mode row fits a page narrower than its template.
TEST_F(VoicePage, TheLinesAreDrawnByThePageAndTheModeRowFitsIt)
{
    RECT client;
    m_page->GetClientRect(&client);
    RECT status;
    GetWindowRect(Item(IDC_TALK_STATUS), &status);
    MapWindowPoints(nullptr, m_page->m_hWnd, reinterpret_cast<POINT*>(&status), 2);
    EXPECT_FALSE(IsWindowVisible(Item(IDC_TALK_STATUS))) << "the label only keeps the place and text";
    // Dark pixels of the status line as the page paints itself into a memory picture.
    auto inkOfStatus = [&] {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        m_page->PaintTo(CDC::FromHandle(dc));
        int ink = 0;
        for (int y = status.top; y < status.bottom; ++y)
            for (int x = status.left; x < status.right; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                ink += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200 ? 1 : 0;
            }
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return ink;
    };
    EXPECT_EQ(0, inkOfStatus());
    // The mode frame is the page's drawing too: inside it the page's background, never black.
    RECT frame;
    GetWindowRect(Item(IDC_TALK_MODE_FRAME), &frame);
    MapWindowPoints(nullptr, m_page->m_hWnd, reinterpret_cast<POINT*>(&frame), 2);
    EXPECT_FALSE(IsWindowVisible(Item(IDC_TALK_MODE_FRAME)));
    {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        m_page->PaintTo(CDC::FromHandle(dc));
        const COLORREF inside = GetPixel(dc, frame.left + 3, (frame.top + frame.bottom) / 2);
        EXPECT_GT(GetRValue(inside) + GetGValue(inside) + GetBValue(inside), 300) << std::hex << inside;
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    ASSERT_TRUE(OpenVoice(7, CTalkPanel::kKindListen, 98).empty());
    SendMessageW(m_page->m_hWnd, CTalkPanel::kListenStatus, static_cast<WPARAM>(-15), GetListenSession().GetIdentity());
    ASSERT_EQ(L"Offline", std::wstring(m_page->GetStatusText().GetString()));
    EXPECT_GT(inkOfStatus(), 20) << "the status is drawn";
    m_panel->StopVoice(7);
    ASSERT_EQ(L"", std::wstring(m_page->GetStatusText().GetString()));
    EXPECT_EQ(0, inkOfStatus()) << "nothing of the old status is left";

    // At the left column's width each radio has room for its box and its whole caption in its font; a
    // page narrower than the template (164 units) keeps every radio inside it, in order.
    HDC dc = GetDC(m_page->m_hWnd);
    for (int width : {236, 200}) {
        m_page->SetWindowPos(nullptr, 0, 0, width, client.bottom, SWP_NOZORDER | SWP_NOMOVE);
        int left = 0;
        for (int id : {IDC_TALK_MODE_TALK, IDC_TALK_MODE_LISTEN, IDC_TALK_MODE_BROADCAST}) {
            RECT r;
            GetWindowRect(Item(id), &r);
            MapWindowPoints(nullptr, m_page->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            EXPECT_GE(r.left, left) << id;
            EXPECT_LE(r.right, width) << id;
            left = r.right;
            if (width < 236)
                continue;
            const std::wstring caption = ::WindowText(Item(id));
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Item(id), WM_GETFONT, 0, 0)));
            SIZE text = {};
            GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
            SelectObject(dc, old);
            EXPECT_GE(r.right - r.left, text.cx + GetSystemMetrics(SM_CXMENUCHECK) + 4) << id;
        }
    }
    ReleaseDC(m_page->m_hWnd, dc);
}
