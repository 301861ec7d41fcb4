// The alarm shield dialog under Xvfb with the platform's command answered by the test: the tree by
// display flags A and B, the types each check sends, the answers (each released once), and a close
// while a request runs.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include "map/alarmshieldset.h"
#include "devices/devtreehost.h"
#include "devtesthelpers.h"
#include "alarms/dlgalarmshield.h"
#include "fakeplatform.h"
#include "linkdesk.h"
#include "langfile.h"
#include "platformlogin.h"
#include "pump.h"
#include "alarms/vehiclestatustext.h"
#include "waitfor.h"

namespace {

// Stands in for the device tree's host, answering two display flags by index: 0 is flagA and 2 is
// flagB. Any other index reads false, so a group tied to another flag would not show in these
// tests.
class FlagHost : public CDevTreeHost {
public:
    bool GetDisplayFlag(int index) const override { return (index == 0 && flagA) || (index == 2 && flagB); }
    bool flagA = false;
    bool flagB = false;
};

// Only the message boxes are the test's.
class QuietShield : public CDlgAlarmShield {
public:
    // Text ids in the order the dialog raised them, so a test can ask for the latest with back()
    // or compare the whole run.
    std::vector<int> alerts;

protected:
    // Returns at once with IDOK. A real message box would run its own loop and hold the test until
    // someone pressed a button.
    int Alert(int textId) override
    {
        alerts.push_back(textId);
        return IDOK;
    }
};

// Sends nothing either: notes the types, hands out a token handle and counts what is released.
class TestShield : public QuietShield {
public:
    // One entry per send, in the order the dialog passed the types. An empty inner list means a
    // request was sent with no types, which differs from no request at all.
    std::vector<std::vector<int32_t>> sent;
    // Addresses only: the answers behind them are already deleted, so compare these pointers and
    // do not read through them.
    std::vector<MCAnswer*> releasedAnswers;
    int releasedHandles = 0;
    int sendResult = 0;
    // Only its address is used, as a handle that is not null and belongs to nobody else.
    int token = 0;

protected:
    // Success yields a handle and leaves the request pending until the test sends kAnswerMessage
    // itself. Any other sendResult yields a null handle and no answer follows.
    int SendShield(const uint32_t* types, int count, LINKDESK_HANDLE* handle) override
    {
        sent.emplace_back(types, types + count);
        *handle = sendResult == 0 ? reinterpret_cast<LINKDESK_HANDLE>(&token) : nullptr;
        return sendResult;
    }
    // Takes over the ownership that Answer() created with new. The address is recorded before the
    // delete, so a second release of the same answer would show as an extra entry.
    void ReleaseAnswer(MCAnswer* answer) override
    {
        releasedAnswers.push_back(answer);
        delete answer;
    }
    void ReleaseHandle(LINKDESK_HANDLE) override { ++releasedHandles; }
};

// Builds a heap answer whose ownership goes to the dialog with kAnswerMessage; the dialog has to
// hand it to ReleaseAnswer. The tests use result 0 for accepted and 5 for refused.
MCAnswer* Answer(int32_t result)
{
    MCAnswer* answer = new MCAnswer();
    answer->nKind = 15;
    answer->nResult = result;
    return answer;
}

// Runs the dialog on a hidden owner window without a platform. The host and the shield set are
// shared by the whole process, so both are put back around each test.
class AlarmShieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host must be in place before a dialog is created, because the groups shown depend on
        // its flags.
        CDevTreeHost::Install(&m_host);
        CAlarmShieldSet::GetInstance().Assign(nullptr, 0);
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    }
    void TearDown() override
    {
        // An accepted answer closes the dialog, so some tests arrive here without a window.
        if (m_dlg.GetSafeHwnd())
            m_dlg.DestroyWindow();
        m_parent.DestroyWindow();
        CAlarmShieldSet::GetInstance().Assign(nullptr, 0);
        // m_host dies with the fixture, so the global pointer to it is cleared first, after the
        // windows that could ask it are gone.
        CDevTreeHost::Install(nullptr);
    }
    void Open() { ASSERT_TRUE(m_dlg.Create(CDlgAlarmShield::IDD, &m_parent)); }
    // Gives null when the current tree has no item with that text, which the tests use to show
    // that a group is hidden.
    const CDlgAlarmShield::Item* Find(int textId)
    {
        for (const auto& item : m_dlg.GetItems())
            if (item.textId == textId)
                return &item;
        return nullptr;
    }
    // Sets every item, not just the named one, so earlier checks don't carry over. An id no item
    // has, such as 0, clears them all.
    void CheckOnly(int textId)
    {
        for (const auto& item : m_dlg.GetItems())
            m_dlg.SetItemChecked(item, item.textId == textId);
    }
    // SendMessage returns after the dialog has handled the click, so sent and alerts can be read
    // on the next line.
    void PressOk() { m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
    bool OkEnabled() { return ::IsWindowEnabled(::GetDlgItem(m_dlg.GetSafeHwnd(), IDOK)) != FALSE; }

    FlagHost m_host;
    TestLanguage m_lang{69000, 69001, 69002, 60007, 60012, 10002, 63008, 63011};
    CWnd m_parent;
    TestShield m_dlg;
};

