// The fee, storage-media and lost lists under Xvfb, over the fake platform's fleet with vehicles that
// need attention, their statuses taken as the status poll hands them over.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "devices/devstore.h"
#include "admin/dlgdevextinfo.h"
#include "fakeplatform.h"
#include "fleetstore.h"
#include "langfile.h"
#include "langtable.h"
#include "ownerwindow.h"
#include "pump.h"
#include "sentcounter.h"
#include "uifonts.h"
#include "alarms/vehiclestatustext.h"
#include "windowtext.h"

namespace {
// Widens each char on its own with no code page, so it holds only for plain ASCII names.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// One list row as the tests compare it: the first two columns' texts and the state code, where 3
// is a warning and 0 a normal row.
struct Row {
    std::wstring name, reason;
    int state;
    // Orders by name, then reason, then state, so two rows count as the same in a std::set exactly
    // when operator== says they are equal.
    bool operator<(const Row& o) const
    {
        return name != o.name ? name < o.name : reason != o.reason ? reason < o.reason : state < o.state;
    }
    bool operator==(const Row& o) const { return name == o.name && reason == o.reason && state == o.state; }
};

// gtest finds this by argument-dependent lookup, so it must stay in Row's namespace. Without it a
// failed set comparison would print raw bytes.
void PrintTo(const Row& r, std::ostream* out)
{
    *out << std::string(r.name.begin(), r.name.end()) << " | " << std::string(r.reason.begin(), r.reason.end()) << " | "
         << r.state;
}

// Starts the fake platform, merges its fleet into the device store and gives every vehicle a
// status. The tests hand m_devices to the dialog and compare what Shown reads from the list with
// what Expected works out from the fleet's seeds, so the expectation never goes through the
// dialog's own rules.
class DevExtInfoDialog : public testing::Test {
protected:
    // Called from SetUp and not from a constructor, so a derived fixture's override takes effect.
    virtual int FleetSize() const { return 40; }
    void SetUp() override
    {
        CFakePlatform::Options o;
        o.port = 0;
        o.tickMs = 0;
        o.attention = true;
        o.fleet = FleetSize();
        ASSERT_TRUE(m_platform.Start(o)) << m_platform.Error();
        // Kept as a member because Expected reads the same seeds that the statuses below are made
        // from.
        m_fleet = m_platform.Fleet();
        MergeFleet(m_fleet);
        SYSTEMTIME t;
        GetLocalTime(&t);
        // The statuses are stamped relative to this local time, so a vehicle's silent hours count
        // back from the moment the test runs.
        const uint32_t now = CFakeFleet::PackTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
        for (size_t i = 0; i < m_fleet.Vehicles().size(); ++i) {
            const CFakeFleet::Vehicle& v = m_fleet.Vehicles()[i];
            // The merge above must come first, since the lookup finds only devices already in the
            // store. A failed assertion here also keeps the test body from running.
            CDevBase* device = CDevStore::GetInstance().FindById(v.nId);
            ASSERT_NE(device, nullptr);
            device->UpdateRunStatus(FleetRecord<GPSVehiStatus>(m_fleet.StatusRecord(i, 0, now)), false);
            m_devices[v.nId] = *device->GetDeviceInfo();
        }
        // One the store does not know: skipped on every tab.
        DevInfoRecord gone = DevTest::MakeRecord(999999, "GONE-1", "gone", 1, 1, 0);
        // The id is in the map handed to the dialog but not in the store, so a row for it on any
        // tab would break the comparison with Expected.
        m_devices[gone.nID] = gone;
        InstallAlarmTexts();
    }
    void TearDown() override
    {
        // The alarm text function and the store are process-wide and outlive the fixture, so both
        // are cleared here or they would leak into the next test.
        SetDescribeAlarmStatusFunction(nullptr);
        CDevStore::GetInstance().DeleteAll();
        m_platform.Stop();
    }
    // The rows the fleet's seeds call for on a tab.
    std::set<Row> Expected(int tab) const
    {
        // The texts are language ids run together with a number: "t100825t68029" is t10082, 5,
        // t68029 for a period that ended, and "t100853t68029" is t10085, 3, t68029 for one about
        // to end.
        std::set<Row> rows;
        for (const CFakeFleet::Vehicle& v : m_fleet.Vehicles()) {
            const std::wstring name = Wide(v.name);
            if (tab == 0 && v.bService)
                rows.insert(v.nServiceStart < time(nullptr) ? Row{name, L"t100825t68029", 3}
                                                            : Row{name, L"t100853t68029", 0});
            if (tab == 1 && v.bDiskAlarm)
                rows.insert(Row{name, L"t39068t19993", 3});
            // 79 is the seeded silence that belongs on the lost tab; vehicles seeded with other
            // silent hours are not expected there.
            if (tab == 2 && v.nSilentHours == 79)
                rows.insert(Row{name, L"t30967", 3});
        }
        return rows;
    }
    // Reads the rows back through the list's own calls in display order, so callers can check the
    // order as well as the contents.
    static std::vector<Row> Shown(CDlgDevExtInfo& dlg)
    {
        std::vector<Row> rows;
        CStatusListCtrl& list = dlg.GetList();
        for (int r = 0; r < list.GetItemCount(); ++r) {
            rows.push_back(
                Row{list.GetItemText(r, 0).GetString(), list.GetItemText(r, 1).GetString(), list.GetItemState(r)});
            EXPECT_EQ(list.GetItemState(r), list.GetItemId(r)) << "the id column holds the state code";
        }
        return rows;
    }
    CFakePlatform m_platform;
    CFakeFleet m_fleet{1};
    std::map<int, DevInfoRecord> m_devices;
    // Each id listed reads as "t" and its number, which lets a test see which texts were joined.
    // As a member it is in place before SetUp runs and any dialog is created.
    TestLanguage language{10002, 10026, 10082, 10084, 10085, 16109, 19993, 20013, 30967,
                          39068, 68029, 63028, 63029, 63030, 63031, 63032, 63033, 63034};
};
}  // namespace

