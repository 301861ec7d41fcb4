// The text message window under Xvfb: over a store of made devices for its list, keys, drops, menus and
// pane, and over the real linkdesk against the fake platform for what reaches the message centre.
#include <gtest/gtest.h>
#include <algorithm>
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include "alarms/alarmcommands.h"
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "devices/devtext.h"
#include "devices/devtreehost.h"
#include "alarms/dlgdispatch.h"
#include "alarms/dlgsmsdevice.h"
#include "alarms/dlgsmsmulti.h"
#include "alarms/dlgsmswindow.h"
#include "alarms/dlgtextchat.h"
#include "alarms/smscommandtext.h"
#include "alarms/dlgttspresets.h"
#include "dropblock.h"
#include "droptarget.h"
#include "fakeplatform.h"
#include "fakesessionserver.h"
#include "langfile.h"
#include "linkdesk.h"
#include "platformlogin.h"
#include "pump.h"
#include "sentcounter.h"
#include "testclock.h"
#include "waitfor.h"

using namespace DevTest;

namespace {
// Converts to UTF-8, so expected texts with Chinese characters are written below as UTF-8 bytes.
// The zeroed buffer and the size one short of it keep the last byte zero, so the returned string
// ends there even if the text does not fit.
std::string Narrow(const CString& text)
{
    char out[8192] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out - 1, nullptr, nullptr);
    return out;
}

// A made vehicle for the store. The 8 in nValue100 is what lets the windows list it: with `texts`
// false the vehicle is known but refused, as vehicle 4 is below. The SIM number travels in
// szShowText, and the SMS windows show it as the row's phone.
DevInfoRecord TextRecord(int id, const std::string& idno, const std::string& name, int parent = 0, bool texts = true,
                         const std::string& sim = "")
{
    DevInfoRecord r = MakeRecord(id, idno, name, 1, 4, 1, parent);
    r.nValue100 = texts ? 8 : 0;
    strncpy(r.szShowText, sim.c_str(), sizeof r.szShowText - 1);
    return r;
}

// Preset texts held in memory. The slots are public so a test can fill or empty them between two
// openings of the menu. The slot index is not checked and must lie in 0 to kSlots - 1.
class PresetTable : public CTtsPresetTexts {
public:
    CString slots[kSlots];
    CString Get(int slot) override { return slots[slot]; }
    void Set(int slot, LPCWSTR text) override { slots[slot] = text; }
};

// The message boxes a window shows, kept instead.
template <class Dialog>
class AlertsKept : public Dialog {
public:
    // Text ids in the order the boxes came up. A test compares the whole vector, so an extra or
    // missing box fails it too.
    std::vector<int> alerts;
    // Boxes built from a formatted text, kept apart from the ids; the order between the two kinds
    // is not recorded.
    std::vector<std::string> alertTexts;

protected:
    // A real message box would wait for a click and stop the test; this one answers at once as if
    // OK had been pressed.
    int Alert(int textId) override
    {
        alerts.push_back(textId);
        return IDOK;
    }
    int AlertText(const CString& text) override
    {
        alertTexts.push_back(Narrow(text));
        return IDOK;
    }
};

// Message boxes and menus answered by the test.
class ScriptedChat : public AlertsKept<CDlgTextChat> {
public:
    std::vector<std::vector<std::pair<UINT, std::string>>> menus;  // each shown menu: (command, caption)
    // The command each shown menu answers with. It stays set until the test changes it; 0 stands
    // for a menu closed without a choice.
    UINT choice = 0;
    int presetDialogs = 0;

protected:
    // Counts the request in place of running the preset dialog, which would wait for a user.
    void RunPresetDialog() override { ++presetDialogs; }
    // Copies the menu's items while the menu still exists, then answers with `choice`. A separator
    // has neither command nor caption and so is kept as {0, ""}, which the expected lists below
    // rely on.
    UINT TrackMenu(HMENU menu, CPoint) override
    {
        std::vector<std::pair<UINT, std::string>> items;
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            wchar_t caption[256] = {};
            ::GetMenuStringW(menu, static_cast<UINT>(i), caption, 255, MF_BYPOSITION);
            items.emplace_back(::GetMenuItemID(menu, i), Narrow(caption));
        }
        menus.push_back(items);
        return choice;
    }
};

// A block of the device tree's node format dropped on a window.
bool DropOn(CWnd& window, const int32_t* values, size_t bytes)
{
    // A block is two 32-bit values, a kind and an id: {1, 0} for all vehicles, {2, group} for a
    // group, {3, device} for one vehicle. The byte count is passed separately so a test can cut
    // the block short. A drop counts as taken if the window offered a copy while the block was
    // over it and also accepted the release.
    const DropAnswers answers = DropBlock(window, CDevTreeHost::Get().GetDevNodeDragFormat(), values, bytes);
    return answers.over == DROPEFFECT_COPY && answers.dropped != 0;
}

// Owns one chat window for the length of a scope and reads it through its controls, as a user
// would see it.
class ChatWindow {
public:
    ScriptedChat dlg;
    // The window has to exist before its mode is set, since the mode changes its caption and
    // buttons. A failed assertion here leaves Open alone; the calling test goes on.
    void Open(int kind)
    {
        ASSERT_TRUE(dlg.Create(CDlgTextChat::IDD, nullptr));
        dlg.SetMode(kind);
    }
    // Destroys the window while the dialog object is still whole, then runs the messages left in
    // the queue so that none reach the next test. The handle is checked because Open may not have
    // run or may have failed.
    ~ChatWindow()
    {
        if (dlg.GetSafeHwnd())
            dlg.DestroyWindow();
        Pump();
    }
    // The device ids from top to bottom, read from the item data in which the list keeps each
    // row's vehicle.
    std::vector<int> Rows()
    {
        std::vector<int> ids;
        for (int i = 0; i < dlg.GetVehicleList().GetItemCount(); ++i)
            ids.push_back(static_cast<int>(dlg.GetVehicleList().GetItemData(i)));
        return ids;
    }
    std::string Pane()
    {
        CString text;
        dlg.GetDlgItemText(CDlgTextChat::kRecordPane, text);
        return Narrow(text);
    }
    std::string Input()
    {
        CString text;
        dlg.GetDlgItemText(CDlgTextChat::kInput, text);
        return Narrow(text);
    }
    // Replaces the whole input at once; no key messages are sent, so this cannot trigger a send by
    // itself.
    void Type(LPCWSTR text) { dlg.SetDlgItemText(CDlgTextChat::kInput, text); }
    // Return on the input, through the window's message filter as the message loop offers it.
    bool PressReturn()
    {
        // The message is built by hand and handed to the filter, not queued or dispatched. A true
        // result means the filter consumed the key, so the input would get no line break from it.
        MSG msg = {};
        msg.hwnd = dlg.GetDlgItem(CDlgTextChat::kInput)->GetSafeHwnd();
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_RETURN;
        return dlg.PreTranslateMessage(&msg) != FALSE;
    }
    // The id must belong to a control of the dialog, as the returned pointer is used unchecked.
    bool Enabled(int id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    bool Drop(const int32_t* values, size_t bytes) { return DropOn(dlg, values, bytes); }
};

class TextChatTest : public ::testing::Test {
protected:
    // The vehicles are given out of id order, so the ascending rows expected below cannot come
    // from the input order. Vehicle 4 is the one that takes no texts, and 6 belongs to no group.
    void SetUp() override
    {
        // Groups: 9 at the root, 10 below it, 11 below 10; 20 apart.
        MergeRecords(
            CDevStore::GetInstance(),
            {TextRecord(7, "D7", "Seven", 11), TextRecord(2, "D2", "Two", 9), TextRecord(5, "D5", "Five", 10),
             TextRecord(3, "D3", "Three", 20), TextRecord(4, "D4", "Four", 10, false), TextRecord(6, "D6", "Six", 0)},
            {MakeGroup(9, "North", 0), MakeGroup(10, "Depot", 9), MakeGroup(11, "Yard", 10),
             MakeGroup(20, "South", 0)});
    }
    // Runs before the fixture's members are destroyed, so the chat window is still open while the
    // store is merged with empty lists.
    void TearDown() override { MergeRecords(CDevStore::GetInstance(), {}); }