TEST_F(AlarmShieldTest, FlagBAloneShowsItsGroups)
{
    m_host.flagB = true;
    Open();
    EXPECT_EQ((std::vector<int>{30037, 30036, 30040, 30039, 62005}), m_dlg.GetGroupTextIds());
    EXPECT_NE(nullptr, Find(62035));
    EXPECT_EQ(nullptr, Find(62037)) << "only with flag A";
    EXPECT_EQ(nullptr, Find(30046));
    // Each flag setting gets a newly created dialog, since an open tree is not expected to follow
    // a flag change.
    m_dlg.DestroyWindow();

    m_host.flagB = false;
    TestShield plain;
    ASSERT_TRUE(plain.Create(CDlgAlarmShield::IDD, &m_parent));
    EXPECT_EQ((std::vector<int>{30037, 30036, 30039, 62005}), plain.GetGroupTextIds());
    plain.DestroyWindow();

    m_host.flagA = true;
    TestShield full;
    ASSERT_TRUE(full.Create(CDlgAlarmShield::IDD, &m_parent));
    // Flag A alone brings group 30040 too, so that group needs A or B, while 30035, 30045 and
    // 30038 need A. The comparison also fixes the order of the groups.
    EXPECT_EQ((std::vector<int>{30035, 30037, 30036, 30040, 30039, 30045, 30038, 62005}), full.GetGroupTextIds());
    EXPECT_EQ(16u, full.GetItems().size());
    full.DestroyWindow();
}

TEST_F(AlarmShieldTest, EachCheckSendsItsTypes)
{
    // Flag A shows all the items in the table; 30046, for one, is absent with flag B alone.
    m_host.flagA = true;
    Open();
    struct {
        int textId;
        std::vector<int32_t> types;
    } cases[] = {{31024, {15}}, {62035, {2, 52}}, {30046, {46, 86}}, {62004, {67}}, {63008, {45, 85}}, {31025, {18, 68}}};
    // One dialog serves all six cases because a refusal leaves it open. For 62035 the single check
    // must send both 2 and 52, in that order.
    for (const auto& c : cases) {
        CheckOnly(c.textId);
        PressOk();
        ASSERT_FALSE(m_dlg.sent.empty());
        EXPECT_EQ(c.types, m_dlg.sent.back()) << c.textId;
        EXPECT_FALSE(OkEnabled()) << "busy while the request runs";
        // Refused: the dialog stays, the set is unchanged and the button comes back.
        m_dlg.SendMessage(CDlgAlarmShield::kAnswerMessage, 0, reinterpret_cast<LPARAM>(Answer(5)));
        EXPECT_TRUE(OkEnabled());
        EXPECT_EQ(69002, m_dlg.alerts.back());
    }
    // Sending alone must not touch the set; only an accepted answer may assign it.
    EXPECT_TRUE(CAlarmShieldSet::GetInstance().GetTypes().empty());
    EXPECT_EQ(6u, m_dlg.releasedAnswers.size()) << "each answer released once";
    EXPECT_EQ(6, m_dlg.releasedHandles);
    // Nothing checked: an empty list is sent.
    CheckOnly(0);
    // This request gets no answer and stays pending until TearDown destroys the window, which is
    // why the release counts are compared before it.
    PressOk();
    EXPECT_TRUE(m_dlg.sent.back().empty());
}