TEST_F(DevExtInfoDialog, EachTabListsItsDevicesWarningsFirst)
{
    CDlgDevExtInfo dlg;
    // The devices must be set before Create, because creating the dialog already fills the first
    // tab.
    dlg.SetDevices(m_devices);
    ASSERT_TRUE(dlg.Create(CDlgDevExtInfo::IDD, nullptr));
    dlg.ShowWindow(SW_SHOW);
    Pump();
    const std::wstring title = ::WindowText(dlg.m_hWnd);
    EXPECT_EQ(std::wstring(L"t20013t10026"), title);
    EXPECT_EQ(dlg.GetTabButton(0).GetCaption(), CString(L"t10084t10026"));
    EXPECT_EQ(dlg.GetTabButton(1).GetCaption(), CString(L"t39068"));
    EXPECT_EQ(dlg.GetTabButton(2).GetCaption(), CString(L"t30967t10026"));
    for (int tab = 0; tab < 3; ++tab) {
        SCOPED_TRACE(tab);
        // The fee tab is current on opening and needs no click. The buttons' ids run from 1004 to
        // 1006 in tab order, and SendMessage returns only after the click was handled, so the list
        // can be read at once.
        if (tab > 0)
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1004 + tab, BN_CLICKED), 0);
        EXPECT_EQ(tab, dlg.GetCurrentTab());
        // Exactly the current tab's button may be down; the other two must have come up again.
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ(t == tab, dlg.GetTabButton(t).IsToggled() != FALSE);
        const std::vector<Row> shown = Shown(dlg);
        const std::set<Row> expected = Expected(tab);
        // With no expected rows an empty list would pass, so a seed that leaves a tab empty has to
        // fail here.
        ASSERT_FALSE(expected.empty()) << "the fleet seeds every tab";
        EXPECT_EQ(expected, std::set<Row>(shown.begin(), shown.end()));
        // The set drops duplicates, so a row listed twice shows only in this count.
        EXPECT_EQ(expected.size(), shown.size());
        // Stays true from the first normal row on. States 3, 3, 0, 0 pass, while 3, 0, 3 fails at
        // the last row.
        bool normalSeen = false;
        for (const Row& r : shown) {
            EXPECT_FALSE(normalSeen && r.state == 3) << "a warning after a normal row";
            normalSeen = normalSeen || r.state == 0;
        }
    }
    // The fee tab holds both kinds.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED), 0);
    // If the fee tab held only one state, the order check above would prove nothing, so both must
    // be there.
    std::set<int> states;
    for (const Row& r : Shown(dlg))
        states.insert(r.state);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::set<int>{0, 3}), states);
    dlg.DestroyWindow();
}