    // Ids in the first list read as "t" and their number, such as "t16076". 39716 gets its own
    // format, so a limit of 255 shows as "at most 255". Declared before the window and so
    // destroyed after it.
    TestLanguage m_lang{{39712, 39713, 39714, 39715, 39717, 39718, 39719, 39720, 39721, 39722, 16076, 16124, 37023},
                        {{39716, "at most %d"}}};
    ChatWindow m_chat;
};
}  // namespace

// Vehicle 4 is in the store but takes no texts, 99 is not in the store, and the second 2 is a
// duplicate of the first. The cases share one window, so their order matters.
TEST_F(TextChatTest, OnlyKnownVehiclesThatTakeTextsAreListedOnce)
{
    m_chat.Open(1);
    struct Case {
        int id;
        bool added;
    } cases[] = {{2, true}, {4, false}, {99, false}, {2, false}, {7, true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.added, m_chat.dlg.AddVehicle(c.id)) << c.id;
    EXPECT_EQ((std::vector<int>{2, 7}), m_chat.Rows());
    EXPECT_EQ("Two", Narrow(m_chat.dlg.GetVehicleList().GetItemText(0, 0)));
}

// A whole fleet added at once: each vehicle is one insert with its device id, drawing held, not an
// insert followed by a second call (and the list's change notices) for the id.
TEST(TextChatFleet, EveryVehicleIsOneInsertWithItsId)
{
    // Every fifth vehicle takes no texts: of 400 made, 80 are refused and 320 are expected.
    std::vector<DevInfoRecord> records;
    std::vector<int> expected;
    for (int id = 1; id <= 400; ++id) {
        records.push_back(TextRecord(id, "F" + std::to_string(id), "Bus " + std::to_string(id), 0, id % 5 != 0));
        if (id % 5 != 0)
            expected.push_back(id);
    }
    MergeRecords(CDevStore::GetInstance(), records, {});
    {
        // This scope closes the window and drops its texts before the store is changed at the end.
        TestLanguage lang{{39712, 39713, 39718, 39719, 39720, 16076, 16124}};
        ChatWindow chat;
        chat.Open(1);
        // The list is shown and its first messages are run before the counting starts, so they do
        // not add to the count.
        chat.dlg.ShowWindow(SW_SHOW);
        Pump();
        // One vehicle is listed beforehand to check that adding the fleet neither repeats it nor
        // moves it.
        ASSERT_TRUE(chat.dlg.AddVehicle(3));
        int sent = 0;
        {
            // The counter covers the bulk add alone. Its value is taken before Rows() is called,
            // since reading the rows sends messages to the list as well.
            SentCounter counter(chat.dlg.GetVehicleList().m_hWnd);
            ASSERT_TRUE(counter.Hooked());
            chat.dlg.AddVehicles(1, 0);
            sent = counter.Count();
        }
        std::vector<int> rows = chat.Rows();
        ASSERT_EQ(expected.size(), rows.size());
        EXPECT_EQ(3, rows.front()) << "listed before, kept first and not listed again";
        // With vehicle 3 taken off the front, the others must be exactly the expected ids in
        // ascending order.
        rows.erase(rows.begin());
        std::vector<int> rest = expected;
        rest.erase(std::find(rest.begin(), rest.end(), 3));
        EXPECT_EQ(rest, rows);
        EXPECT_EQ("Bus 1", Narrow(chat.dlg.GetVehicleList().GetItemText(1, 0)));
        // 319 vehicles are added, so up to 339 messages pass: one insert each and 20 to spare for
        // holding the drawing and the like. A second message for each row would make at least 638.
        EXPECT_LE(sent, static_cast<int>(rest.size()) + 20);
    }
    MergeRecords(CDevStore::GetInstance(), {});
}

// The drops go through the window's drop target, so this covers the reading of the block as well
// as the choice of vehicles.
TEST_F(TextChatTest, ADroppedGroupAddsItsFamilyOnceEachAscending)
{
    m_chat.Open(1);
    m_chat.dlg.AddVehicle(5);
    const int32_t group[] = {2, 10};
    EXPECT_TRUE(m_chat.Drop(group, sizeof group));
    // Family of 10: 9 above, 11 below; 4 takes no texts, 5 was listed, 3 and 6 are elsewhere.
    EXPECT_EQ((std::vector<int>{5, 2, 7}), m_chat.Rows());
    // The same group again is still a taken drop, although all its vehicles are listed and no row
    // is added.
    EXPECT_TRUE(m_chat.Drop(group, sizeof group));
    EXPECT_EQ(3u, m_chat.Rows().size());
    // All vehicles: 3 and 6 are new and go below the rows already there. The ascending order holds
    // within one drop, not over the whole list.
    const int32_t all[] = {1, 0};
    EXPECT_TRUE(m_chat.Drop(all, sizeof all));
    EXPECT_EQ((std::vector<int>{5, 2, 7, 3, 6}), m_chat.Rows());
    // A short block and an unknown kind add nothing.
    m_chat.dlg.GetVehicleList().DeleteAllItems();
    const int32_t device[] = {3, 6};
    // Four of the eight bytes: the kind is there but the id is not.
    EXPECT_FALSE(m_chat.Drop(device, 4));
    const int32_t strange[] = {7, 6};
    EXPECT_FALSE(m_chat.Drop(strange, sizeof strange));
    EXPECT_TRUE(m_chat.Rows().empty());
    // The same device in a whole block is listed, so it was the block's length that had it refused
    // above.
    EXPECT_TRUE(m_chat.Drop(device, sizeof device));
    EXPECT_EQ((std::vector<int>{6}), m_chat.Rows());
}

// Runs the two known kinds through the same checks, each in a window of its own, then a kind the
// window does not know, which leaves it without a request.
TEST_F(TextChatTest, OnlyTheTextMessageWindowTakesDropsAndOffersPresets)
{
    struct Case {
        int kind;
        const char* caption;
        bool drops;
    } cases[] = {{1, "t16076", true}, {4096, "t16124", false}};
    for (const Case& c : cases) {
        ChatWindow chat;
        chat.Open(c.kind);
        CString caption;
        chat.dlg.GetWindowText(caption);
        EXPECT_EQ(c.caption, Narrow(caption));
        EXPECT_EQ(c.drops, chat.dlg.AcceptsDrops()) << c.kind;
        // The style bit tells the button's own state. IsWindowVisible would also depend on whether
        // the dialog itself is shown.
        EXPECT_EQ(c.drops, (chat.dlg.GetDlgItem(1004)->GetStyle() & WS_VISIBLE) != 0) << c.kind;
    }
    ChatWindow unknown;
    unknown.Open(2);
    EXPECT_EQ(nullptr, unknown.dlg.GetRequest());
    // A vehicle and a text are supplied so that the missing request is the one thing left to stop
    // the send.
    unknown.dlg.AddVehicle(2);
    unknown.Type(L"nothing");
    unknown.dlg.Send();
    EXPECT_EQ("", unknown.Pane()) << "no request: nothing is sent";
}

// An entry adds two lines to a filled pane, so 500 becomes 502 and stays. With 501 the pane is
// emptied first and ends at two lines, just as an empty pane does.
TEST_F(TextChatTest, APaneOfMoreThanFiveHundredLinesIsEmptiedFirst)
{
    m_chat.Open(1);
    HWND pane = m_chat.dlg.GetDlgItem(CDlgTextChat::kRecordPane)->GetSafeHwnd();
    struct Case {
        int lines;
        int after;
    } cases[] = {{0, 2}, {1, 3}, {500, 502}, {501, 2}};
    for (const Case& c : cases) {
        std::wstring text;
        // The break goes before each line but the first, so the text has exactly c.lines lines and
        // no empty one at its end, which would shift the limit by one.
        for (int i = 0; i < c.lines; ++i)
            text += (i ? L"\r\nline " : L"line ") + std::to_wstring(i);
        SetWindowTextW(pane, text.c_str());
        CVehicleTextDlg::AppendRecord(pane, L"entry");
        EXPECT_EQ(c.after, SendMessageW(pane, EM_GETLINECOUNT, 0, 0)) << c.lines;
        const std::string now = m_chat.Pane();
        // The last seven characters are the line break's two and the five of "entry".
        EXPECT_EQ("\r\nentry", now.substr(now.size() - 7)) << c.lines;
        // The old lines may be missing in two cases: there were none, or the pane was emptied. In
        // the others they must still be there.
        EXPECT_EQ(c.lines == 501 || c.lines == 0, now.find("line") == std::string::npos) << c.lines;
    }
}

// Long entries wrap: after many, the newest still fills the view's last lines.
TEST_F(TextChatTest, LongEntriesKeepTheNewestInSight)
{
    m_chat.Open(1);
    HWND pane = m_chat.dlg.GetDlgItem(CDlgTextChat::kRecordPane)->GetSafeHwnd();
    SetWindowTextW(pane, L"");
    std::wstring body;
    // Five characters at a time up to 240, long enough to make an entry wrap over several of the
    // pane's lines.
    while (body.size() < 240)
        body += L"word ";
    HDC dc = GetDC(pane);
    // A fresh DC has the system font selected, so the pane's own font goes in before measuring;
    // otherwise the line height would be wrong. The old font goes back before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(pane, WM_GETFONT, 0, 0)));
    TEXTMETRICW metric = {};
    GetTextMetricsW(dc, &metric);
    SelectObject(dc, old);
    ReleaseDC(pane, dc);
    RECT area = {};
    SendMessageW(pane, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    // How many whole lines the pane shows. Both lower limits of 1 guard the sums: one against a
    // division by zero, the other against an area lower than a line.
    const int shown = std::max<int>(1, (area.bottom - area.top) / std::max<int>(1, metric.tmHeight));
    for (int i = 0; i < 150; ++i) {
        const std::wstring entry = std::to_wstring(i) + L" " + body;
        CVehicleTextDlg::AppendRecord(pane, entry.c_str());
        // Looks at the pane after entries 29, 59, 89, 119 and 149, so it is checked at different
        // amounts of text.
        if (i % 30 != 29)
            continue;
        SCOPED_TRACE(i);
        const int lines = static_cast<int>(SendMessageW(pane, EM_GETLINECOUNT, 0, 0));
        const int first = static_cast<int>(SendMessageW(pane, EM_GETFIRSTVISIBLELINE, 0, 0));
        EXPECT_GE(first + shown, lines) << "the last line in the view";
        EXPECT_LE(first, lines - shown + 1) << "no empty space below the last line";
        // Serves for its length alone; the text is read into the buffer below, which has room for
        // the terminator too.
        const std::wstring all(static_cast<size_t>(GetWindowTextLengthW(pane)), L' ');
        std::vector<wchar_t> text(all.size() + 1);
        GetWindowTextW(pane, text.data(), static_cast<int>(text.size()));
        // Wrapping adds no characters to the window's text, so the entry can be compared in one
        // piece with the end of the pane.
        EXPECT_EQ(entry, std::wstring(text.data()).substr(all.size() - entry.size()));
    }
}

TEST_F(TextChatTest, ReturnOnTheInputItselfSendsWithoutALineBreak)
{
    // The program's loop keeps Return from the windows' filters: the input takes it as dispatched.
    m_chat.Open(1);
    m_chat.dlg.AddVehicle(2);
    // With the clock standing still, the second Return comes 0 ms after the first however slowly
    // the test runs.
    FrozenTestClock clock;
    m_chat.Type(L"direct");
    CWnd* input = m_chat.dlg.GetDlgItem(CDlgTextChat::kInput);
    // The three messages of one key press in their usual order. The character message is what
    // would put a line break into an edit control, so it has to be swallowed as well as the key.
    input->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    input->SendMessage(WM_CHAR, '\r', 0);
    input->SendMessage(WM_KEYUP, VK_RETURN, 0);
    Pump();
    EXPECT_EQ("", m_chat.Input());
    // The pane records the text at the send itself; this fixture has no login, so no answer is
    // involved.
    EXPECT_NE(std::string::npos, m_chat.Pane().find("direct"));
    m_chat.Type(L"again");
    input->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    input->SendMessage(WM_CHAR, '\r', 0);
    Pump();
    EXPECT_EQ("again", m_chat.Input()) << "within 500 ms, and no line break";
}

// The same half second as above, here through the window's message filter and with its exact edge:
// 499 ms is too early, 500 ms is enough.
TEST_F(TextChatTest, ReturnTwiceWithinHalfASecondSendsOnce)
{
    m_chat.Open(1);
    m_chat.dlg.AddVehicle(2);
    FrozenTestClock clock;
    m_chat.Type(L"one");
    EXPECT_TRUE(m_chat.PressReturn());
    Pump();
    EXPECT_NE(std::string::npos, m_chat.Pane().find("one"));
    EXPECT_EQ("", m_chat.Input());
    m_chat.Type(L"two");
    TestClock::Advance(499);
    EXPECT_TRUE(m_chat.PressReturn()) << "consumed all the same: no line break in the input";
    Pump();
    EXPECT_EQ("two", m_chat.Input());
    EXPECT_EQ(std::string::npos, m_chat.Pane().find("two"));
    // One more millisecond makes 500 since the first Return. The refused press at 499 ms did not
    // start the wait again, or this one would be refused too.
    TestClock::Advance(1);
    EXPECT_TRUE(m_chat.PressReturn());
    Pump();
    EXPECT_EQ("", m_chat.Input());
    EXPECT_NE(std::string::npos, m_chat.Pane().find("two"));
    EXPECT_TRUE(m_chat.dlg.alerts.empty());
}

// Each Send below fails one check. With neither text nor vehicle the first gives 39714 alone, so
// the text is checked before the list; the second has a text and gives 39715 for the empty list.
TEST_F(TextChatTest, TheInputChecksStopTheSend)
{
    m_chat.Open(1);
    m_chat.dlg.Send();
    m_chat.Type(L"hello");
    m_chat.dlg.Send();
    EXPECT_EQ((std::vector<int>{39714, 39715}), m_chat.dlg.alerts);
    m_chat.dlg.AddVehicle(2);
    m_chat.dlg.GetDlgItem(CDlgTextChat::kInput)->SendMessage(EM_LIMITTEXT, 1000, 0);
    // One character over the limit of 255, which the message names.
    m_chat.Type(std::wstring(256, L'x').c_str());
    m_chat.dlg.Send();
    EXPECT_EQ((std::vector<std::string>{"at most 255"}), m_chat.dlg.alertTexts);
    // None of the three stopped sends left a line in the pane.
    EXPECT_EQ("", m_chat.Pane());
}

// The presets' commands follow the slot, not the place in the menu: slot 0 is 32988 and slot 2 is
// 32990, although it comes second. The empty slot 1 leaves a gap in the numbers and no item.
TEST_F(TextChatTest, ThePresetMenuOffersTheFilledSlotsAndSendsTheChosenOne)
{
    PresetTable presets;
    presets.slots[0] = L"Come back";
    presets.slots[2] = L"Call the depot";
    m_chat.Open(1);
    m_chat.dlg.SetPresetTexts(&presets);
    m_chat.dlg.AddVehicle(2);
    m_chat.dlg.choice = ID_CHAT_PRESET_FIRST + 2;
    // A click on the preset button as the dialog gets it from the control.
    m_chat.dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED), 0);
    ASSERT_EQ(1u, m_chat.dlg.menus.size());
    EXPECT_EQ((std::vector<std::pair<UINT, std::string>>{
                  {32988, "Come back"}, {32990, "Call the depot"}, {0, ""}, {32993, "t37023"}}),
              m_chat.dlg.menus[0]);
    // The chosen preset goes out at once; nothing was typed into the input.
    EXPECT_NE(std::string::npos, m_chat.Pane().find("Call the depot"));
    // The table is changed while the window is open, and the next menu shows it, so the texts are
    // read anew for each menu. With no preset left the separator goes as well.
    presets.slots[0].Empty();
    presets.slots[2].Empty();
    m_chat.dlg.choice = ID_CHAT_PRESET_SETTINGS;
    m_chat.dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED), 0);
    EXPECT_EQ((std::vector<std::pair<UINT, std::string>>{{32993, "t37023"}}), m_chat.dlg.menus[1]);
    EXPECT_EQ(1, m_chat.dlg.presetDialogs);
}