// Each item hides the status row the alarm texts give its types: "GPS invalid" (63008) its own row,
// 31025 (type 18) the row of W1 bit 7 (63011).
TEST_F(AlarmShieldTest, AnItemHidesTheStatusRowItNames)
{
    m_host.flagB = true;
    std::unique_ptr<CDevBase> device(DevTest::MakeDevice(DevTest::MakeRecord(1, "S1", "Bus", 1, 4)));
    GpsBlock gps = {};
    gps.nStatus = 1u << 31;  // bits 0 and 7 clear: both rows, no disks
    for (int textId : {63008, 31025}) {
        SCOPED_TRACE(textId);
        // Empties the set between the passes. Otherwise type 18's row would be tested with 45 and
        // 85 still shielded, and t63008 would be missing from the alarms.
        CAlarmShieldSet::GetInstance().Assign(nullptr, 0);
        TestShield dlg;
        ASSERT_TRUE(dlg.Create(CDlgAlarmShield::IDD, &m_parent));
        for (const auto& item : dlg.GetItems())
            dlg.SetItemChecked(item, item.textId == textId);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Result 0 makes the dialog assign the checked types, and the status text built next reads
        // them.
        dlg.SendMessage(CDlgAlarmShield::kAnswerMessage, 0, reinterpret_cast<LPARAM>(Answer(0)));
        CString status, alarm, extra;
        BuildVehicleStatusText(gps, device.get(), status, alarm, extra);
        const std::wstring hidden = textId == 63008 ? L"t63008" : L"t63011";
        const std::wstring shown = textId == 63008 ? L"t63011" : L"t63008";
        // A shielded row is moved, not dropped: it leaves the alarm text and appears in the status
        // text. The other row must stay an alarm, which shows that the shield reaches no further
        // than its item.
        EXPECT_EQ(std::wstring::npos, std::wstring(alarm.GetString()).find(hidden)) << alarm.GetString();
        EXPECT_NE(std::wstring::npos, std::wstring(status.GetString()).find(hidden)) << status.GetString();
        EXPECT_NE(std::wstring::npos, std::wstring(alarm.GetString()).find(shown)) << alarm.GetString();
        if (dlg.GetSafeHwnd())
            dlg.DestroyWindow();
    }
}

// A shielded type without an item in the shown tree (its group needs flag A or B) stays shielded.
TEST_F(AlarmShieldTest, OkKeepsShieldedTypesTheTreeDoesNotShow)
{
    // With both flags off, 45 has no item because 63008 is hidden, while 15 belongs to the visible
    // 31024. Clearing every check therefore removes 15 and leaves 45, sent without its partner 85.
    const int32_t shielded[] = {45, 15};
    CAlarmShieldSet::GetInstance().Assign(shielded, 2);
    Open();
    ASSERT_EQ(nullptr, Find(63008));
    CheckOnly(0);
    PressOk();
    ASSERT_FALSE(m_dlg.sent.empty());
    EXPECT_EQ((std::vector<int32_t>{45}), m_dlg.sent.back());
}

TEST_F(AlarmShieldTest, AnEndTypeAloneChecksItsItem)
{
    // 52 is the second type of item 62035, whose pair is 2 and 52. Either one is enough to show
    // the item checked, and pressing OK would then send both.
    const int32_t shielded[] = {52, 15};
    CAlarmShieldSet::GetInstance().Assign(shielded, 2);
    Open();
    EXPECT_TRUE(m_dlg.IsItemChecked(*Find(62035)));
    EXPECT_TRUE(m_dlg.IsItemChecked(*Find(31024)));
    EXPECT_FALSE(m_dlg.IsItemChecked(*Find(31006)));
}