TEST_F(DevExtInfoDialog, TheCurrentTabIsNotRefilledAndTheLayoutFollowsTheSize)
{
    CDlgDevExtInfo dlg;
    dlg.SetDevices(m_devices);
    ASSERT_TRUE(dlg.Create(CDlgDevExtInfo::IDD, nullptr));
    // Create counts as the first fill. Clicking the current tab must leave the count alone, and
    // moving to 1006, the third tab, raises it by exactly one.
    EXPECT_EQ(1, dlg.GetRefillCount());
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED), 0);
    EXPECT_EQ(1, dlg.GetRefillCount());
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1006, BN_CLICKED), 0);
    EXPECT_EQ(2, dlg.GetRefillCount());
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1006, BN_CLICKED), 0);
    EXPECT_EQ(2, dlg.GetRefillCount());

    // 700 by 420 is the outer size with the frame, so the expectations below use the client
    // rectangle instead of these numbers.
    dlg.SetWindowPos(nullptr, 0, 0, 700, 420, SWP_NOZORDER | SWP_NOMOVE);
    RECT client, list, first, second;
    dlg.GetClientRect(&client);
    // GetWindowRect answers in screen coordinates; mapping the rectangle's two corners as points
    // turns them into the dialog's client coordinates, where the layout is stated.
    auto rectOf = [&](HWND w, RECT& rc) {
        ::GetWindowRect(w, &rc);
        ::MapWindowPoints(nullptr, dlg.m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
    };
    rectOf(dlg.GetList().m_hWnd, list);
    rectOf(dlg.GetTabButton(0).m_hWnd, first);
    rectOf(dlg.GetTabButton(1).m_hWnd, second);
    EXPECT_EQ(0, first.left);
    EXPECT_EQ(28, first.top);
    EXPECT_EQ(first.bottom, second.top) << "one below the other";
    // One pixel separates the tab column from the list. On the other sides the list keeps one
    // pixel free at the right and 38 at the bottom: a client area of 690 by 390 puts its right
    // edge at 689 and its bottom at 352.
    EXPECT_EQ(first.right + 1, list.left);
    EXPECT_EQ(28, list.top);
    EXPECT_EQ(client.right - 1, list.right);
    EXPECT_EQ(client.bottom - 38, list.bottom);
    dlg.DestroyWindow();
}

namespace {
// The same dialog in the program's English texts.
class EnglishDevExtInfo : public DevExtInfoDialog {
protected:
    void SetUp() override
    {
        // The base comes first, as it sets up the fleet and devices; the language file then takes
        // the place of the "t" texts before a test creates its dialog.
        DevExtInfoDialog::SetUp();
        ASSERT_TRUE(CLangTable::GetInstance()->SetLanguageFile(VX_ENGLISH));
    }
};
}  // namespace