TEST_F(TextChatTest, TheListMenuFollowsTheSelection)
{
    m_chat.Open(1);
    m_chat.dlg.ShowListMenu(CPoint(0, 0));
    EXPECT_TRUE(m_chat.dlg.menus.empty()) << "an empty list shows no menu";
    // Lists 2, 3, 5, 6 and 7; vehicle 4 takes no texts. Nothing is selected yet, so the first menu
    // offers just the removal of all rows.
    m_chat.dlg.AddVehicles(1, 0);
    m_chat.dlg.ShowListMenu(CPoint(0, 0));
    // Rows 1 and 3 are vehicles 3 and 6. They are not neighbours, so removing one must not make
    // the other removal hit the wrong row: 2, 5 and 7 have to stay.
    m_chat.dlg.GetVehicleList().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    m_chat.dlg.GetVehicleList().SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    m_chat.dlg.choice = ID_LIST_DELETE_SELECTED;
    m_chat.dlg.ShowListMenu(CPoint(0, 0));
    ASSERT_EQ(2u, m_chat.dlg.menus.size());
    EXPECT_EQ((std::vector<std::pair<UINT, std::string>>{{32952, "t39722"}}), m_chat.dlg.menus[0]);
    EXPECT_EQ((std::vector<std::pair<UINT, std::string>>{{32951, "t39721"}, {0, ""}, {32952, "t39722"}}),
              m_chat.dlg.menus[1]);
    EXPECT_EQ((std::vector<int>{2, 5, 7}), m_chat.Rows());
    m_chat.dlg.choice = ID_LIST_DELETE_ALL;
    m_chat.dlg.ShowListMenu(CPoint(0, 0));
    EXPECT_TRUE(m_chat.Rows().empty());
}