// The tree draws our own check images (four 13-pixel states, checked is 3) instead of the system's
// boxes, groups with image 1 and items with image 0; a click on an item's box toggles it between 1 and
// 3, a group's box follows its items (2 when they differ) and a click on it sets them all.
TEST_F(AlarmShieldTest, TheTreeHasItsOwnCheckImagesAndClicksToggleThem)
{
    const int32_t shielded[] = {15};
    CAlarmShieldSet::GetInstance().Assign(shielded, 1);
    Open();
    CTreeCtrl& tree = m_dlg.GetTree();
    const HWND hwnd = tree.GetSafeHwnd();
    // With TVS_CHECKBOXES the control would make its own state images, so the style has to be off
    // for the dialog's list to count.
    EXPECT_EQ(0, GetWindowLongW(hwnd, GWL_STYLE) & TVS_CHECKBOXES);
    HIMAGELIST states = TreeView_GetImageList(hwnd, TVSIL_STATE);
    ASSERT_NE(nullptr, states);
    // State index 0 means no state image, so the usable ones are 1 to 3: unchecked, mixed and
    // checked.
    EXPECT_EQ(4, ImageList_GetImageCount(states));
    int cx = 0, cy = 0;
    ImageList_GetIconSize(states, &cx, &cy);
    EXPECT_EQ(13, cx);
    HIMAGELIST icons = TreeView_GetImageList(hwnd, TVSIL_NORMAL);
    ASSERT_NE(nullptr, icons);
    ImageList_GetIconSize(icons, &cx, &cy);
    EXPECT_EQ(18, cx);
    EXPECT_EQ(16, cy);

    const CDlgAlarmShield::Item* sos = Find(31024);
    const CDlgAlarmShield::Item* other = Find(31006);
    ASSERT_TRUE(sos && other);
    const HTREEITEM group = tree.GetParentItem(sos->hItem);
    // The state image index sits in bits 12 to 15 of the item state, so a checked item's 0x3000
    // becomes 3.
    auto index = [&](HTREEITEM item) { return static_cast<int>(tree.GetItemState(item, TVIS_STATEIMAGEMASK) >> 12); };
    auto image = [&](HTREEITEM item) {
        int normal = -1, selected = -1;
        tree.GetItemImage(item, normal, selected);
        return normal;
    };
    EXPECT_EQ(1, image(group));
    EXPECT_EQ(0, image(sos->hItem));
    EXPECT_EQ(3, index(sos->hItem));
    EXPECT_EQ(1, index(other->hItem));
    EXPECT_EQ(2, index(group)) << "one of two checked";

    // A click on the state image: the first point left of the text that the tree calls its state icon.
    auto clickBox = [&](HTREEITEM item) {
        RECT text = {};
        // TRUE asks for the rectangle of the text alone; its left edge bounds the search, since
        // the box is drawn before the text.
        TreeView_GetItemRect(hwnd, item, &text, TRUE);
        const int y = (text.top + text.bottom) / 2;
        for (int x = 0; x < text.left; ++x) {
            TVHITTESTINFO hit = {};
            hit.pt = {x, y};
            if (TreeView_HitTest(hwnd, &hit) == item && (hit.flags & TVHT_ONITEMSTATEICON)) {
                // The tree follows a press in a loop of its own until the release: queued first.
                tree.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
                tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
                Pump();
                return true;
            }
        }
        return false;
    };
    // Three clicks walk the group through its states: checking the second item takes it from 2 to
    // 3, clearing the first takes it back to 2, and clicking the mixed group checks both.
    ASSERT_TRUE(clickBox(other->hItem));
    EXPECT_EQ(3, index(other->hItem));
    EXPECT_TRUE(m_dlg.IsItemChecked(*other));
    EXPECT_EQ(3, index(group));
    ASSERT_TRUE(clickBox(sos->hItem));
    EXPECT_EQ(1, index(sos->hItem));
    EXPECT_FALSE(m_dlg.IsItemChecked(*sos));
    EXPECT_EQ(2, index(group));
    ASSERT_TRUE(clickBox(group));
    EXPECT_TRUE(m_dlg.IsItemChecked(*sos));
    EXPECT_TRUE(m_dlg.IsItemChecked(*other));
    PressOk();
    ASSERT_FALSE(m_dlg.sent.empty());
    // The types follow tree order, 31024's 15 before 31006's 4, and not numeric order.
    EXPECT_EQ((std::vector<int32_t>{15, 4}), m_dlg.sent.back());
}