// The fee rows read as words ("Expired 5 days", a blank either side of the number), and each tab is as
// wide as its whole caption in the font it is drawn with, whatever the tab picture's width.
TEST_F(EnglishDevExtInfo, FeeRowsReadAsWordsAndTheTabsShowTheirWholeCaptions)
{
    CDlgDevExtInfo dlg;
    dlg.SetDevices(m_devices);
    ASSERT_TRUE(dlg.Create(CDlgDevExtInfo::IDD, nullptr));
    dlg.ShowWindow(SW_SHOW);
    Pump();
    // Expected() speaks in "t" texts, so the fee rows are built again here from the same seeds
    // with the English wording.
    std::set<Row> expected;
    for (const CFakeFleet::Vehicle& v : m_fleet.Vehicles()) {
        if (v.bService)
            expected.insert(v.nServiceStart < time(nullptr) ? Row{Wide(v.name), L"Expired 5 days", 3}
                                                            : Row{Wide(v.name), L"Ending in 3 days", 0});
    }
    ASSERT_FALSE(expected.empty());
    const std::vector<Row> shown = Shown(dlg);
    EXPECT_EQ(expected, std::set<Row>(shown.begin(), shown.end()));

    const wchar_t* captions[3] = {L"Fee statistics", L"Storage media", L"Long offline statistics"};
    HDC dc = ::GetDC(dlg.m_hWnd);
    for (int tab = 0; tab < 3; ++tab) {
        SCOPED_TRACE(tab);
        CImageButton& button = dlg.GetTabButton(tab);
        EXPECT_EQ(CString(captions[tab]), button.GetCaption());
        RECT rc = {};
        ::GetClientRect(button.m_hWnd, &rc);
        // The tabs' captions are drawn in the normal font.
        HGDIOBJ old = ::SelectObject(dc, CUiFonts::GetNormalFont());
        // The extent depends on the font selected into the DC, so the button's font has to be
        // selected before measuring and the old one put back before the DC is released.
        SIZE text = {};
        ::GetTextExtentPoint32W(dc, captions[tab], static_cast<int>(wcslen(captions[tab])), &text);
        ::SelectObject(dc, old);
        // Asks for 8 pixels beyond the text: a caption 120 pixels wide needs a button of at least
        // 128.
        EXPECT_LE(text.cx + 8, rc.right - rc.left) << "the caption is " << text.cx << " pixels wide";
    }
    ::ReleaseDC(dlg.m_hWnd, dc);
    dlg.DestroyWindow();
}

namespace {
// Runs the same setup with a fleet large enough that filling row by row would show in the message
// count.
class DevExtInfoFleet : public DevExtInfoDialog {
protected:
    int FleetSize() const override { return 1200; }
};
}  // namespace

// A fleet's many rows are taken in at once: the list is told how many rows there are, not
// given them one by one, each a message or more (and a notice to the dialog) under Wine.
TEST_F(DevExtInfoFleet, ATabOfManyRowsIsFilledInAFewMessages)
{
    CDlgDevExtInfo dlg;
    dlg.SetDevices(m_devices);
    ASSERT_TRUE(dlg.Create(CDlgDevExtInfo::IDD, nullptr));
    dlg.ShowWindow(SW_SHOW);
    Pump();
    // The dialog opens on tab 0, and a click on the current tab does not refill. Going to 2 first
    // makes both clicks real fills.
    for (int tab : {2, 0}) {
        SCOPED_TRACE(tab);
        int sent = 0;
        {
            // The counter lives only around the click, so the messages Shown sends while reading
            // the rows are not counted.
            SentCounter counter(dlg.GetList().m_hWnd);
            ASSERT_TRUE(counter.Hooked());
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1004 + tab, BN_CLICKED), 0);
            sent = counter.Count();
        }
        const std::vector<Row> shown = Shown(dlg);
        const std::set<Row> expected = Expected(tab);
        EXPECT_EQ(expected, std::set<Row>(shown.begin(), shown.end()));
        // More than 50 rows against fewer than 40 messages rules out even one message per row.
        ASSERT_GT(shown.size(), 50u) << "the fleet seeds many rows";
        EXPECT_LT(sent, 40) << shown.size() << " rows";
    }
    dlg.DestroyWindow();
}