// ---- against the fake platform ----

namespace {
// Time moved on until the message centre has given up its resends and answered 101.
bool TimeOutUntil(const std::function<bool()>& done)
{
    // Each poll jumps the clock 13 seconds before it asks again, so the resends run out without
    // real waiting. The callers hold a FrozenTestClock, so time moves by these jumps.
    return PumpUntil([&] {
        TestClock::Advance(13000);
        return done();
    });
}

// A text field of fixed width in a message body, cut at its first zero byte; a field filled to its
// end comes back whole. The position must lie within the body, or substr throws, so most callers
// check the body's size first.
std::string Field(const std::string& body, size_t at, size_t width)
{
    std::string field = body.substr(at, width);
    return field.substr(0, field.find('\0'));
}

// Runs linkdesk and its message centre against a platform inside the test. Each test calls Start
// itself, because the text encoding has to be chosen before the login.
class TextChatPlatformTest : public ::testing::Test {
protected:
    // The steps build on each other: linkdesk set up, the platform listening, the login, then the
    // message centre. A failed assertion leaves this function, not the test that called it.
    void Start(bool utf8)
    {
        ASSERT_EQ(LINKDESK_Initialize(), 0);
        CFakePlatform::Options options = PlatformOptions(3);
        options.utf8Texts = utf8;
        ASSERT_TRUE(m_platform.Start(options)) << m_platform.Error();
        ASSERT_TRUE(LogIn(m_platform, m_code));
        ASSERT_EQ(LINKDESK_MCStartWork(), 0);
        const CFakeFleet fleet = m_platform.Fleet();
        std::vector<DevInfoRecord> records;
        for (int i = 0; i < 3; ++i) {
            // Kept for all three vehicles, also the one not in the store, so m_idnos[id - 1] is
            // the number of vehicle id.
            m_idnos.push_back(fleet.Vehicles()[static_cast<size_t>(i)].idno);
            if (i != 1)  // the second has left the store; the third has no SIM number
                records.push_back(TextRecord(i + 1, m_idnos.back(), "Bus " + std::to_string(i + 1), 0, true,
                                             i == 0 ? "13910001234" : ""));
        }
        MergeRecords(CDevStore::GetInstance(), records);
        // The setting is shared by the whole program, so the client and the platform have to be
        // given the same value here, and TearDown puts it back to false.
        SetDeviceTextUtf8(utf8);
    }
    // Undoes Start in reverse. The chat window goes first, while linkdesk can still take back its
    // request, and the platform stops last, when no client is connected any more.
    void TearDown() override
    {
        m_chat.reset();
        LINKDESK_MCStopWork();
        LINKDESK_LogoutDirSvr();
        LINKDESK_UnInitialize();
        m_platform.Stop();
        MergeRecords(CDevStore::GetInstance(), {});
        SetDeviceTextUtf8(false);
    }
    ChatWindow& Chat(int kind)
    {
        // The fixture owns the window, so the returned reference holds until the next Chat call or
        // TearDown.
        m_chat.reset(new ChatWindow);
        m_chat->Open(kind);
        return *m_chat;
    }
    // Looks through the lines logged so far. A false answer says nothing of later ones, so tests
    // wait for a known line or body before they check that a text is absent.
    bool LogHas(const std::string& text)
    {
        for (const std::string& line : m_platform.Log())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    TestLanguage m_lang{{39712, 39713, 39714, 39715, 39717, 39718, 39719, 39720, 16076, 16124, 69513, 69514, 69515,
                         61002, 10001, 10003, 20034, 61007, 69516},
                        {{39716, "at most %d"}}};
    CFakePlatform m_platform;
    // Its address is registered as the login callback's user data, so it has to outlive the login.
    // It does: TearDown logs out before the members are destroyed.
    LoginCode m_code;
    std::vector<std::string> m_idnos;
    // Held by pointer so that TearDown can close it before linkdesk is shut down.
    std::unique_ptr<ChatWindow> m_chat;
};
}  // namespace

TEST_F(TextChatPlatformTest, TextsReachTheListedVehiclesStillKnownInGbk)
{
    Start(false);
    ChatWindow& chat = Chat(1);
    // Listed before the second left: its row stays, its text is skipped.
    chat.dlg.AddVehicle(1);
    // The row is put in by hand with id 2 as its item data, as AddVehicle would refuse a vehicle
    // the store does not have.
    chat.dlg.GetVehicleList().SetItemData(chat.dlg.GetVehicleList().InsertItem(1, L"gone"), 2);
    chat.dlg.AddVehicle(3);
    chat.Type(L"Depot \x4e2d\x6587");
    chat.dlg.Send();
    // The bodies arrive on the platform's side, so the test waits for both before it takes its
    // copy. WaitFor is enough here: no window has to handle a message.
    ASSERT_TRUE(WaitFor([&] { return m_platform.CameraBodies(5).size() >= 2; }));
    const std::vector<std::string> bodies = m_platform.CameraBodies(5);
    ASSERT_EQ(2u, bodies.size());
    // 32 bytes of device number and 256 of text.
    EXPECT_EQ(288u, bodies[0].size());
    EXPECT_EQ(m_idnos[0], Field(bodies[0], 0, 32));
    EXPECT_EQ(m_idnos[2], Field(bodies[1], 0, 32));
    EXPECT_EQ("Depot \xd6\xd0\xce\xc4", Field(bodies[0], 32, 256)) << "GBK";
    // The log writes the text in UTF-8 whatever encoding was sent, so it also shows that the
    // platform read the GBK bytes correctly.
    EXPECT_TRUE(
        WaitFor([&] { return LogHas("text " + m_idnos[2] + " 'Depot \xe4\xb8\xad\xe6\x96\x87': answered 0 (2/5)"); }));
    EXPECT_TRUE(m_platform.CameraBodies(64).empty());
}

// The same text as in the GBK test, now under command 64 with unchanged bytes at offset 32, and
// nothing under command 5.
TEST_F(TextChatPlatformTest, Utf8TextsGoAsTheOtherCommand)
{
    Start(true);
    ChatWindow& chat = Chat(1);
    chat.dlg.AddVehicle(1);
    chat.Type(L"Depot \x4e2d\x6587");
    chat.dlg.Send();
    ASSERT_TRUE(WaitFor([&] { return m_platform.CameraBodies(64).size() == 1; }));
    EXPECT_EQ("Depot \xe4\xb8\xad\xe6\x96\x87", Field(m_platform.CameraBodies(64)[0], 32, 256));
    EXPECT_TRUE(m_platform.CameraBodies(5).empty());
    EXPECT_TRUE(
        WaitFor([&] { return LogHas("text " + m_idnos[0] + " 'Depot \xe4\xb8\xad\xe6\x96\x87': answered 0 (2/64)"); }));
}

TEST_F(TextChatPlatformTest, RefusedAndUnansweredTextsGiveTheirFailureLines)
{
    Start(false);
    ChatWindow& chat = Chat(1);
    chat.dlg.AddVehicle(1);
    // Makes the platform answer command 5 with 1 in place of 0, which the window takes as a
    // failure.
    m_platform.SetMcAnswer(2, 5, 1);
    chat.Type(L"refused");
    chat.dlg.Send();
    // PumpUntil, as the failure line appears once this window has handled the answer's message.
    ASSERT_TRUE(PumpUntil([&] { return chat.Pane().find("Bus 1:(refused)t39717") != std::string::npos; }));
    m_platform.SetMcAnswer(2, 5, CFakeSessionServer::kMcSilent);
    FrozenTestClock clock;
    chat.Type(L"silent");
    chat.dlg.Send();
    // Two bodies, because the refused text had reached the platform as well. Waiting for the
    // second before time moves shows that the text arrived and went unanswered.
    ASSERT_TRUE(WaitFor([&] { return m_platform.CameraBodies(5).size() == 2; }));
    EXPECT_TRUE(TimeOutUntil([&] { return chat.Pane().find("Bus 1:(silent)t39717") != std::string::npos; }));
}

TEST_F(TextChatPlatformTest, TransparentDataKeepsSendAndCloseDisabledUntilTheAnswer)
{
    Start(false);
    ChatWindow& chat = Chat(4096);
    chat.dlg.AddVehicle(1);
    chat.Type(L"state?");
    chat.dlg.Send();
    // Checked straight after Send and before any message is run, so the buttons are disabled by
    // the send itself.
    EXPECT_FALSE(chat.Enabled(IDOK));
    EXPECT_FALSE(chat.Enabled(IDCANCEL));
    ASSERT_TRUE(PumpUntil([&] { return chat.Enabled(IDOK); }));
    EXPECT_TRUE(chat.Enabled(IDCANCEL));
    // The answer's own text is shown in the pane, not just whether it succeeded.
    EXPECT_NE(std::string::npos, chat.Pane().find("state of " + m_idnos[0] + ": ok"));

    // Unanswered: still disabled until the time-out's 101 comes.
    m_platform.SetMcAnswer(2, 46, CFakeSessionServer::kMcSilent);
    FrozenTestClock clock;
    chat.Type(L"again");
    chat.dlg.Send();
    ASSERT_TRUE(WaitFor([&] { return m_platform.CameraBodies(46).size() == 2; }));
    // Runs whatever is waiting for the window, to show that the silent platform has not enabled
    // the buttons early.
    Pump();
    EXPECT_FALSE(chat.Enabled(IDOK));
    EXPECT_FALSE(chat.Enabled(IDCANCEL));
    EXPECT_TRUE(TimeOutUntil([&] { return chat.Enabled(IDOK) && chat.Enabled(IDCANCEL); }));
    // The time-out also has to let go of the request's handle, or the window would still count as
    // waiting for an answer.
    EXPECT_FALSE(chat.dlg.GetRequest()->HoldsHandle());
}

// ---- the dispatch window ----

namespace {
// Owns a dispatch window for one scope, like ChatWindow. The constructor uses EXPECT_TRUE because
// the ASSERT macros return from their function and cannot be used in a constructor.
class DispatchWindow {
public:
    CDlgDispatch dlg;
    DispatchWindow() { EXPECT_TRUE(dlg.Create(CDlgDispatch::IDD, nullptr)); }
    ~DispatchWindow()
    {
        if (dlg.GetSafeHwnd())
            dlg.DestroyWindow();
        Pump();
    }
    std::string Status(int row) { return Narrow(dlg.GetStatusList().GetItemText(row, 1)); }
    bool Checked(int row) { return dlg.GetStatusList().GetCheck(row) != FALSE; }
    // A click as the list reports it, on the middle of a row's name.
    void ClickName(int row)
    {
        // Sends the notice the list gives its parent for a click. The row is selected and focused
        // first, as a real click would leave it. The point is the label's centre, away from the
        // check box, so the toggle has to come from the window's own handling.
        CStatusListCtrl& list = dlg.GetStatusList();
        list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        CRect label;
        list.GetItemRect(row, &label, LVIR_LABEL);
        NMITEMACTIVATE click = {};
        click.hdr.hwndFrom = list.GetSafeHwnd();
        click.hdr.idFrom = CVehicleTextDlg::kVehicleList;
        click.hdr.code = NM_CLICK;
        click.iItem = row;
        click.ptAction = label.CenterPoint();
        dlg.SendMessage(WM_NOTIFY, CVehicleTextDlg::kVehicleList, reinterpret_cast<LPARAM>(&click));
    }
};
}  // namespace

TEST_F(TextChatPlatformTest, EachCheckedVehicleGetsItsOwnKeyAndOnlyItsRowTakesItsAnswer)
{
    Start(false);
    DispatchWindow window;
    // The negative latitude shows that the sign survives the way to the platform.
    window.dlg.SetCenter(103851234, -1352345);
    // Four rows for three vehicles: 2 is not in the store, and 1 is there twice. Rows set this way
    // start checked, so the last is unchecked next to leave vehicle 1 a single send.
    window.dlg.SetVehicles({{1, L"Bus 1"}, {2, L"gone"}, {3, L"Bus 3"}, {1, L"Bus 1 again"}});
    window.dlg.GetStatusList().SetCheck(3, FALSE);
    m_platform.SetCameraFailing(m_idnos[2], true);
    window.dlg.SetDlgItemText(CVehicleTextDlg::kInput, L"Go to \x4e2d");
    window.dlg.Send();
    // The waiting text is set by Send itself, before any answer can be handled.
    EXPECT_EQ("t69513", window.Status(0));
    EXPECT_EQ("", window.Status(1)) << "no longer in the store";
    EXPECT_EQ("t69513", window.Status(2));
    EXPECT_EQ("", window.Status(3)) << "unchecked";
    EXPECT_FALSE(window.dlg.GetDlgItem(IDOK)->IsWindowEnabled());
    ASSERT_TRUE(PumpUntil([&] { return window.dlg.GetPendingCount() == 0; }));
    const std::vector<std::string> bodies = m_platform.CameraBodies(34);
    ASSERT_EQ(2u, bodies.size());
    std::vector<std::string> keys;
    // Bodies 0 and 1 belong to vehicles 1 and 3, hence the index i * 2 into the numbers.
    for (size_t i = 0; i < 2; ++i) {
        const std::string& b = bodies[i];
        // 32 bytes of number, 40 of key, three values of 4 and 256 of text make 340, so the values
        // start at 72, 76 and 80 and the text at 84.
        ASSERT_EQ(340u, b.size());
        EXPECT_EQ(m_idnos[i * 2], Field(b, 0, 32));
        keys.push_back(Field(b, 32, 40));
        // The key is 32 upper-case hexadecimal digits, so its 40-byte field has a zero byte to end
        // at.
        EXPECT_EQ(32u, keys.back().size());
        EXPECT_EQ(std::string::npos, keys.back().find_first_not_of("0123456789ABCDEF"));
        uint32_t kind;
        int32_t longitude, latitude;
        memcpy(&kind, b.data() + 72, 4);
        memcpy(&longitude, b.data() + 76, 4);
        memcpy(&latitude, b.data() + 80, 4);
        EXPECT_EQ(1u, kind);
        EXPECT_EQ(103851234, longitude);
        EXPECT_EQ(-1352345, latitude);
        EXPECT_EQ("Go to \xd6\xd0", Field(b, 84, 256));
    }
    // The answers are told apart by these keys; equal ones would let vehicle 3's refusal mark
    // vehicle 1's row.
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_EQ("t69514", window.Status(0));
    EXPECT_EQ("t69515", window.Status(2)) << "the refused one, by its own key";
    EXPECT_EQ("t69514", window.Status(3)) << "the same vehicle's rows show its answer";
    EXPECT_TRUE(window.dlg.GetDlgItem(IDOK)->IsWindowEnabled());
    EXPECT_NE(std::string::npos,
              [&] {
        CString pane;
        window.dlg.GetDlgItemText(CVehicleTextDlg::kRecordPane, pane);
        return Narrow(pane);
              }()
                  .find("Go to"));
}

TEST_F(TextChatPlatformTest, UnansweredDispatchesWaitForTheTimeOutAndClickingANameUnchecksIt)
{
    Start(false);
    DispatchWindow window;
    window.dlg.SetVehicles({{1, L"Bus 1"}, {3, L"Bus 3"}});
    window.ClickName(1);
    EXPECT_FALSE(window.Checked(1));
    window.ClickName(1);
    EXPECT_TRUE(window.Checked(1));
    // The third click leaves the row unchecked, so of the two vehicles just one is sent to and one
    // body arrives.
    window.ClickName(1);
    m_platform.SetMcAnswer(2, 34, CFakeSessionServer::kMcSilent);
    FrozenTestClock clock;
    window.dlg.SetDlgItemText(CVehicleTextDlg::kInput, L"wait");
    window.dlg.Send();
    ASSERT_TRUE(WaitFor([&] { return m_platform.CameraBodies(34).size() == 1; }));
    Pump();
    EXPECT_EQ(1u, window.dlg.GetPendingCount());
    EXPECT_EQ("t69513", window.Status(0));
    EXPECT_EQ("", window.Status(1));
    EXPECT_FALSE(window.dlg.GetDlgItem(IDCANCEL)->IsWindowEnabled());
    // After the time-out the row shows the same text as for a refusal, and the window can be
    // closed again.
    ASSERT_TRUE(TimeOutUntil([&] { return window.dlg.GetPendingCount() == 0; }));
    EXPECT_EQ("t69515", window.Status(0));
    EXPECT_TRUE(window.dlg.GetDlgItem(IDCANCEL)->IsWindowEnabled());
}

TEST_F(TextChatTest, DroppedVehiclesComeUncheckedAndOnlyThoseThatTakeTexts)
{
    DispatchWindow window;
    window.dlg.SetVehicles({{5, L"Five"}});
    // Kind 2 with group 10, as in a dropped block. The family brings 2 and 7; 5 is listed already
    // and keeps its check, and 4 takes no texts.
    window.dlg.AddVehicles(2, 10);
    CStatusListCtrl& list = window.dlg.GetStatusList();
    ASSERT_EQ(3, list.GetItemCount());
    EXPECT_EQ(5, list.GetItemId(0));
    EXPECT_EQ(2, list.GetItemId(1));
    EXPECT_EQ(7, list.GetItemId(2));
    EXPECT_TRUE(window.Checked(0));
    EXPECT_FALSE(window.Checked(1));
    EXPECT_FALSE(window.Checked(2));
}

TEST_F(TextChatTest, ADispatchRefusedAtOnceMarksItsRowsAndLeavesTheWindowUsable)
{
    // No login: every send is refused before anything goes out, and no answer will come.
    TestLanguage lang{69513, 69514, 69515};
    DispatchWindow window;
    window.dlg.SetVehicles({{5, L"Five"}, {2, L"Two"}});
    window.dlg.SetDlgItemText(CVehicleTextDlg::kInput, L"Go");
    window.dlg.Send();
    Pump();
    // Both rows get the failure text and nothing stays pending; a row left waiting would keep the
    // window disabled, since no answer is on its way.
    EXPECT_EQ("t69515", window.Status(0));
    EXPECT_EQ("t69515", window.Status(1));
    EXPECT_EQ(0u, window.dlg.GetPendingCount());
    for (int id : {IDOK, IDCANCEL, static_cast<int>(CVehicleTextDlg::kVehicleList)})
        EXPECT_TRUE(window.dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
}

// ---- SMS ----

TEST(SmsCommandTexts, EachCommandAfterTheLoginAndTheReply)
{
    using namespace SmsCommandText;
    // Without a phone the text carries 0 and 110; with one it carries 1 and that phone. For the
    // network command, -1 gives no value, 0 gives ON and 1 gives OFF.
    struct Case {
        CString phone;
        CString command;
        const char* text;
    } cases[] = {
        {L"", Reboot(L"5", L"10"), "*u,p,0,110,REBOOT:5,10"},
        {L"13800138000", Reboot(L"0", L"0"), "*u,p,1,13800138000,REBOOT:0,0"},
        {L"13800138000", SetCentre(L"gps.example.org", L"8501"), "*u,p,1,13800138000,SETIP:gps.example.org:8501"},
        {L"", SetCentre(L"10.0.0.1", L"6605"), "*u,p,0,110,SETIP:10.0.0.1:6605"},
        {L"", SetNetwork(-1), "*u,p,0,110,SET3G:"},
        {L"", SetNetwork(0), "*u,p,0,110,SET3G:ON"},
        {L"1", SetNetwork(1), "*u,p,1,1,SET3G:OFF"},
        {L"", SetNumber(L"20001"), "*u,p,0,110,SETNUM:20001"},
        {L"13800138000", GetState(L"VIDEO"), "*u,p,1,13800138000,GETSTATE:VIDEO"},
        {L"13800138000", GetState(L"3G"), "*u,p,1,13800138000,GETSTATE:3G"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, Narrow(Build(L"u", L"p", c.phone, c.command)));
    // The limit is 140 bytes; each letter here is one byte, so 140 fit and 141 do not.
    EXPECT_TRUE(Fits(CString(std::wstring(140, L'a').c_str())));
    EXPECT_FALSE(Fits(CString(std::wstring(141, L'a').c_str())));
}

TEST_F(TextChatPlatformTest, SmsCommandsArriveWholeAndOverlongOnesAreRefused)
{
    Start(false);
    CDevBase* device = CDevStore::GetInstance().FindById(1);
    ASSERT_NE(nullptr, device);
    const CString text = SmsCommandText::Build(L"admin", L"s3cret", L"", SmsCommandText::Reboot(L"5", L"10"));
    EXPECT_EQ(0, SmsCommandText::Send(device, text));
    // The login part takes 20 characters, "SETIP:" 6, the address 120 and ":1" 2: 148 in all, over
    // the limit of 140.
    const CString longText = SmsCommandText::Build(
        L"admin", L"s3cret", L"", SmsCommandText::SetCentre(CString(std::wstring(120, L'h').c_str()), L"1"));
    EXPECT_NE(0, SmsCommandText::Send(device, longText));
    // Waits for the log line, as the log is what the last checks read.
    ASSERT_TRUE(WaitFor([&] { return LogHas("(2/62)"); }));
    const std::vector<std::string> bodies = m_platform.CameraBodies(62);
    // The overlong command came back with an error and left no body here: it is refused before it
    // is sent.
    ASSERT_EQ(1u, bodies.size());
    ASSERT_EQ(216u, bodies[0].size());
    // The device number starts at 4, the phone at 36 and the text at 68. The text field is 141
    // bytes, room for 140 and the terminating zero.
    EXPECT_EQ(m_idnos[0], Field(bodies[0], 4, 32));
    EXPECT_EQ("13910001234", Field(bodies[0], 36, 32));
    EXPECT_EQ("*admin,s3cret,0,110,REBOOT:5,10", Field(bodies[0], 68, 141));
    EXPECT_TRUE(LogHas("'*admin,***,0,110,REBOOT:5,10'"));
    EXPECT_FALSE(LogHas("s3cret")) << "the login's password stays out of the log";
}

namespace {
// Owns an SMS window whose login step is counted and not run, so that adding a vehicle does not
// wait for a user.
class SmsWindow {
public:
    class Quiet : public CDlgSmsWindow {
    public:
        int logins = 0;

    protected:
        void RunLoginStep(CDevBase*) override { ++logins; }
    };
    Quiet dlg;
    SmsWindow() { EXPECT_TRUE(dlg.Create(CDlgSmsWindow::IDD, nullptr)); }
    ~SmsWindow()
    {
        if (dlg.GetSafeHwnd())
            dlg.DestroyWindow();
        Pump();
    }
    // Column 2 here: column 1 of this window holds the phone.
    std::string Status(int row) { return Narrow(dlg.GetStatusList().GetItemText(row, 2)); }
};
}  // namespace

TEST_F(TextChatPlatformTest, SmsRowsWithAPhoneGetTheTextAndTheirStatus)
{
    Start(false);
    SmsWindow window;
    window.dlg.AddVehicles(3, 1);
    window.dlg.AddVehicles(3, 1);
    window.dlg.AddVehicles(3, 3);
    ASSERT_EQ(2, window.dlg.GetStatusList().GetItemCount()) << "dropped twice, listed once";
    // The login step runs for each of the three adds, also for the one that lists no new row.
    EXPECT_EQ(3, window.dlg.logins);
    EXPECT_EQ("13910001234", Narrow(window.dlg.GetStatusList().GetItemText(0, 1)));
    window.dlg.SetDlgItemText(CVehicleTextDlg::kInput, L"Depot closed");
    window.dlg.Send();
    // The status comes from the result of the send itself, so it is there without running any
    // message.
    EXPECT_EQ("t69514", window.Status(0));
    EXPECT_EQ("", window.Status(1)) << "no phone: no status";
    ASSERT_TRUE(WaitFor([&] { return m_platform.CameraBodies(3).size() == 1; }));
    const std::string body = m_platform.CameraBodies(3)[0];
    ASSERT_EQ(216u, body.size());
    EXPECT_EQ(m_idnos[0], Field(body, 4, 32));
    EXPECT_EQ("13910001234", Field(body, 36, 32));
    EXPECT_EQ("Depot closed", Field(body, 68, 141));

    // 141 bytes in GBK: cut here after a whole character, not mid-character by the platform's 140.
    window.dlg.ShowWindow(SW_SHOW);
    // One byte and 70 characters of two bytes make 141. Cutting at 140 would split the last
    // character, so 69 of them are kept: 139 bytes.
    window.dlg.SetDlgItemText(CVehicleTextDlg::kInput, (L"a" + std::wstring(70, L'\x4e2d')).c_str());
    window.dlg.Send();
    // Hidden, not destroyed: the same window is filled and sent from again below.
    EXPECT_FALSE(window.dlg.IsWindowVisible()) << "sent: the window closes";
    ASSERT_TRUE(WaitFor([&] { return m_platform.CameraBodies(3).size() == 2; }));
    std::string gbk = "a";
    for (int i = 0; i < 69; ++i)
        gbk += "\xd6\xd0";
    EXPECT_EQ(gbk, Field(m_platform.CameraBodies(3)[1], 68, 141));

    // Without a login the send is refused at once. The first row's status turns from success to
    // failure, and the row without a phone stays empty.
    LINKDESK_LogoutDirSvr();
    window.dlg.SetDlgItemText(CVehicleTextDlg::kInput, L"Not logged in");
    window.dlg.Send();
    EXPECT_EQ("t69515", window.Status(0));
    EXPECT_EQ("", window.Status(1));
}

namespace {
class ScriptedSmsMulti : public AlertsKept<CDlgSmsMulti> {
public:
    std::vector<std::string> opened;

protected:
    // Keeps the path and opens no document.
    void OpenHelp(const CString& path) override { opened.push_back(Narrow(path)); }
};

// An SMS command window made ready to send: its login is set, its vehicles are added and its
// resets are counted. Tests change just the fields they are about.
struct SmsMultiWindow {
    ScriptedSmsMulti dlg;
    int resets = 0;
    SmsMultiWindow()
    {
        EXPECT_TRUE(dlg.Create(CDlgSmsMulti::IDD, nullptr));
        dlg.SetResetHook([this] { ++resets; });
        dlg.SetTarget(1, L"admin", L"s3cret");
        dlg.AddVehicles(3, 1);
        dlg.AddVehicles(3, 3);  // no SIM number: skipped silently
        dlg.AddVehicles(3, 1);
    }
    ~SmsMultiWindow()
    {
        if (dlg.GetSafeHwnd())
            dlg.DestroyWindow();
        Pump();
    }
    // Reads a control's text; inside this struct it hides the free Field, which reads from a
    // message body.
    std::string Field(int id)
    {
        CString text;
        dlg.GetDlgItemText(id, text);
        return Narrow(text);
    }
};
}  // namespace

TEST(SmsHelp, TheLanguagesDocumentOrTheFolder)
{
    // The folder is accepted with or without its closing backslash. A language that has no
    // document of its own gives the folder itself.
    EXPECT_EQ("C:\\vexra\\SendMessageDoc\\english.pdf", Narrow(CDlgSmsMulti::HelpPath(L"C:\\vexra\\", L"english")));
    EXPECT_EQ("C:\\vexra\\SendMessageDoc\\chinese.pdf", Narrow(CDlgSmsMulti::HelpPath(L"C:\\vexra", L"chinese")));
    EXPECT_EQ("C:\\vexra\\SendMessageDoc", Narrow(CDlgSmsMulti::HelpPath(L"C:\\vexra", L"french")));
}

TEST_F(TextChatPlatformTest, SmsCommandsToSeveralVehiclesLeadWithTheirLogin)
{
    Start(false);
    struct Case {
        int command;
        const char* closeDelay;
        const char* address;
        const char* port;
        int network;
        const char* phone;
        const char* text;
    } cases[] = {
        {CDlgSmsMulti::kRestart, "5", "", "", -1, "", "*admin,s3cret,0,110,REBOOT:5,10"},
        {CDlgSmsMulti::kCentre, "0", "127.0.0.1", "6605", -1, "13800138000",
         "*admin,s3cret,1,13800138000,SETIP:127.0.0.1:6605"},
        {CDlgSmsMulti::kNetwork, "0", "", "", -1, "", "*admin,s3cret,0,110,SET3G:"},
        {CDlgSmsMulti::kNetwork, "0", "", "", 1, "", "*admin,s3cret,0,110,SET3G:OFF"},
    };
    // The platform keeps the bodies of all cases, so the expected count grows from one window to
    // the next. It also proves one message for each send, although the list has two rows.
    size_t sent = 0;
    for (const Case& c : cases) {
        SmsMultiWindow window;
        ASSERT_EQ(2, window.dlg.GetVehicleList().GetItemCount());
        window.dlg.SelectCommand(c.command);
        window.dlg.SetDlgItemText(1000, CString(c.closeDelay));
        window.dlg.SetDlgItemText(1001, L"10");
        // Cases without an address leave these fields as the dialog set them.
        if (*c.address) {
            window.dlg.SetDlgItemText(1002, CString(c.address));
            window.dlg.SetDlgItemText(1003, CString(c.port));
        }
        // An index of -1 clears the box's selection, which gives the command with nothing after
        // its colon.
        window.dlg.SendDlgItemMessage(1222, CB_SETCURSEL, static_cast<WPARAM>(c.network), 0);
        // The tick asks for a reply and the field names the phone it goes to; both are needed for
        // the text to start with 1 and the phone.
        if (*c.phone) {
            window.dlg.CheckDlgButton(1212, BST_CHECKED);
            window.dlg.SetDlgItemText(1005, CString(c.phone));
        }
        window.dlg.Send();
        ++sent;
        ASSERT_TRUE(WaitFor([&] { return m_platform.CameraBodies(62).size() == sent; })) << c.text;
        const std::string body = m_platform.CameraBodies(62).back();
        EXPECT_EQ(c.text, Field(body, 68, 141));
        EXPECT_EQ("13910001234", Field(body, 36, 32));
        // After a send the fields start again.
        EXPECT_EQ(0, window.dlg.GetVehicleList().GetItemCount());
        EXPECT_EQ("127.0.0.1", window.Field(1002));
        EXPECT_EQ("0", window.Field(1003));
        EXPECT_EQ("0", window.Field(1000));
        EXPECT_EQ(BST_UNCHECKED, window.dlg.IsDlgButtonChecked(1212));
        EXPECT_EQ(1, window.resets);
        EXPECT_TRUE(window.dlg.alerts.empty());
    }
    EXPECT_FALSE(LogHas("s3cret"));
}

namespace {
// The device login as the tree's host asks it, answered "u1"/"p1"; the tree's shared login kept here.
class LoginHost : public CDevTreeHost {
public:
    // Answers with a fixed pair and notes who was asked. "Apply to all" stays set if the caller
    // offered it and `tick` agrees; the host cannot turn it on by itself.
    bool RunDeviceLogin(CDevBase* device, CString& user, CString& password, bool& applyToAll) const override
    {
        asked.push_back(device->GetId());
        user = L"u1";
        password = L"p1";
        applyToAll = applyToAll && tick;
        return true;
    }
    // Returns false and leaves both texts untouched until a login has been shared.
    bool GetSharedLogin(CString& user, CString& password) const override
    {
        if (!shared)
            return false;
        user = sharedUser;
        password = sharedPassword;
        return true;
    }
    void ShareLogin(const CString& user, const CString& password) const override
    {
        shared = true;
        sharedUser = user;
        sharedPassword = password;
    }
    bool tick = true;
    // Mutable because the host's functions are const and still have to record what they were
    // given.
    mutable bool shared = false;
    mutable CString sharedUser, sharedPassword;
    mutable std::vector<int> asked;
};
}  // namespace

// A vehicle dropped on the SMS commands asks its device login, whose "apply to the other vehicles"
// shares it; the next drop asks none and takes the shared pair, and a drop of a listed vehicle asks
// nothing at all.
TEST_F(TextChatPlatformTest, ADroppedVehicleAsksItsLoginUntilOneIsShared)
{
    Start(false);
    // Installed by its address, so it is uninstalled at the end of the test, before it goes out of
    // scope.
    LoginHost host;
    CDevTreeHost::Install(&host);
    const int32_t device[] = {3, 1};
    // Round 0 sends the pair the login dialog answered, round 1 the shared pair. The restart
    // fields are left alone, hence 0,0.
    const char* const expected[] = {"*u1,p1,0,110,REBOOT:0,0", "*tree,pw,0,110,REBOOT:0,0"};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ScriptedSmsMulti dlg;
        ASSERT_TRUE(dlg.Create(CDlgSmsMulti::IDD, nullptr));
        EXPECT_TRUE(DropOn(dlg, device, sizeof device));
        // The second drop of the vehicle is taken too, but adds no row and, as the count of asked
        // logins shows, no question.
        EXPECT_TRUE(DropOn(dlg, device, sizeof device));
        EXPECT_EQ(1, dlg.GetVehicleList().GetItemCount());
        EXPECT_EQ(round == 0 ? std::vector<int>{1} : std::vector<int>{}, host.asked);
        EXPECT_TRUE(host.shared);
        dlg.Send();
        ASSERT_TRUE(WaitFor([&] { return m_platform.CameraBodies(62).size() == static_cast<size_t>(round + 1); }));
        EXPECT_EQ(expected[round], Field(m_platform.CameraBodies(62).back(), 68, 141));
        dlg.DestroyWindow();
        host.asked.clear();
        // The shared pair is swapped for another between the rounds. If the next window kept the
        // first answer, its text would still start with that pair.
        host.sharedUser = L"tree";
        host.sharedPassword = L"pw";
    }
    CDevTreeHost::Install(nullptr);
    Pump();
}

TEST_F(TextChatPlatformTest, SmsCommandChecksStopBeforeAnythingIsSent)
{
    Start(false);
    {
        SmsMultiWindow window;
        // Each Send up to the alerts' check fails for one reason: a reply asked for without a
        // phone, a port of 0, then an empty address. The port is still 0 at the third, so the
        // address is checked before it.
        window.dlg.CheckDlgButton(1212, BST_CHECKED);
        window.dlg.Send();
        window.dlg.CheckDlgButton(1212, BST_UNCHECKED);
        window.dlg.SelectCommand(CDlgSmsMulti::kCentre);
        window.dlg.SetDlgItemText(1003, L"0");
        window.dlg.Send();
        window.dlg.SetDlgItemText(1002, L"");
        window.dlg.Send();
        EXPECT_EQ((std::vector<int>{61008, 61000, 61001}), window.dlg.alerts);
        // A text over 140 bytes would reach the recorder cut: refused.
        window.dlg.SelectCommand(CDlgSmsMulti::kRestart);
        // 130 digits in one field, with the login and the command's name before them, go past 140
        // bytes.
        window.dlg.SetDlgItemText(1000, CString(std::wstring(130, L'9').c_str()));
        window.dlg.Send();
        EXPECT_EQ((std::vector<std::string>{"at most 140"}), window.dlg.alertTexts);
        EXPECT_EQ(2, window.dlg.GetVehicleList().GetItemCount()) << "nothing sent, nothing reset";
        window.dlg.SetLanguageName(L"english");
        // A click on the help button, which picks the document by the language name set just
        // before.
        window.dlg.SendMessage(WM_COMMAND, MAKEWPARAM(3, BN_CLICKED), 0);
        ASSERT_EQ(1u, window.dlg.opened.size());
        EXPECT_NE(std::string::npos, window.dlg.opened[0].find("\\SendMessageDoc\\english.pdf"));
    }
    {
        // A dialog with no vehicle at all is stopped by a check of its own.
        ScriptedSmsMulti empty;
        ASSERT_TRUE(empty.Create(CDlgSmsMulti::IDD, nullptr));
        empty.Send();
        EXPECT_EQ((std::vector<int>{61016}), empty.alerts);
        empty.DestroyWindow();
    }
    Pump();
    EXPECT_TRUE(m_platform.CameraBodies(62).empty());
}

namespace {
// Keeps the alerts' text ids. These dialogs are confirmed through OnOK, called directly by the
// test in place of a click.
class ScriptedSmsDevice : public CDlgSmsDevice {
public:
    std::vector<int> alerts;

protected:
    int Alert(int textId) override
    {
        alerts.push_back(textId);
        return IDOK;
    }
};
}  // namespace

TEST_F(TextChatPlatformTest, SmsCommandsToOneVehicleSetItsNumberOrAskItsState)
{
    Start(false);
    {
        ScriptedSmsDevice dlg;
        dlg.SetTarget(1, L"admin", L"s3cret");
        dlg.SetCommand(CDlgSmsDevice::kState);
        ASSERT_TRUE(dlg.Create(CDlgSmsDevice::IDD, nullptr));
        EXPECT_EQ(BST_CHECKED, dlg.IsDlgButtonChecked(1212));
        EXPECT_FALSE(dlg.GetDlgItem(1212)->IsWindowEnabled()) << "a state query always asks for the reply";
        // The reply is ticked and cannot be unticked, so without a phone the query is stopped;
        // with the phone filled in, the second OnOK sends it.
        dlg.OnOK();
        dlg.SetDlgItemText(1001, L"13800138000");
        dlg.OnOK();
        EXPECT_EQ((std::vector<int>{61008}), dlg.alerts);
    }
    {
        ScriptedSmsDevice dlg;
        dlg.SetTarget(1, L"admin", L"s3cret");
        dlg.SetCommand(CDlgSmsDevice::kState);
        ASSERT_TRUE(dlg.Create(CDlgSmsDevice::IDD, nullptr));
        // Changing from the state query to the number command takes the forced tick away and fills
        // the number field with the vehicle's present one.
        dlg.SelectCommand(CDlgSmsDevice::kNumber);
        EXPECT_EQ(BST_UNCHECKED, dlg.IsDlgButtonChecked(1212));
        CString number;
        dlg.GetDlgItemText(1014, number);
        EXPECT_EQ(m_idnos[0], Narrow(number));
        // An empty number is refused with its own alert, and the dialog stays open for the next
        // try.
        dlg.SetDlgItemText(1014, L"");
        dlg.OnOK();
        dlg.SetDlgItemText(1014, L"20001");
        dlg.OnOK();
        EXPECT_EQ((std::vector<int>{61009}), dlg.alerts);
    }
    // One body from each of the two dialogs above, in the order they were sent; the stopped
    // attempts left none.
    ASSERT_TRUE(WaitFor([&] { return m_platform.CameraBodies(62).size() == 2; }));
    EXPECT_EQ("*admin,s3cret,1,13800138000,GETSTATE:VIDEO", Field(m_platform.CameraBodies(62)[0], 68, 141));
    EXPECT_EQ("*admin,s3cret,0,110,SETNUM:20001", Field(m_platform.CameraBodies(62)[1], 68, 141));
    {
        ScriptedSmsDevice noSim;
        // Vehicle 3 has no SIM number, so there is nowhere to send the command and OnOK stops with
        // an alert.
        noSim.SetTarget(3, L"admin", L"s3cret");
        ASSERT_TRUE(noSim.Create(CDlgSmsDevice::IDD, nullptr));
        noSim.OnOK();
        EXPECT_EQ((std::vector<int>{61010}), noSim.alerts);
        noSim.DestroyWindow();
    }
    Pump();
}