TEST_F(AlarmShieldTest, AcceptedAssignsAndCloses)
{
    Open();
    CheckOnly(62035);
    PressOk();
    // Kept because the dialog object no longer has this handle once it closes.
    HWND window = m_dlg.GetSafeHwnd();
    m_dlg.SendMessage(CDlgAlarmShield::kAnswerMessage, 0, reinterpret_cast<LPARAM>(Answer(0)));
    EXPECT_EQ(69001, m_dlg.alerts.back());
    EXPECT_EQ((std::set<int32_t>{2, 52}), CAlarmShieldSet::GetInstance().GetTypes());
    EXPECT_FALSE(::IsWindow(window)) << "closed with OK";
    EXPECT_EQ(1u, m_dlg.releasedAnswers.size());
    EXPECT_EQ(1, m_dlg.releasedHandles);
}

// The answer is posted, not sent, so it is still in the queue when the window goes. The dialog has
// to take it out and release it itself, as a message for a destroyed window is never delivered and
// the answer would leak.
TEST_F(AlarmShieldTest, ClosedWhileARequestRunsReleasesTheHandleAndQueuedAnswers)
{
    Open();
    CheckOnly(31024);
    PressOk();
    ASSERT_TRUE(m_dlg.IsPending());
    MCAnswer* late = Answer(0);
    m_dlg.PostMessage(CDlgAlarmShield::kAnswerMessage, 0, reinterpret_cast<LPARAM>(late));
    m_dlg.DestroyWindow();
    EXPECT_EQ(1, m_dlg.releasedHandles);
    ASSERT_EQ(1u, m_dlg.releasedAnswers.size());
    EXPECT_EQ(late, m_dlg.releasedAnswers[0]);
    EXPECT_TRUE(CAlarmShieldSet::GetInstance().GetTypes().empty()) << "a late answer assigns nothing";
    Pump();
}

TEST_F(AlarmShieldTest, AFailedSendGivesTheButtonBack)
{
    Open();
    // Any nonzero value makes SendShield fail. No answer will come to enable the button later, so
    // the dialog must do it before the click returns.
    m_dlg.sendResult = 101;
    CheckOnly(31024);
    PressOk();
    EXPECT_FALSE(m_dlg.IsPending());
    EXPECT_TRUE(OkEnabled());
    EXPECT_EQ(69002, m_dlg.alerts.back());
}

}  // namespace