// The rows come ordered warnings first; a click on a column orders them by that column, the other way
// at a second click, the selected row going with its texts; a name's first letters find its row.
TEST_F(DevExtInfoDialog, AColumnClickOrdersTheRowsAndKeepsTheSelection)
{
    CDlgDevExtInfo dlg;
    dlg.SetDevices(m_devices);
    ASSERT_TRUE(dlg.Create(CDlgDevExtInfo::IDD, nullptr));
    dlg.ShowWindow(SW_SHOW);
    Pump();
    CStatusListCtrl& list = dlg.GetList();
    ASSERT_GT(list.GetItemCount(), 2);
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // The selection is followed by name, since the row's index changes with the order.
    const CString chosen = list.GetItemText(1, 0);
    // The passes build on each other: the first click on the name column sorts it upwards, and the
    // second, on the same column, turns it round.
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending);
        // Built by hand as the list would send it to its parent for a header click: iSubItem is
        // the column, and iItem is -1 because no row is meant.
        NMLISTVIEW click = {};
        click.hdr.hwndFrom = list.m_hWnd;
        click.hdr.idFrom = static_cast<UINT_PTR>(list.GetDlgCtrlID());
        click.hdr.code = LVN_COLUMNCLICK;
        click.iItem = -1;
        click.iSubItem = 0;
        dlg.SendMessage(WM_NOTIFY, click.hdr.idFrom, reinterpret_cast<LPARAM>(&click));
        std::vector<std::wstring> names;
        for (int r = 0; r < list.GetItemCount(); ++r)
            names.push_back(list.GetItemText(r, 0).GetString());
        std::vector<std::wstring> ordered = names;
        // lstrcmpW compares by the user's locale and not by code unit, so std::wstring's own order
        // could differ on mixed case or hyphens.
        std::sort(ordered.begin(), ordered.end(), [](const std::wstring& a, const std::wstring& b) {
            return lstrcmpW(a.c_str(), b.c_str()) < 0;
        });
        if (!ascending)
            std::reverse(ordered.begin(), ordered.end());
        EXPECT_EQ(ordered, names);
        EXPECT_EQ(1u, list.GetSelectedCount());
        const int selected = list.GetNextItem(-1, LVNI_SELECTED);
        ASSERT_GE(selected, 0);
        EXPECT_EQ(chosen, list.GetItemText(selected, 0));
    }
    // Typing a name's first letters finds its row.
    const int last = list.GetItemCount() - 1;
    const CString name = list.GetItemText(last, 0);
    LVFINDINFOW find = {};
    find.flags = LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP;
    // Dropping the last letter makes it a true prefix, which only a partial match can find. Other
    // names may share it, so the check below accepts any row that begins with it.
    const CString prefix = name.Left(name.GetLength() - 1);
    find.psz = prefix.GetString();
    // The search starts after the index given, so last - 1 makes the last row the first candidate.
    const int found = static_cast<int>(list.SendMessage(LVM_FINDITEMW, static_cast<WPARAM>(last - 1),
                                                         reinterpret_cast<LPARAM>(&find)));
    ASSERT_GE(found, 0);
    EXPECT_EQ(0, list.GetItemText(found, 0).Left(prefix.GetLength()).CompareNoCase(prefix));
    find.psz = L"no such vehicle";
    // -1 starts before the first row. The wrap flag is still set, so the search must also end when
    // nothing matches.
    EXPECT_EQ(-1, static_cast<int>(list.SendMessage(LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                                    reinterpret_cast<LPARAM>(&find))));
    dlg.DestroyWindow();
}

// The tabs in the English client's texts: each button shows its whole caption, in the font the button
// paints with, and the dialog opens centred on its owner.
TEST(DevExtInfoLook, TabsHoldTheirCaptionsAndTheDialogOpensCentred)
{
    // The quotes in 10026 keep its leading blank and are not part of the text: joined to "Long
    // offline" it has to read "Long offline statistics", as checked below.
    TestLanguage english{{10002, 16109, 20013},
                         {{10026, "\" statistics\""}, {10084, "Fee"}, {39068, "Storage media"}, {30967, "Long offline"}}};
    // Declared before the dialog so that the owner window is destroyed after it.
    COwnerWindow owner;
    CDlgDevExtInfo dlg;
    // No platform or store is set up here; the captions and the position do not depend on any
    // device.
    dlg.SetDevices({});
    ASSERT_TRUE(dlg.Create(CDlgDevExtInfo::IDD, CWnd::FromHandle(owner.Handle())));
    owner.ExpectCentres(dlg.m_hWnd);
    // A memory DC is enough for measuring text, as nothing is drawn. The old font goes back in
    // before the DC is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, CUiFonts::GetNormalFont());
    for (int tab = 0; tab < 3; ++tab) {
        const CString caption = dlg.GetTabButton(tab).GetCaption();
        SIZE text = {};
        GetTextExtentPoint32W(dc, caption.GetString(), caption.GetLength(), &text);
        RECT rc;
        dlg.GetTabButton(tab).GetClientRect(&rc);
        // A client rectangle starts at 0, so its right edge is the button's width.
        EXPECT_GE(rc.right, text.cx + 6) << std::string(caption.GetString(), caption.GetString() + caption.GetLength());
    }
    EXPECT_EQ(dlg.GetTabButton(2).GetCaption(), CString(L"Long offline statistics"));
    SelectObject(dc, old);
    DeleteDC(dc);
    dlg.DestroyWindow();
}