// Against the fake platform through linkdesk: the request is logged with its types, answered, and
// served by the shield download at the next login.
namespace {
// Collects one shield download. The callback may run on another thread, so types is guarded by the
// lock, and end is atomic: 0 while running, then the kind that ended it.
struct ShieldDownload {
    std::mutex lock;
    std::set<int32_t> types;
    std::atomic<int> end{0};
    static void CALLBACK OnData(int kind, intptr_t value, void* user)
    {
        ShieldDownload* self = static_cast<ShieldDownload*>(user);
        if (kind == 1 && value) {
            int32_t type = 0;
            // The value is a pointer to the type, so the number is copied out during the callback
            // and the pointer is not kept.
            memcpy(&type, reinterpret_cast<const void*>(value), sizeof(type));
            std::lock_guard<std::mutex> g(self->lock);
            self->types.insert(type);
        } else if (kind == LINKDESK_DOWN_END_OK || kind == LINKDESK_DOWN_END_FAILED) {
            self->end = kind;
        }
    }
};

// Runs the real send and release code against a fake server. Start-up goes library, platform,
// login, message work, and TearDown undoes it in reverse.
class AlarmShieldPlatform : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDevTreeHost::Install(&m_host);
        CAlarmShieldSet::GetInstance().Assign(nullptr, 0);
        ASSERT_EQ(LINKDESK_Initialize(), 0);
        ASSERT_TRUE(m_platform.Start(PlatformOptions(2))) << m_platform.Error();
        Login();
        ASSERT_EQ(LINKDESK_MCStartWork(), 0);
    }
    void TearDown() override
    {
        LINKDESK_MCStopWork();
        LINKDESK_LogoutDirSvr();
        LINKDESK_UnInitialize();
        m_platform.Stop();
        CAlarmShieldSet::GetInstance().Assign(nullptr, 0);
        CDevTreeHost::Install(nullptr);
    }
    void Login() { ASSERT_TRUE(LogIn(m_platform, m_code)); }
    // Matches part of a log entry, so whatever else the entry holds around the text doesn't
    // matter.
    bool Logged(const std::string& line)
    {
        for (const std::string& entry : m_platform.Log())
            if (entry.find(line) != std::string::npos)
                return true;
        return false;
    }

    FlagHost m_host;
    TestLanguage m_lang{69000, 69001, 69002, 60007, 60012, 10002, 63008, 63011};
    CFakePlatform m_platform;
    LoginCode m_code;
};
}  // namespace

TEST_F(AlarmShieldPlatform, ASavedShieldIsLoggedAndReturnsAtTheNextLogin)
{
    // QuietShield replaces only the message boxes, so the request really travels through linkdesk.
    QuietShield dlg;
    ASSERT_TRUE(dlg.Create(CDlgAlarmShield::IDD, nullptr));
    HWND window = dlg.GetSafeHwnd();
    for (const auto& item : dlg.GetItems())
        dlg.SetItemChecked(item, item.textId == 31024 || item.textId == 62035);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // The answer reaches the dialog as a window message, so the wait has to keep pumping; a plain
    // sleep would never see it close.
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(window); })) << "accepted, the dialog closes";
    EXPECT_EQ((std::vector<int>{69001}), dlg.alerts);
    EXPECT_EQ((std::set<int32_t>{15, 2, 52}), CAlarmShieldSet::GetInstance().GetTypes());
    EXPECT_TRUE(Logged("alarm shield of " + m_platform.User() + ": [15, 2, 52]: answered 0"));

    // The session is ended fully before the second login, so the types that come back are the ones
    // the platform stored.
    LINKDESK_MCStopWork();
    LINKDESK_LogoutDirSvr();
    Login();
    // Declared before the handle is opened and alive until after it is closed, because the
    // callback writes through its address.
    ShieldDownload download;
    LINKDESK_HANDLE handle = nullptr;
    LINKDESK_DEVOpenArmShieldDown(&handle);
    ASSERT_NE(nullptr, handle);
    // Registered before the start so that no type can arrive without a receiver.
    LINKDESK_DEVRegArmShieldDownCB(handle, &download, &ShieldDownload::OnData);
    LINKDESK_DEVStartArmShieldDown(handle);
    EXPECT_TRUE(WaitFor([&] { return download.end != 0; }));
    LINKDESK_DEVStopArmShieldDown(handle);
    LINKDESK_DEVCloseArmShieldDown(handle);
    EXPECT_EQ(LINKDESK_DOWN_END_OK, download.end.load());
    std::lock_guard<std::mutex> g(download.lock);
    // Checks what was downloaded, not the shared set, which still holds the same types from the
    // accepted save and would prove nothing.
    EXPECT_EQ((std::set<int32_t>{15, 2, 52}), download.types);
    // TearDown stops the message work, so it is started again for the new session.
    ASSERT_EQ(LINKDESK_MCStartWork(), 0);
}
