// The event panel in a real window under Xvfb: the 120-row clears, events from other threads, the
// alarm tab's colour read from the tab's pixels, shielded presence alarms, the notice message, the
// export of the shown list read back from the sheet, the context menus, the tabs by display flag D,
// feature bit 0 and the height dragged at the top edge.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "map/alarmshieldset.h"
#include "map/dlgmapview.h"
#include "alarms/dlgrunvehicles.h"
#include "map/mapvehicleops.h"
#include "devices/statusrecordpool.h"
#include "devtesthelpers.h"
#include "dropblock.h"
#include "alarms/dlgeventlist.h"
#include "alarms/eventpanelres.h"
#include "events/eventrecordpool.h"
#include "core/excelexport.h"
#include "excelreadback.h"
#include "map/addressresolver.h"
#include "fakegeoboard.h"
#include "langfile.h"
#include "pump.h"
#include "tempfolder.h"
#include "windowtext.h"

using namespace DevTest;

namespace {

// The answers come from plain fields read at the moment of the call, so a test can flip a flag
// before Open, or later and then call UpdatePanelMode. Feature bits other than 0 and display flags
// other than 5 (flagD) and 0 (flagA) answer false.
class PanelHost : public CDevTreeHost {
public:
    bool HasFeature(int bit) const override { return bit == 0 && feature0; }
    bool GetDisplayFlag(int index) const override { return (index == 5 && flagD) || (index == 0 && flagA); }
    bool feature0 = false;
    bool flagD = false;
    bool flagA = false;
};

// Records the menus it is asked to show and writes exports to a file of the test's own.
class TestPanel : public CDlgEventList {
public:
    // One entry per TrackMenu call, each a list of command id and text. An empty inner list means
    // a menu was shown without items; no menu at all leaves the outer list as it was. The menu
    // tests tell these two cases apart.
    std::vector<std::vector<std::pair<UINT, std::wstring>>> menus;
    // The list passed to the latest ExportList, kept as a bare pointer for comparing by address;
    // it stays the panel's own.
    CListCtrl* exported = nullptr;
    std::wstring exportPath;

protected:
    // Copies the items and returns at once. A real popup would run its own message loop until
    // someone dismissed it, and the test would stand still there.
    void TrackMenu(HMENU menu, POINT) override
    {
        std::vector<std::pair<UINT, std::wstring>> items;
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            // Room for 127 characters and the terminator; a longer item text would be cut, so
            // texts compared in full must stay below that.
            wchar_t text[128] = {};
            ::GetMenuStringW(menu, i, text, 128, MF_BYPOSITION);
            items.emplace_back(::GetMenuItemID(menu, i), text);
        }
        // The texts are copies, so they can still be read after the caller has destroyed the menu.
        menus.push_back(items);
    }
    void ExportList(CListCtrl* list, const CString& sheetName) override
    {
        exported = list;
        // The header control knows the number of columns; a list view has no message of its own
        // that returns it.
        HWND header = reinterpret_cast<HWND>(::SendMessageW(list->GetSafeHwnd(), LVM_GETHEADER, 0, 0));
        int columns = static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
        // The last two columns are left out of the sheet. For the alarm list these are columns 6
        // and 7, which the tabs test finds at width 0, so the sheet ends with column 5.
        WriteExcelFile(exportPath.c_str(), sheetName, ReadListForExcel(list, columns - 2));
    }
};

// The map's vehicle operations as texts: "create 1", "place 1", "update 1 h52 s4", "delete 1".
class RecordingMap : public CMapVehicleOps {
public:
    // Hands the new record back through the reference; the caller keeps it until DeleteMapVehicle.
    // Every creation adds one to live and every deletion takes one off.
    void CreateMapVehicle(MapVehicleRecord*& record, CDevBase* device, int menuFlag) override
    {
        record = new MapVehicleRecord{device->GetId(), nullptr, menuFlag};
        // The record is its own key, which makes the key non-null and different for each record
        // alive.
        record->pKey = record;
        calls.push_back("create " + std::to_string(device->GetId()));
        ++live;
    }
    void PlaceVehicle(MapVehicleRecord* record) override
    {
        calls.push_back("place " + std::to_string(record->nDeviceId));
    }
    // Keeps the id, heading and state and drops the texts, so an expected call such as "update 1
    // h52 s2" does not depend on names, times or addresses.
    void UpdateVehicle(MapVehicleRecord* record, const CString&, const CString&, const CString&, const CString&,
                       int heading, const CString&, int state) override
    {
        calls.push_back("update " + std::to_string(record->nDeviceId) + " h" + std::to_string(heading) + " s" +
                        std::to_string(state));
    }
    void SelectVehicle(void*) override { calls.push_back("select"); }
    void DeleteMapVehicle(MapVehicleRecord* record) override
    {
        // The id is read before the record is deleted on the next line; the other way round it
        // would read freed memory.
        calls.push_back("delete " + std::to_string(record->nDeviceId));
        delete record;
        --live;
    }
    // Makes no marker: the record is set to null, the result is 0, and neither calls nor live
    // changes, so markers never disturb the expected vehicle calls.
    int InsertMarkerVehicle(MapVehicleRecord*& record, const CString&, int, BOOL) override
    {
        record = nullptr;
        return 0;
    }
    int UpdateAlarmMarker(void*, const CString&, const CString&, const CString&, const CString&) override { return 0; }

    std::vector<std::string> calls;
    // Map vehicles made and not yet deleted. Zero after the panel has gone shows that none was
    // left behind.
    int live = 0;
    // The installed source is a plain function without an object to refer to, so it finds the
    // fixture's map through this static pointer. It is set in SetUp and cleared in TearDown, and
    // must not outlive the fixture it points into.
    static RecordingMap* current;
    static CMapVehicleOps* Source() { return current; }
};
RecordingMap* RecordingMap::current = nullptr;

// Keeps one byte per character, which is enough for the ASCII texts compared here; anything beyond
// that range would come out changed.
std::string Narrow(const CString& text)
{
    std::string out;
    for (const wchar_t* p = text.GetString(); *p; ++p)
        out.push_back(static_cast<char>(*p));
    return out;
}

// An alarm at 2026-03-04 05:06 with the given second: MakeAlarm("M2", 3, 7) is listed as
// "2026-03-04 05:06:07". Callers keep the second below 60.
GPSAlarmInfo MakeAlarm(const char* number, int type, int second = 0)
{
    GPSAlarmInfo alarm = {};
    // The structure was zeroed above and the copy stops one byte short of the field, so the number
    // stays terminated even if it were as long as the field.
    strncpy(alarm.szDevIDNO, number, sizeof(alarm.szDevIDNO) - 1);
    alarm.wAlarmType = static_cast<uint16_t>(type);
    alarm.nAlarmTime = Packed(2026, 3, 4, 5, 6, second);
    alarm.gps.nStatus = 1;
    alarm.gps.nLongitude = 113500000;
    alarm.gps.nLatitude = 22500000;
    return alarm;
}

// Status word 1 of a vehicle with nothing to report (a fix, no disks, a signal level); and parked.
const uint32_t kCalm = 1u | (1u << 7) | (1u << 10) | (1u << 31);
// Bits 1 and 13 on top of the calm word: 0x80000481 becomes 0x80002483. The bits alone do not make
// a row parked; the parked seconds sent with them must also pass 180, as the running status test
// shows.
const uint32_t kParked = kCalm | (1u << 1) | (1u << 13);

// Red text pixels inside a rectangle of a window (a tab's, or all of it), from the window's own
// painting into a memory bitmap.
int RedPixelsOf(HWND window, RECT item)
{
    RECT client;
    ::GetClientRect(window, &client);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = client.right;
    // A negative height makes the bitmap top-down, so window row y starts at pixel y * width. With
    // a positive height the rows would be stored bottom first and the tab's rectangle would be
    // read from the wrong place. At 32 bits per pixel the rows need no padding.
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    HBITMAP bitmap = ::CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The bitmap selected before is kept, because ours must be taken out of the device context
    // again before it can be deleted.
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
    ::GdiFlush();
    int red = 0;
    // The flush above finishes GDI's queued drawing before the memory is read directly. A pixel
    // holds blue in its low byte and red in the third; the mask drops the unused top byte. Only
    // pure red matches, so the blended pixels of smoothed letter edges are not counted.
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    // The rectangle is cut to the client area, since a tab's rectangle may reach outside it and
    // the bitmap has no pixels there.
    for (int y = std::max<LONG>(item.top, 0); y < std::min<LONG>(item.bottom, client.bottom); ++y)
        for (int x = std::max<LONG>(item.left, 0); x < std::min<LONG>(item.right, client.right); ++x)
            if ((pixels[y * client.right + x] & 0xFFFFFF) == 0xFF0000)
                ++red;
    ::SelectObject(mem, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(mem);
    return red;
}

// Returns -1 if there is no such tab. That fails a check for 0 as well as one for more than 0, so
// a wrong index cannot pass for an uncoloured tab.
int RedPixelsOfTab(HWND tab, int index)
{
    RECT item;
    if (!::SendMessageW(tab, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)))
        return -1;
    return RedPixelsOf(tab, item);
}

int RedPixelsOfWindow(HWND window)
{
    RECT client;
    ::GetClientRect(window, &client);
    return RedPixelsOf(window, client);
}

// SetUp prepares the host, the device store, the shield set and the map, but leaves the panel
// unmade. Each test calls Open itself, so it can first set host flags, add devices or load other
// texts that the panel reads while it is created.
class EventPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host, the store, the shield set and the map source are shared by the whole process,
        // so each is set to a known state here and reset in TearDown; otherwise one test's devices
        // or shields would show up in the next.
        CDevTreeHost::Install(&m_host);
        CDevStore::GetInstance().DeleteAll();
        MergeRecords(CDevStore::GetInstance(), {MakeRecord(1, "M1", "Bus", 1, 4), MakeRecord(2, "M2", "Van", 1, 4)});
        CAlarmShieldSet::GetInstance().Assign(nullptr, 0);
        // The parent is a visible popup because a child window counts as visible only while its
        // parents are, and several tests ask IsWindowVisible.
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"page", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 900, 420,
                                      nullptr, nullptr));
        m_panel.exportPath = m_temp.File(L"export.xls");
        // Set before the source is installed, so a call through Source finds the map at once.
        RecordingMap::current = &m_map;
        CMapVehicleOps::InstallMainSource(&RecordingMap::Source);
    }
    void TearDown() override
    {
        // The panel goes first, while the map source and the devices are still there, since its
        // end deletes the map vehicles of its rows. Some tests destroy the panel themselves; the
        // handle is then null and this step is skipped.
        if (m_panel.GetSafeHwnd())
            m_panel.DestroyWindow();
        m_parent.DestroyWindow();
        CAlarmShieldSet::GetInstance().Assign(nullptr, 0);
        CMapVehicleOps::InstallMainSource(nullptr);
        RecordingMap::current = nullptr;
        CDevTreeHost::Install(nullptr);
        CDevStore::GetInstance().DeleteAll();
    }
    void Open()
    {
        ASSERT_TRUE(m_panel.Create(CDlgEventList::IDD, &m_parent));
        // The height of 300 set here is the starting point of the numbers in the drag test.
        m_panel.SetWindowPos(nullptr, 0, 100, 880, 300, SWP_NOZORDER | SWP_SHOWWINDOW);
        // Handles what creating and sizing the window posted, so tests start from a settled panel.
        Pump();
    }
    // Adds the row by a direct call, without a posted message, so it is there when this returns.
    // The record comes from the event pool and belongs to the panel from here on.
    void AddEvent(const wchar_t* text, bool highlight = false)
    {
        m_panel.AddSystemEvent(MakeSystemEvent(103, text, highlight));
    }
    CStatusListCtrl& Events() { return m_panel.GetList(CDlgEventList::kListEvent); }
    CStatusListCtrl& Alarms() { return m_panel.GetList(CDlgEventList::kListAlarm); }
    // A click on a tab, as the user makes it.
    void ClickTab(int index)
    {
        RECT item;
        HWND tab = m_panel.GetTabBar();
        ASSERT_TRUE(::SendMessageW(tab, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)));
        // The middle of the tab, in the tab bar's client coordinates, which are what the mouse
        // messages carry.
        LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        ::SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(tab, WM_LBUTTONUP, 0, at);
        Pump();
    }
    // Sends the panel the notification a list sends on a right click, with no mouse involved. The
    // item is -1, so the menu can depend on the list's rows and selection but not on a clicked
    // row.
    void RightClick(CStatusListCtrl& list)
    {
        NMITEMACTIVATE note = {};
        note.hdr.hwndFrom = list.GetSafeHwnd();
        note.hdr.idFrom = list.GetDlgCtrlID();
        note.hdr.code = NM_RCLICK;
        note.iItem = -1;
        m_panel.SendMessage(WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note));
    }

    // The list can be reached and filled even when flag D is off and it has no tab; several tests
    // below use it that way.
    CStatusListCtrl& Monitored() { return m_panel.GetList(CDlgEventList::kListMonitor); }
    CDevBase* Device(int id) { return CDevStore::GetInstance().FindById(id); }
    // A running-status record as the channel posts it: pooled, the panel gives it back.
    void PostStatus(const char* number, uint32_t status, int32_t parked, uint32_t heading = 0,
                    int32_t longitude = 113500000)
    {
        // The pool may have nothing to give, hence the check. Once posted, the record is the
        // panel's to return, so a test can wait for the pool's free count to come back to know
        // that its records were handled.
        GPSVehiStatus* record = CStatusRecordPool::GetInstance().Take();
        ASSERT_NE(nullptr, record);
        // A pooled record can still hold the values of its last use, so it is cleared before the
        // fields are set.
        memset(record, 0, sizeof(*record));
        strncpy(record->szDevIDNO, number, sizeof(record->szDevIDNO) - 1);
        record->gps.nValue0 = Packed(2026, 5, 6, 7, 8, 9);
        record->gps.nStatus = status;
        record->gps.nHeading = heading;
        record->gps.nLongitude = longitude;
        record->gps.nLatitude = 22500000;
        // The parked seconds sit in bytes 4 to 7 of this field; memcpy writes them without relying
        // on the alignment of a byte array.
        memcpy(record->gps.cValues48 + 4, &parked, sizeof(parked));
        // Posted and not sent: nothing is handled until the test pumps, so several calls in a row
        // leave their records queued together.
        m_panel.PostMessage(CDlgEventList::kRunStatusMessage, reinterpret_cast<WPARAM>(record));
    }
    // Sets selection and focus together, as a click on the row would; the tracking and menu
    // commands act on the row chosen this way.
    void SelectRow(int row)
    {
        Monitored().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // The counters in their fixed order: rows, online, alarm, offline, parked. A parked vehicle is
    // also counted online, so two online vehicles of which one is parked give {2, 2, 0, 0, 1}.
    std::vector<int> Counters()
    {
        std::vector<int> out;
        for (int i = 0; i < CDlgEventList::kCounterCount; ++i)
            out.push_back(m_panel.GetMonitorView().GetVehicles().GetCounter(i));
        return out;
    }

    // Members are destroyed in reverse order, so the panel, declared last, goes before its parent,
    // the texts, the host and the map it works with.
    RecordingMap m_map;
    PanelHost m_host;
    // Each id listed here gets the text "t" and its number, so a test can expect "t20005" without
    // knowing any real wording.
    TestLanguage m_lang{10025, 19992, 19993, 19994, 19996, 19997, 19998, 19999, 20012, 20044, 20045, 20046,
                        20047, 20048, 16070, 16071, 16072, 20001, 20002, 20004, 20005, 20006, 20013, 20015,
                        20017, 20029, 20035, 20041, 20042, 20043, 27020, 35016, 35017, 39741, 39742, 39743};
    TempFolder m_temp;
    CWnd m_parent;
    TestPanel m_panel;
};

TEST_F(EventPanelTest, TheHundredAndTwentyFirstEventAndAlarmStandAlone)
{
    Open();
    CEventRecordPool& pool = CEventRecordPool::GetInstance();
    // Taken after Open, so whatever creating the panel did to the pool is already in the number.
    const uint32_t freeBefore = pool.GetFreeCount();
    // Even numbers are highlighted, so the newest row, 120, warns and the one below it, 119, does
    // not.
    for (int i = 1; i <= 120; ++i)
        AddEvent(std::to_wstring(i).c_str(), i % 2 == 0);
    ASSERT_EQ(120, Events().GetItemCount());
    EXPECT_EQ("120", Narrow(Events().GetItemText(0, 1))) << "the newest on top";
    EXPECT_EQ(CStatusListCtrl::StateWarning, Events().GetItemState(0)) << "highlighted";
    EXPECT_NE(CStatusListCtrl::StateWarning, Events().GetItemState(1));
    // A listed event holds on to its pool record as long as its row stands.
    EXPECT_EQ(freeBefore - 120, pool.GetFreeCount());
    AddEvent(L"121");
    // The list takes 120 rows; the next event empties it first and then stands alone.
    ASSERT_EQ(1, Events().GetItemCount());
    EXPECT_EQ("121", Narrow(Events().GetItemText(0, 1)));
    EXPECT_EQ(freeBefore - 1, pool.GetFreeCount()) << "the cleared rows gave their records back";
    ASSERT_NE(nullptr, m_panel.GetEventRecord(0));
    EXPECT_EQ(L"121", m_panel.GetEventRecord(0)->strText);

    // The remainder keeps the seconds between 0 and 59 over 120 alarms.
    for (int i = 0; i < 120; ++i)
        m_panel.AddAlarm(MakeAlarm("M1", 2, i % 60));
    ASSERT_EQ(120, Alarms().GetItemCount());
    m_panel.AddAlarm(MakeAlarm("M2", 3, 7));
    ASSERT_EQ(1, Alarms().GetItemCount());
    EXPECT_EQ("Van", Narrow(Alarms().GetItemText(0, 0)));
    EXPECT_EQ("2026-03-04 05:06:07", Narrow(Alarms().GetItemText(0, 1)));
    EXPECT_EQ(CStatusListCtrl::StateWarning, Alarms().GetItemState(0));
    ASSERT_NE(nullptr, m_panel.GetAlarmRecord(0));
    EXPECT_EQ(3, m_panel.GetAlarmRecord(0)->wAlarmType);
    // Column 6 carries the row id. One count runs through both lists and is not set back by a
    // clear: 121 events and 121 alarms make 242 for the last one.
    EXPECT_EQ("242", Narrow(Alarms().GetItemText(0, 6))) << "row ids are small numbers, not addresses";

    m_panel.SendMessage(WM_COMMAND, CDlgEventList::kCommandClearEvents, 0);
    EXPECT_EQ(0, Events().GetItemCount());
    EXPECT_EQ(freeBefore, pool.GetFreeCount());
}

TEST_F(EventPanelTest, AnEventPostedFromAnotherThreadAddsItsRow)
{
    Open();
    HWND panel = m_panel.GetSafeHwnd();
    // The thread gets the bare window handle and never touches the panel object, whose MFC window
    // maps belong to the thread that made it. The record is posted, not sent: a send would wait
    // for the main thread, which is itself waiting in join, and neither would go on.
    std::thread sender([panel] {
        EventRecord* record = MakeSystemEvent(101, L"lost", true);
        ::PostMessageW(panel, CDlgEventList::kEventRecordMessage, reinterpret_cast<WPARAM>(record), 0);
    });
    sender.join();
    // The row can appear only now, as the main thread has handled no messages since the record was
    // posted.
    ASSERT_TRUE(PumpUntil([&] { return Events().GetItemCount() == 1; }));
    EXPECT_EQ("lost", Narrow(Events().GetItemText(0, 1)));
    EXPECT_EQ(CStatusListCtrl::StateWarning, Events().GetItemState(0));
}

TEST_F(EventPanelTest, AnAlarmOnTheEventTabReddensTheAlarmTabUntilItIsSelected)
{
    Open();
    // The tab's position is asked for and not assumed, because it shifts by one when flag D adds
    // the monitored tab in front.
    const int alarmTab = m_panel.GetTabIndex(CDlgEventList::kListAlarm);
    m_panel.SelectList(CDlgEventList::kListEvent);
    HWND tab = m_panel.GetTabBar();
    EXPECT_EQ(0, RedPixelsOfTab(tab, alarmTab));

    // An online notice never colours it.
    m_panel.AddAlarm(MakeAlarm("M1", 17));
    EXPECT_FALSE(m_panel.IsAlarmTabMarked());
    EXPECT_EQ(0, RedPixelsOfTab(tab, alarmTab));

    m_panel.AddAlarm(MakeAlarm("M1", 2));
    EXPECT_TRUE(m_panel.IsAlarmTabMarked());
    EXPECT_GT(RedPixelsOfTab(tab, alarmTab), 0);
    // The red stays within the alarm tab, which shows that the count above is not taken from a
    // neighbour's pixels.
    EXPECT_EQ(0, RedPixelsOfTab(tab, m_panel.GetTabIndex(CDlgEventList::kListEvent)));

    // Chosen with mouse messages and not with SelectList, so the tab bar's own notification is
    // what clears the mark.
    ClickTab(alarmTab);
    EXPECT_EQ(CDlgEventList::kListAlarm, m_panel.GetShownList());
    EXPECT_TRUE(Alarms().IsWindowVisible());
    EXPECT_FALSE(Events().IsWindowVisible());
    EXPECT_FALSE(m_panel.IsAlarmTabMarked());
    EXPECT_EQ(0, RedPixelsOfTab(tab, alarmTab));

    // While the alarm tab is shown an alarm leaves it as it is.
    m_panel.AddAlarm(MakeAlarm("M1", 3));
    EXPECT_EQ(0, RedPixelsOfTab(tab, alarmTab));
}

namespace {
// The redraw switches a window receives, counted in front of its own procedure.
WNDPROC g_listProc = nullptr;
// The switches in the order received: FALSE turns drawing off, TRUE on. At file level because a
// window procedure is a plain function and cannot reach the test's locals.
std::vector<WPARAM> g_redraws;
// Records and then passes every message on unchanged, so the list goes on working as before while
// it is watched.
LRESULT CALLBACK CountRedraws(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETREDRAW)
        g_redraws.push_back(wParam);
    return CallWindowProcW(g_listProc, hwnd, message, wParam, lParam);
}
}  // namespace

// Each insert into a shown list (and each redraw switched back on) repaints on its own, so a burst
// of alarms is inserted with the alarm list's redraw off once, and on again when the thread is idle;
// the list is then shown as before, or hidden when another tab was chosen meanwhile.
TEST_F(EventPanelTest, ABurstOfAlarmsSwitchesTheListsRedrawOffOnceAndOnWhenIdle)
{
    Open();
    m_panel.SelectList(CDlgEventList::kListAlarm);
    Pump();
    HWND list = Alarms().GetSafeHwnd();
    ASSERT_TRUE(::IsWindowVisible(list));
    // Cleared just before the procedure is put in front, so switches from opening the panel do not
    // count.
    g_redraws.clear();
    g_listProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountRedraws)));
    // No message is pumped inside the loop, so the thread is never idle between two alarms and the
    // burst stays one burst.
    for (int i = 0; i < 30; ++i)
        m_panel.AddAlarm(MakeAlarm(i % 2 ? "M1" : "M2", 2 + i % 3, i));
    EXPECT_EQ(std::vector<WPARAM>{FALSE}, g_redraws) << "one switch for the whole burst";
    EXPECT_EQ(30, Alarms().GetItemCount());
    EXPECT_TRUE(PumpUntil([&] { return g_redraws.size() == 2; }));
    EXPECT_EQ((std::vector<WPARAM>{FALSE, TRUE}), g_redraws);
    EXPECT_TRUE(::IsWindowVisible(list));

    // The next burst; the event tab chosen before the thread is idle keeps the alarm list hidden.
    m_panel.AddAlarm(MakeAlarm("M1", 2));
    m_panel.SelectList(CDlgEventList::kListEvent);
    // Checked before pumping: the fourth entry came from SelectList itself and did not wait for
    // the idle moment.
    EXPECT_EQ((std::vector<WPARAM>{FALSE, TRUE, FALSE, TRUE}), g_redraws);
    Pump();
    // Turning redraw on gives a hidden window its visible style back, so the list has to be hidden
    // again after the switch, or it would show over the event list.
    EXPECT_FALSE(::IsWindowVisible(list));
    EXPECT_TRUE(Events().IsWindowVisible());
    // The list gets its own procedure back before TearDown destroys it, so later messages no
    // longer pass through the counter.
    SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_listProc));
    EXPECT_EQ(31, Alarms().GetItemCount());
}

TEST_F(EventPanelTest, ShieldedTypesAreDroppedButPresenceAlarmsListedWithoutWarning)
{
    Open();
    // Type 4 is an ordinary alarm, 17 and 67 are presence alarms. The same shield drops the first
    // entirely and takes only the warning from the other two.
    const int32_t shielded[] = {4, 17, 67};
    CAlarmShieldSet::GetInstance().Assign(shielded, 3);
    m_panel.SelectList(CDlgEventList::kListEvent);
    m_panel.AddAlarm(MakeAlarm("M1", 4));
    EXPECT_EQ(0, Alarms().GetItemCount());
    m_panel.AddAlarm(MakeAlarm("M1", 17));
    m_panel.AddAlarm(MakeAlarm("M1", 67));
    ASSERT_EQ(2, Alarms().GetItemCount());
    EXPECT_NE(CStatusListCtrl::StateWarning, Alarms().GetItemState(0));
    EXPECT_NE(CStatusListCtrl::StateWarning, Alarms().GetItemState(1));
    // Not shielded, a presence alarm warns like any other.
    CAlarmShieldSet::GetInstance().Assign(nullptr, 0);
    m_panel.AddAlarm(MakeAlarm("M1", 17));
    // The newest alarm is on top, so row 0 is the one added after the shields were emptied.
    EXPECT_EQ(CStatusListCtrl::StateWarning, Alarms().GetItemState(0));
}

TEST_F(EventPanelTest, NoticesNameDeviceKindAndResult)
{
    Open();
    // Result 0 reads t39742 and does not warn, 49 reads t39743 and 7 reads t39741, both with a
    // warning. Kinds 1 and 2 have names; kind 9 has none and leaves the brackets empty, as in
    // "Van()t39741".
    struct {
        int32_t result, device, kind;
        const char* text;
        bool warning;
    } cases[] = {
        {0, 1, 1, "Bus(t16070)t39742", false},
        {49, 1, 2, "Bus(t16071)t39743", true},
        {7, 2, 9, "Van()t39741", true},
    };
    for (const auto& c : cases) {
        // The message carries a block made by NewNoticeBlock, and the panel becomes its owner on
        // receiving it; the test must not free or use it afterwards.
        m_panel.PostMessage(CDlgEventList::kNoticeMessage,
                            reinterpret_cast<WPARAM>(CDlgEventList::NewNoticeBlock(c.result, c.device, c.kind)), 0);
        // Although the notice is already posted, nothing has been pumped yet, so this is still the
        // count without it.
        const int before = Events().GetItemCount();
        ASSERT_TRUE(PumpUntil([&] { return Events().GetItemCount() == before + 1; })) << c.text;
        EXPECT_EQ(c.text, Narrow(Events().GetItemText(0, 1)));
        EXPECT_EQ(c.warning, Events().GetItemState(0) == CStatusListCtrl::StateWarning) << c.text;
        ASSERT_NE(nullptr, m_panel.GetEventRecord(0));
        EXPECT_EQ(104, m_panel.GetEventRecord(0)->nKind);
    }
    // An unknown device adds nothing; its block is freed all the same.
    m_panel.SendMessage(CDlgEventList::kNoticeMessage,
                        reinterpret_cast<WPARAM>(CDlgEventList::NewNoticeBlock(0, 99, 1)), 0);
    EXPECT_EQ(3, Events().GetItemCount());
}

TEST_F(EventPanelTest, ExportWritesTheShownList)
{
    Open();
    ASSERT_EQ(-1, m_panel.GetTabIndex(CDlgEventList::kListMonitor)) << "flag D is off";
    m_panel.AddAlarm(MakeAlarm("M1", 2, 1));
    m_panel.AddAlarm(MakeAlarm("M2", 3, 2));
    AddEvent(L"an event");
    m_panel.SelectList(CDlgEventList::kListAlarm);
    // The same command message the export button sends when clicked; the second export below calls
    // the method directly instead.
    m_panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EVENT_EXPORT, BN_CLICKED), 0);
    ASSERT_EQ(&Alarms(), m_panel.exported);
    ReadBack book = ReadWorkbook(m_panel.exportPath);
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(L"t35017", book.sheet);
    EXPECT_EQ(L"t20006", (book.cells[{0, 0}]));
    EXPECT_EQ(L"t20013", (book.cells[{0, 5}]));
    EXPECT_EQ(0u, book.cells.count({0, 6})) << "the hidden columns stay out";
    // Row 0 of the sheet is the header. The rows follow the list, newest first, so the alarm of
    // M2, added second, stands in row 1.
    EXPECT_EQ(L"Van", (book.cells[{1, 0}]));
    EXPECT_EQ(L"Bus", (book.cells[{2, 0}]));

    m_panel.SelectList(CDlgEventList::kListEvent);
    m_panel.ExportShownList();
    EXPECT_EQ(&Events(), m_panel.exported);
    // The second export goes to the same path and replaces the first book, so this reads the event
    // list.
    book = ReadWorkbook(m_panel.exportPath);
    EXPECT_EQ(L"an event", (book.cells[{1, 1}]));
}

TEST_F(EventPanelTest, MenusOfferClearingOnlyWithRows)
{
    Open();
    RightClick(Events());
    EXPECT_TRUE(m_panel.menus.empty()) << "no menu on an empty event list";
    RightClick(Alarms());
    ASSERT_EQ(1u, m_panel.menus.size());
    EXPECT_TRUE(m_panel.menus[0].empty()) << "an empty menu on an empty alarm list";

    AddEvent(L"e");
    m_panel.AddAlarm(MakeAlarm("M1", 2));
    RightClick(Events());
    RightClick(Alarms());
    // Entry 0 is the empty alarm menu from before, 1 the event menu and 2 the alarm menu, in the
    // order of the clicks.
    ASSERT_EQ(3u, m_panel.menus.size());
    ASSERT_EQ(1u, m_panel.menus[1].size());
    EXPECT_EQ(CDlgEventList::kCommandClearEvents, m_panel.menus[1][0].first);
    EXPECT_EQ(L"t20005", m_panel.menus[1][0].second);
    ASSERT_EQ(1u, m_panel.menus[2].size());
    EXPECT_EQ(CDlgEventList::kCommandClearAlarms, m_panel.menus[2][0].first);
    EXPECT_EQ(L"t20029", m_panel.menus[2][0].second);

    m_panel.SendMessage(WM_COMMAND, CDlgEventList::kCommandClearAlarms, 0);
    EXPECT_EQ(0, Alarms().GetItemCount());
    // Clearing removes the records along with the rows, and asking for one that is gone gives null
    // and no error.
    EXPECT_EQ(nullptr, m_panel.GetAlarmRecord(0));
    EXPECT_EQ(1, Events().GetItemCount());
}

TEST_F(EventPanelTest, AnAddressFindsItsRowAndNoOtherAfterAClear)
{
    Open();
    m_panel.AddAlarm(MakeAlarm("M1", 2));
    m_panel.AddAlarm(MakeAlarm("M2", 3));
    // Row 1 is the older alarm, since the newer one was put on top of it.
    const GPSAlarmInfo* older = m_panel.GetAlarmRecord(1);
    ASSERT_NE(nullptr, older);
    m_panel.GetRecords().SetAlarmAddress(older, L"Harbour Road");
    EXPECT_EQ("Harbour Road", Narrow(Alarms().GetItemText(1, 3)));
    EXPECT_NE("Harbour Road", Narrow(Alarms().GetItemText(0, 3)));
    // The same contents as the first alarm but another object. The address finds its row by the
    // record's identity and not by its values, so a late answer for a record no longer listed
    // changes no row.
    GPSAlarmInfo stranger = MakeAlarm("M1", 2);
    m_panel.GetRecords().SetAlarmAddress(&stranger, L"Nowhere");
    EXPECT_NE("Nowhere", Narrow(Alarms().GetItemText(0, 3)));
    EXPECT_NE("Nowhere", Narrow(Alarms().GetItemText(1, 3)));
}

TEST_F(EventPanelTest, TabsFollowFlagDAndColumnsFeatureBitZero)
{
    m_host.flagD = true;
    Open();
    HWND tab = m_panel.GetTabBar();
    EXPECT_EQ(3, ::SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ(0, m_panel.GetTabIndex(CDlgEventList::kListMonitor));
    EXPECT_EQ(1, m_panel.GetTabIndex(CDlgEventList::kListAlarm));
    EXPECT_EQ(2, m_panel.GetTabIndex(CDlgEventList::kListEvent));
    m_panel.SelectList(CDlgEventList::kListEvent);

    // The panel is open while the flags change, and UpdatePanelMode brings the tabs in line.
    // Without the monitored tab the others move up, alarm from 1 to 0 and event from 2 to 1.
    m_host.flagD = false;
    m_host.flagA = true;
    m_panel.UpdatePanelMode();
    EXPECT_EQ(2, ::SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ(-1, m_panel.GetTabIndex(CDlgEventList::kListMonitor));
    EXPECT_EQ(0, m_panel.GetTabIndex(CDlgEventList::kListAlarm));
    EXPECT_EQ(1, m_panel.GetTabIndex(CDlgEventList::kListEvent));
    // The shown list is kept by its list id. Had the tab position been kept, position 2 would now
    // point past the last tab.
    EXPECT_EQ(CDlgEventList::kListEvent, m_panel.GetShownList()) << "the shown list stays";

    m_host.flagD = true;
    m_panel.UpdatePanelMode();
    EXPECT_EQ(0, m_panel.GetTabIndex(CDlgEventList::kListMonitor)) << "added first";
    EXPECT_EQ(CDlgEventList::kListEvent, m_panel.GetShownList());

    // The hidden columns and their headers.
    CStatusListCtrl& alarms = Alarms();
    EXPECT_EQ(0, alarms.GetColumnWidth(6));
    EXPECT_EQ(0, alarms.GetColumnWidth(7));
    EXPECT_EQ(160, alarms.GetColumnWidth(3));
    RECT exportRect, panelRect;
    m_panel.GetDlgItem(IDC_EVENT_EXPORT)->GetWindowRect(&exportRect);
    m_panel.GetWindowRect(&panelRect);
    // Both rectangles are in screen coordinates, so the difference is the button's distance from
    // the panel's right edge wherever the window stands.
    EXPECT_EQ(210, panelRect.right - exportRect.left);
    EXPECT_TRUE(m_panel.GetDlgItem(IDC_EVENT_EXPORT)->IsWindowVisible());
}

TEST_F(EventPanelTest, FeatureBitZeroHidesPositionStatusAndTheControlsAbove)
{
    // Set before Open, because the column widths and the controls above the tabs are checked
    // straight after creation, with no later update call.
    m_host.feature0 = true;
    Open();
    CStatusListCtrl& alarms = Alarms();
    EXPECT_EQ(0, alarms.GetColumnWidth(3));
    EXPECT_EQ(0, alarms.GetColumnWidth(5));
    EXPECT_EQ(80, alarms.GetColumnWidth(0));
    for (int id : {IDC_EVENT_EXPORT, IDC_EVENT_AUTOSORT, IDC_EVENT_RUN_ONLINE, IDC_EVENT_RUN_PARKED})
        EXPECT_FALSE(m_panel.GetDlgItem(id)->IsWindowVisible()) << id;
    RECT tabRect, panelRect;
    ::GetWindowRect(m_panel.GetTabBar(), &tabRect);
    m_panel.GetWindowRect(&panelRect);
    EXPECT_EQ(panelRect.top, tabRect.top) << "the tab bar fills the panel";
    m_panel.AddAlarm(MakeAlarm("M1", 2));
    // The row is still added with this feature on; its position text is left empty and not merely
    // hidden by the column's width.
    EXPECT_EQ("", Narrow(alarms.GetItemText(0, 3)));
}

TEST_F(EventPanelTest, TheTopEdgeDragsTheHeightBetweenLimits)
{
    Open();
    int changes = 0;
    m_panel.SetHeightChangedHandler([&] { ++changes; });
    // Nought means the user has not dragged yet; the height of 300 given in Open does not count as
    // one.
    EXPECT_EQ(0, m_panel.GetPanelHeight());
    // Dragging up by n adds n to the window's height, kept between 180 and 500. The handler here
    // only counts and the window stays 300 high, so each case starts from 300: -100 gives 400,
    // -1000 would give 1300 and stops at 500, 150 would give 150 and stops at 180, 0 gives 300.
    struct {
        int moveTo;
        int height;
    } cases[] = {{-100, 400}, {-1000, 500}, {150, 180}, {0, 300}};
    for (const auto& c : cases) {
        m_panel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 2));
        // A point above the panel has a negative y. Going through short and WORD packs it into the
        // upper half of the parameter: -98 becomes 0xFF9E, which the receiver reads back as -98.
        m_panel.SendMessage(WM_MOUSEMOVE, MK_LBUTTON,
                            MAKELPARAM(20, static_cast<WORD>(static_cast<short>(c.moveTo + 2))));
        m_panel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, c.moveTo + 2));
        EXPECT_EQ(c.height, m_panel.GetPanelHeight()) << c.moveTo;
    }
    // One call of the handler for each of the four drags, however far the mouse moved.
    EXPECT_EQ(4, changes);
    // Below the band a press is no drag.
    m_panel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 12));
    m_panel.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 200));
    m_panel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 200));
    EXPECT_EQ(300, m_panel.GetPanelHeight());
}

TEST_F(EventPanelTest, RunningStatusFillsTheRowItsStateAndCountersAndGoesBackToThePool)
{
    m_host.flagD = true;
    Open();
    // Starts on another list, so the switch to the monitored tab below is really caused by adding
    // a vehicle.
    m_panel.SelectList(CDlgEventList::kListEvent);
    m_panel.AddMonitoredVehicle(Device(1), 0);
    EXPECT_EQ(CDlgEventList::kListMonitor, m_panel.GetShownList()) << "flag D shows the monitored tab";
    m_panel.AddMonitoredVehicle(Device(2), 0);
    // Adding a listed vehicle again, even with the argument that puts new rows on top, neither
    // adds nor moves a row nor makes a second map vehicle.
    m_panel.AddMonitoredVehicle(Device(1), 1);
    ASSERT_EQ(2, Monitored().GetItemCount()) << "a vehicle has one row";
    EXPECT_EQ("Bus", Narrow(Monitored().GetItemText(0, 0)));
    EXPECT_EQ("Van", Narrow(Monitored().GetItemText(1, 0)));
    EXPECT_EQ((std::vector<std::string>{"create 1", "create 2"}), m_map.calls);
    EXPECT_EQ((std::vector<int>{2, 0, 0, 0, 0}), Counters());

    CStatusRecordPool& pool = CStatusRecordPool::GetInstance();
    // One record is taken and given back first, so any records the pool makes on its first use are
    // already in the count below. The waits compare with that number and would never end if the
    // pool grew after it was taken.
    pool.GiveBack(pool.Take());
    const int freeBefore = pool.GetFreeCount();
    ASSERT_EQ(pool.GetTotalCount(), freeBefore);
    const int repaintsBefore = m_panel.GetMonitorView().GetCounterRepaints();
    // Parked 181 s (status bits 1 and 13): state 4, online and parked. The heading is the low nine
    // bits of its own word.
    PostStatus("M1", kParked, 181, 0x1234);
    PostStatus("M2", kCalm, 0);
    // No row belongs to X9. Its record changes nothing in the list but must still go back to the
    // pool.
    PostStatus("X9", kCalm, 0);
    ASSERT_TRUE(PumpUntil([&] { return pool.GetFreeCount() == freeBefore; })) << "every record goes back";
    EXPECT_EQ("2026-05-06 07:08:09", Narrow(Monitored().GetItemText(0, 1)));
    EXPECT_FALSE(Monitored().GetItemText(0, 2).IsEmpty());
    EXPECT_EQ(CStatusListCtrl::StateConfirmedWarning, Monitored().GetItemState(0));
    EXPECT_EQ(CStatusListCtrl::StateOnline, Monitored().GetItemState(1));
    EXPECT_EQ((std::vector<int>{2, 2, 0, 0, 1}), Counters());
    // Entries 0 and 1 are the two creations. The heading 0x1234 cut to nine bits is 0x34, which is
    // 52.
    EXPECT_EQ("update 1 h52 s2", m_map.calls[2]);
    const int repaints = m_panel.GetMonitorView().GetCounterRepaints();
    EXPECT_EQ(2, repaints - repaintsBefore) << "the queued records are one batch: online once, parked once";

    // The same records again change no counter and repaint none.
    PostStatus("M1", kParked, 181);
    PostStatus("M2", kCalm, 0);
    ASSERT_TRUE(PumpUntil([&] { return pool.GetFreeCount() == freeBefore; }));
    // Counters are painted when their number changes and not whenever a record arrives, so a fleet
    // reporting the same state costs no painting.
    EXPECT_EQ(repaints, m_panel.GetMonitorView().GetCounterRepaints());

    // Parked 180 s is not yet parked; an offline device's row is offline.
    Device(2)->SetOnline(0);
    // 180 is the limit itself and does not count as parked, although the bits are set; 181 above
    // did.
    PostStatus("M1", kParked, 180);
    PostStatus("M2", kCalm, 0);
    ASSERT_TRUE(PumpUntil([&] { return pool.GetFreeCount() == freeBefore; }));
    EXPECT_EQ(CStatusListCtrl::StateOnline, Monitored().GetItemState(0));
    EXPECT_EQ(CStatusListCtrl::StateOffline, Monitored().GetItemState(1));
    // Van moved from online to offline and Bus is no longer parked, so {2, 2, 0, 0, 1} became {2,
    // 1, 0, 1, 0}.
    EXPECT_EQ((std::vector<int>{2, 1, 0, 1, 0}), Counters());

    // The counter buttons show their counters: the alarm counter in red, the offline one in black.
    EXPECT_GT(RedPixelsOfWindow(m_panel.GetDlgItem(IDC_EVENT_RUN_ALARM)->GetSafeHwnd()), 0);
    EXPECT_EQ(0, RedPixelsOfWindow(m_panel.GetDlgItem(IDC_EVENT_RUN_OFFLINE)->GetSafeHwnd()));

    // The offline window lists the offline row; the parked one none.
    CDlgRunVehicles* window = static_cast<CDlgRunVehicles*>(m_panel.GetMonitorView().OpenRunningVehicles(CStatusListCtrl::StateOffline));
    ASSERT_NE(nullptr, window);
    ASSERT_EQ(1, window->GetList().GetItemCount());
    EXPECT_EQ("Van", Narrow(window->GetList().GetItemText(0, 0)));
    EXPECT_EQ("2026-05-06 07:08:09", Narrow(window->GetList().GetItemText(0, 1)));
    window = static_cast<CDlgRunVehicles*>(m_panel.GetMonitorView().OpenRunningVehicles(CStatusListCtrl::StateConfirmedWarning));
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(0, window->GetList().GetItemCount());
    const std::wstring title = ::WindowText(window->GetSafeHwnd());
    // The title is the state's text, a colon and the number of rows, written even when there are
    // none.
    EXPECT_EQ(L"t19996:0", std::wstring(title));
}

TEST_F(EventPanelTest, TheOfflineWindowWithNoRowsReadsItsStateAndNought)
{
    Open();
    m_panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EVENT_RUN_OFFLINE, BN_CLICKED), 0);
    HWND window = nullptr;
    // The button's command returns no window, so it is looked for among this thread's top-level
    // windows, known by the list control it holds. Hidden ones are passed over, as a window from
    // an earlier use may still exist.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hWnd, LPARAM found) {
        if (::GetDlgItem(hWnd, IDC_RUNVEHICLES_LIST) && IsWindowVisible(hWnd))
            *reinterpret_cast<HWND*>(found) = hWnd;
        // TRUE continues the search, so with several matches the last one found is kept.
        return TRUE;
        },
        reinterpret_cast<LPARAM>(&window));
    ASSERT_NE(nullptr, window);
    const std::wstring title = ::WindowText(window);
    EXPECT_EQ(L"t19998:0", std::wstring(title));
    EXPECT_EQ(0, ::SendMessageW(::GetDlgItem(window, IDC_RUNVEHICLES_LIST), LVM_GETITEMCOUNT, 0, 0));
}

TEST_F(EventPanelTest, RunRowBlocksCutEveryTextToItsField)
{
    CString columns[7];
    // 300 letters overfill every field, and a different letter for each column would show a text
    // running into its neighbour. Column 3 is then made short, to see that a fitting text is kept
    // whole.
    for (int i = 0; i < 7; ++i)
        columns[i] = CString(std::string(300, static_cast<char>('a' + i)).c_str());
    columns[3] = L"short";
    char block[CDlgRunVehicles::kRowBytes];
    CDlgRunVehicles::MakeRow(columns, block);
    for (int i = 0; i < 7; ++i) {
        const char* field = block + CDlgRunVehicles::kFieldOffsets[i];
        // The search for the terminator is bounded by the width. A field without one gives exactly
        // the width and fails the first check, and nothing beyond the field is read.
        const size_t width = CDlgRunVehicles::kFieldWidths[i];
        EXPECT_LT(strnlen(field, width), width) << "terminated within field " << i;
        if (i != 3)
            EXPECT_EQ(width - 1, strnlen(field, width)) << i;
    }
    // The offset is written out here and not taken from kFieldOffsets, so a change of the block's
    // layout is noticed; the total of 656 bytes is fixed in the same way.
    EXPECT_STREQ("short", block + 96);
    EXPECT_EQ(656u, sizeof(block));
}

TEST_F(EventPanelTest, DropBlocksAreCheckedBeforeUse)
{
    // A channel block starts with the device id, so {7, 2} gives kind 3 and id 7, and its first
    // four bytes are enough. A node block holds the kind and then the id and needs eight bytes:
    // {2, 5} gives kind 2 and id 5, while the kinds 4 and 0 are refused.
    const int32_t channel[] = {7, 2};
    const int32_t group[] = {2, 5};
    const int32_t unknown[] = {4, 5};
    const int32_t none[] = {0, 5};
    struct {
        bool node;
        const void* data;
        size_t size;
        bool ok;
        int kind, id;
    } cases[] = {
        {false, channel, 8, true, 3, 7}, {false, channel, 4, true, 3, 7}, {false, channel, 3, false, 0, 0},
        {true, group, 8, true, 2, 5},    {true, group, 7, false, 0, 0},   {true, unknown, 8, false, 0, 0},
        {true, none, 8, false, 0, 0},    {true, nullptr, 8, false, 0, 0},
    };
    for (const auto& c : cases) {
        int kind = 0, id = 0;
        EXPECT_EQ(c.ok, CMonitorListView::ReadDropBlock(c.node, c.data, c.size, kind, id)) << c.node << " " << c.size;
        // Kind and id are compared only after an accepted block; what a refused one leaves in them
        // is not part of the agreement.
        if (c.ok) {
            EXPECT_EQ(c.kind, kind);
            EXPECT_EQ(c.id, id);
        }
    }
}

TEST_F(EventPanelTest, ADroppedGroupAddsItsDevicesAtTheEndInStoreOrder)
{
    m_host.flagD = true;
    // The two group members are merged as 6 and then 4 but expected as Four and then Six, so the
    // rows follow the store and not the order in which the records came.
    MergeRecords(CDevStore::GetInstance(),
                 {MakeRecord(1, "M1", "Bus", 1, 4), MakeRecord(2, "M2", "Van", 1, 4),
                  MakeRecord(6, "G6", "Six", 1, 1, 1, 9), MakeRecord(4, "G4", "Four", 1, 1, 1, 9)},
                 {MakeGroup(9, "Depot", 0)});
    Open();
    m_panel.AddMonitoredVehicle(Device(2), 0);
    // True only if the panel accepted the block while it hovered and also took the drop, so a
    // refusal at either step counts as refused.
    auto drop = [&](UINT format, const int32_t* values, size_t bytes) {
        const DropAnswers answers = DropBlock(m_panel, format, values, bytes);
        return answers.over != DROPEFFECT_NONE && answers.dropped != 0;
    };
    const CDevTreeHost& host = CDevTreeHost::Get();
    // Kind 2 and the id of the group Depot, the same layout that the block test above reads.
    const int32_t group[] = {2, 9};
    EXPECT_TRUE(drop(host.GetDevNodeDragFormat(), group, sizeof(group)));
    ASSERT_EQ(3, Monitored().GetItemCount());
    EXPECT_EQ("Van", Narrow(Monitored().GetItemText(0, 0)));
    EXPECT_EQ("Four", Narrow(Monitored().GetItemText(1, 0)));
    EXPECT_EQ("Six", Narrow(Monitored().GetItemText(2, 0)));
    // A device's channel goes on top; an unknown kind and a short block add nothing.
    const int32_t channel[] = {1, 0};
    EXPECT_TRUE(drop(host.GetDevChnDragFormat(), channel, sizeof(channel)));
    EXPECT_EQ("Bus", Narrow(Monitored().GetItemText(0, 0)));
    const int32_t strange[] = {9, 1};
    EXPECT_FALSE(drop(host.GetDevNodeDragFormat(), strange, sizeof(strange)));
    EXPECT_FALSE(drop(host.GetDevNodeDragFormat(), strange, 6));
    // Van, the two of the group and Bus; the refused blocks left the number alone.
    EXPECT_EQ(4, Monitored().GetItemCount());
}

TEST_F(EventPanelTest, TrackingFollowsTheMenuAndTheBoxes)
{
    m_host.flagD = true;
    Open();
    m_panel.AddMonitoredVehicle(Device(1), 0);
    ASSERT_EQ(1, m_map.live);
    EXPECT_FALSE(Monitored().GetCheck(0)) << "made with its map vehicle, the box left as it is";
    SelectRow(0);
    // Stopping deletes the map vehicle and keeps the row, which is why the box can be read
    // afterwards.
    m_panel.SendMessage(WM_COMMAND, CDlgEventList::kCommandStopTracking, 0);
    EXPECT_EQ(0, m_map.live);
    EXPECT_FALSE(Monitored().GetCheck(0));
    m_panel.SendMessage(WM_COMMAND, CDlgEventList::kCommandTrackVehicle, 0);
    EXPECT_EQ(1, m_map.live);
    EXPECT_TRUE(Monitored().GetCheck(0));
    // The user's uncheck deletes the map vehicle; a check makes it again, placed once it has a status.
    m_map.calls.clear();
    // Setting the box from code raises the same item change notification as a click on it, so this
    // takes the user's path.
    Monitored().SetCheck(0, FALSE);
    EXPECT_EQ(0, m_map.live);
    Monitored().SetCheck(0, TRUE);
    EXPECT_EQ(1, m_map.live);
    // No placing yet: without a status record there is no position to put the vehicle at.
    EXPECT_EQ((std::vector<std::string>{"delete 1", "create 1"}), m_map.calls);
    PostStatus("M1", kCalm, 0);
    // Waits for the time text, the sign that the record has reached the row; the check below
    // depends on it.
    ASSERT_TRUE(PumpUntil([&] { return !Monitored().GetItemText(0, 1).IsEmpty(); }));
    Monitored().SetCheck(0, FALSE);
    // Emptied after the uncheck, so its deletion is not among the three calls expected from
    // checking the box again.
    m_map.calls.clear();
    Monitored().SetCheck(0, TRUE);
    ASSERT_EQ(3u, m_map.calls.size());
    EXPECT_EQ("place 1", m_map.calls[2]);
    // A click centres; 32785 removes the row with its map vehicle.
    m_map.calls.clear();
    m_panel.SendMessage(WM_COMMAND, CDlgEventList::kCommandCentreVehicle, 0);
    EXPECT_EQ((std::vector<std::string>{"place 1"}), m_map.calls);
    m_panel.SendMessage(WM_COMMAND, CDlgEventList::kCommandRemoveVehicle, 0);
    EXPECT_EQ(0, Monitored().GetItemCount());
    EXPECT_EQ(0, m_map.live);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0}), Counters());

    // The panel's end removes every row and its map vehicle.
    m_panel.AddAllVehicles();
    // The two devices that SetUp put into the store.
    EXPECT_EQ(2, Monitored().GetItemCount());
    EXPECT_EQ(2, m_map.live);
    m_panel.DestroyWindow();
    EXPECT_EQ(0, m_map.live);
}

TEST_F(EventPanelTest, AddressesAreAskedOncePerPositionAndLandInTheRow)
{
    FakeGeoboardScope geoboard;
    // Lookups that earlier cases asked with no map attached wait for one: a throwaway map takes them.
    void* earlier = reinterpret_cast<void*>(2);
    CAddressResolver::GetInstance().Attach(earlier);
    CAddressResolver::GetInstance().Detach(earlier);
    // Cleared after the throwaway map took its lookups, so request 0 and key 0 are the first ones
    // this test causes.
    FakeGeoboard::Calls().clear();
    FakeGeoboard::g_parseKeys.clear();
    void* mapKey = reinterpret_cast<void*>(1);
    ASSERT_EQ(1, CAddressResolver::GetInstance().Attach(mapKey));
    Open();
    m_panel.AddMonitoredVehicle(Device(1), 0);
    auto requests = [] { return FakeGeoboard::CallsStartingWith("MAP_ParseAddress").size(); };
    // Plays the map's reply to the n-th request by calling the callback the code under test
    // registered, with the key given in that request. It can be called late or with found set to
    // 0, as a real lookup may end.
    auto answer = [](size_t n, int found, const wchar_t* text) {
        FakeGeoboard::g_parseAddress(FakeGeoboard::g_parseUser, found, text, FakeGeoboard::g_parseKeys[n]);
    };
    CStatusRecordPool& pool = CStatusRecordPool::GetInstance();
    pool.GiveBack(pool.Take());
    const int freeCount = pool.GetFreeCount();
    // The status records are back in the pool, so the panel has handled them and any request they
    // cause has been made.
    auto settle = [&] { return PumpUntil([&] { return pool.GetFreeCount() == freeCount; }); };

    PostStatus("M1", kCalm, 0);
    ASSERT_TRUE(settle());
    ASSERT_EQ(1u, requests());
    const CString position = Monitored().GetItemText(0, 2);
    // The address is not waited for: the row shows the position first and is overwritten when the
    // answer comes.
    EXPECT_FALSE(position.IsEmpty()) << "the position until the address comes";
    answer(0, 1, L"Harbour Road");
    ASSERT_TRUE(PumpUntil([&] { return Monitored().GetItemText(0, 2) == L"Harbour Road"; }));
    EXPECT_EQ(L"Harbour Road", Device(1)->GetAddressText());

    // The same position while the address is fresh asks nothing; a new one asks again.
    PostStatus("M1", kCalm, 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(1u, requests());
    EXPECT_EQ(L"Harbour Road", Monitored().GetItemText(0, 2));
    // Another longitude makes it a new position, for which the address already held does not
    // serve.
    PostStatus("M1", kCalm, 0, 0, 113600000);
    ASSERT_TRUE(settle());
    ASSERT_EQ(2u, requests());
    // A failed lookup leaves the text as it is and lets the next record ask again.
    answer(1, 0, L"");
    // While a lookup is pending the device is marked so; the failed answer must take the mark off,
    // or the next record would not ask.
    ASSERT_TRUE(PumpUntil([&] { return !Device(1)->IsAddressPending(); }));
    PostStatus("M1", kCalm, 0, 0, 113700000);
    ASSERT_TRUE(settle());
    EXPECT_EQ(3u, requests());
    // The panel goes before the map is detached and before the fake geoboard leaves scope at the
    // end of the test, which is earlier than TearDown.
    m_panel.DestroyWindow();
    CAddressResolver::GetInstance().Detach(mapKey);
}

TEST_F(EventPanelTest, TheMonitoredMenuNeedsASelectedRow)
{
    m_host.flagD = true;
    Open();
    // Without a selection TrackMenu is not reached at all, so nothing is recorded, not even an
    // empty menu.
    RightClick(Monitored());
    EXPECT_TRUE(m_panel.menus.empty());
    m_panel.AddMonitoredVehicle(Device(1), 0);
    SelectRow(0);
    RightClick(Monitored());
    ASSERT_EQ(1u, m_panel.menus.size());
    std::vector<UINT> commands;
    for (const auto& item : m_panel.menus[0])
        commands.push_back(item.first);
    // Ids and order are both compared, as numbers, so a renumbered or moved menu entry shows here.
    EXPECT_EQ((std::vector<UINT>{32785, 32788, 32790, 32792, 32796}), commands);
    m_panel.SendMessage(WM_COMMAND, CDlgEventList::kCommandRemoveAllVehicles, 0);
    EXPECT_EQ(0, Monitored().GetItemCount());
}

}  // namespace

// Vehicles ticked in a batch are listed with the list's drawing held and its tab chosen once, at the
// batch's end; one ticked alone shows its list at once.
TEST_F(EventPanelTest, ABatchOfMonitoredVehiclesShowsTheirListAtItsEnd)
{
    m_host.flagD = true;
    MergeRecords(CDevStore::GetInstance(),
                 {MakeRecord(1, "M1", "Bus", 1, 4), MakeRecord(2, "M2", "Van", 1, 4), MakeRecord(3, "M3", "Car", 1, 4)},
                 {});
    Open();
    m_panel.SelectList(CDlgEventList::kListEvent);
    // From here to EndUpdates rows are added at once, but choosing their tab is put off.
    m_panel.BeginUpdates();
    m_panel.AddMonitoredVehicle(Device(1), 1);
    m_panel.AddMonitoredVehicle(Device(2), 1);
    EXPECT_EQ(CDlgEventList::kListEvent, m_panel.GetShownList()) << "the tab waits for the batch's end";
    m_panel.EndUpdates();
    EXPECT_EQ(CDlgEventList::kListMonitor, m_panel.GetShownList());
    EXPECT_TRUE(Monitored().IsWindowVisible()) << "drawing back on, the list shows again";
    EXPECT_FALSE(Events().IsWindowVisible());
    ASSERT_EQ(2, Monitored().GetItemCount());
    // The argument 1 puts a vehicle on top, so Van, added second, stands above Bus.
    EXPECT_EQ("Van", Narrow(Monitored().GetItemText(0, 0)));

    m_panel.SelectList(CDlgEventList::kListEvent);
    m_panel.AddMonitoredVehicle(Device(3), 1);
    EXPECT_EQ(CDlgEventList::kListMonitor, m_panel.GetShownList());
    EXPECT_TRUE(Monitored().IsWindowVisible());

    // A batch that removes rows while another list shows leaves that list shown.
    m_panel.SelectList(CDlgEventList::kListEvent);
    m_panel.BeginUpdates();
    // The batch touches the monitored list without adding to it; turning its drawing back on must
    // not bring it up over the event list.
    m_panel.RemoveMonitoredVehicle(Device(1));
    m_panel.EndUpdates();
    EXPECT_EQ(CDlgEventList::kListEvent, m_panel.GetShownList());
    EXPECT_FALSE(Monitored().IsWindowVisible());
    EXPECT_TRUE(Events().IsWindowVisible());
    EXPECT_EQ(2, Monitored().GetItemCount());
}

// A fleet's boxes and status come as one batch: the counters (a read of every row) wait for the
// batch's end, and a vehicle's row is found wherever the list's own sorting or removals moved it.
TEST_F(EventPanelTest, BatchesHoldTheCountersAndRowsAreFoundAfterTheListMovesThem)
{
    MergeRecords(CDevStore::GetInstance(),
                 {MakeRecord(1, "M1", "Bus", 1, 4), MakeRecord(2, "M2", "Van", 1, 4),
                  MakeRecord(3, "M3", "Car", 1, 4, 0), MakeRecord(4, "M4", "Axe", 1, 4)},
                 {});
    Open();
    // Finds the row by device id and reads the name standing there, so an outdated row number
    // would give another vehicle's name. A vehicle without a row gives "-".
    auto rowOf = [&](int id) {
        const int row = m_panel.GetMonitorView().GetVehicles().FindMonitorRow(id);
        return row < 0 ? std::string("-") : Narrow(Monitored().GetItemText(row, 0));
    };
    // Batches nest: two begins need two ends before the counters are brought up to date.
    m_panel.BeginUpdates();
    m_panel.BeginUpdates();
    m_panel.AddMonitoredVehicle(Device(1), 0);
    m_panel.AddMonitoredVehicle(Device(2), 1);
    m_panel.AddMonitoredVehicle(Device(3), 1);
    m_panel.EndUpdates();
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0}), Counters()) << "the inner end leaves the batch open";
    m_panel.EndUpdates();
    EXPECT_EQ(3, Counters()[0]) << "the outer end counts every row once";
    m_panel.EndUpdates();
    // The end above had no begin. If it took the depth below nought, this vehicle would not be
    // counted at once.
    m_panel.AddMonitoredVehicle(Device(4), 0);
    EXPECT_EQ(4, Counters()[0]) << "an unmatched end leaves later calls counted at once";

    // Rows inserted on top and at the end, then the list sorted by its own header.
    ASSERT_EQ(4, Monitored().GetItemCount());
    // Bus goes to the end, Van and then Car on top, Axe to the end: Car, Van, Bus, Axe.
    EXPECT_EQ("Car", Narrow(Monitored().GetItemText(0, 0)));
    const std::vector<std::pair<int, std::string>> names = {{1, "Bus"}, {2, "Van"}, {3, "Car"}, {4, "Axe"}};
    for (const auto& n : names)
        EXPECT_EQ(n.second, rowOf(n.first)) << "device " << n.first << " before the sort";
    // The list now reads Axe, Bus, Car, Van, so every vehicle but none of its data has a new place
    // to be looked up at.
    Monitored().SortByColumn(0, TRUE);
    EXPECT_EQ("Axe", Narrow(Monitored().GetItemText(0, 0)));
    for (const auto& n : names)
        EXPECT_EQ(n.second, rowOf(n.first)) << "device " << n.first << " after the sort";

    // A removal moves the rows after it up; the rest are still found, the removed one is not.
    m_panel.RemoveMonitoredVehicle(Device(2));
    m_panel.RemoveMonitoredVehicle(Device(1));
    EXPECT_EQ(2, Monitored().GetItemCount());
    EXPECT_EQ("-", rowOf(1));
    EXPECT_EQ("-", rowOf(2));
    EXPECT_EQ("Car", rowOf(3));
    EXPECT_EQ("Axe", rowOf(4));
    m_panel.AddMonitoredVehicle(Device(2), 1);
    EXPECT_EQ("Van", rowOf(2));
    EXPECT_EQ(0, m_panel.GetMonitorView().GetVehicles().FindMonitorRow(2));

    // Status in a batch lands in its row; the counters follow at the end.
    CStatusRecordPool& pool = CStatusRecordPool::GetInstance();
    pool.GiveBack(pool.Take());
    const int freeBefore = pool.GetFreeCount();
    m_panel.BeginUpdates();
    Device(3)->SetOnline(1);
    PostStatus("M3", kCalm, 0);
    ASSERT_TRUE(PumpUntil([&] { return pool.GetFreeCount() == freeBefore; }));
    const int carRow = m_panel.GetMonitorView().GetVehicles().FindMonitorRow(3);
    ASSERT_GE(carRow, 0);
    EXPECT_EQ("2026-05-06 07:08:09", Narrow(Monitored().GetItemText(carRow, 1)));
    EXPECT_EQ(CStatusListCtrl::StateOnline, Monitored().GetItemState(carRow));
    // The row already shows its time and state; the counters alone are behind until the batch
    // ends.
    EXPECT_EQ(0, Counters()[1]) << "no online count inside the batch";
    m_panel.EndUpdates();
    EXPECT_EQ(3, Counters()[0]);
    EXPECT_EQ(1, Counters()[1]);
}

namespace {
// A batch of status records sorts the list once, the counters come from the rows' changes, and no row
// is read beyond the ones the records change (a list sorted again is not read to find its rows).
// The map hears of a batch of status records once, at the batch's end: each vehicle of the batch once,
// at its last position; a vehicle that left the list meanwhile not at all.
TEST_F(EventPanelTest, AStatusBatchMovesEachVehicleOnTheMapOnceAtItsEnd)
{
    MergeRecords(CDevStore::GetInstance(),
                 {MakeRecord(1, "M1", "Bus", 1, 4), MakeRecord(2, "M2", "Van", 1, 4), MakeRecord(3, "M3", "Car", 1, 4)});
    Open();
    for (int id : {1, 2, 3})
        m_panel.AddMonitoredVehicle(Device(id), 0);
    CStatusRecordPool& pool = CStatusRecordPool::GetInstance();
    pool.GiveBack(pool.Take());
    const int freeBefore = pool.GetFreeCount();
    // The update calls in order, cut before the state: "update 1 h30 s1" would become "update 1
    // h30". Creations and deletions are left out.
    const auto updates = [&] {
        std::vector<std::string> out;
        for (const std::string& call : m_map.calls)
            if (call.rfind("update ", 0) == 0)
                out.push_back(call.substr(0, call.find(" s")));
        return out;
    };
    m_panel.BeginUpdates();
    // Three records for one vehicle with rising headings, so the heading in the map call tells
    // which of them was used.
    for (uint32_t heading : {10u, 20u, 30u})
        PostStatus("M1", kCalm, 0, heading);
    for (uint32_t heading : {40u, 50u})
        PostStatus("M2", kCalm, 0, heading);
    PostStatus("M3", kCalm, 0, 60);
    ASSERT_TRUE(PumpUntil([&] { return pool.GetFreeCount() == freeBefore; }));
    EXPECT_EQ(std::vector<std::string>{}, updates()) << "nothing while the batch lasts";
    // Car's record was handled while it was still listed; removing it before the end must also
    // drop the map update waiting for it.
    m_panel.RemoveMonitoredVehicle(Device(3));
    m_panel.EndUpdates();
    // Six records lead to two calls: M1 at its last heading 30 and M2 at 50.
    EXPECT_EQ((std::vector<std::string>{"update 1 h30", "update 2 h50"}), updates());
}

TEST_F(EventPanelTest, QueuedStatusRecordsSortOnceAndReadOnlyTheirOwnRows)
{
    std::vector<DevInfoRecord> records;
    for (int id = 1; id <= 200; ++id)
        records.push_back(MakeRecord(id, "V" + std::to_string(id), "Vehicle " + std::to_string(id), 1, 4));
    MergeRecords(CDevStore::GetInstance(), records);
    Open();
    ::CheckDlgButton(m_panel.GetSafeHwnd(), IDC_EVENT_AUTOSORT, BST_CHECKED);
    m_panel.BeginUpdates();
    for (int id = 1; id <= 200; ++id)
        m_panel.AddMonitoredVehicle(Device(id), 0);
    m_panel.EndUpdates();
    ASSERT_EQ(200, Monitored().GetItemCount());
    EXPECT_EQ((std::vector<int>{200, 0, 0, 0, 0}), Counters());

    // Sorted by the time column, which every record changes.
    Monitored().SortByColumn(1, TRUE);
    CStatusRecordPool& pool = CStatusRecordPool::GetInstance();
    pool.GiveBack(pool.Take());
    const int freeBefore = pool.GetFreeCount();
    // Sorting by hand above has counted too, so the checks below use differences from here.
    const int sortsBefore = Monitored().GetSortCount();
    const long long readsBefore = Monitored().GetRowReads();
    // Every third of the first hundred parked long (online and parked), the others moving.
    // However the queue splits them, the records of one batch sort the list once, at its end.
    m_panel.BeginUpdates();
    // The ids divisible by 3 get the parked word, 33 of the first 100. All send 200 seconds, above
    // the limit of 180, so the status word alone decides who is parked.
    for (int id = 1; id <= 100; ++id)
        PostStatus(("V" + std::to_string(id)).c_str(), id % 3 ? kCalm : kParked, 200);
    ASSERT_TRUE(PumpUntil([&] { return pool.GetFreeCount() == freeBefore; }));
    EXPECT_EQ(0, Monitored().GetSortCount() - sortsBefore);
    m_panel.EndUpdates();
    EXPECT_EQ(1, Monitored().GetSortCount() - sortsBefore);
    // Three reads for each of the 100 records at most. Looking through the 200 rows for every
    // record could take up to 20000.
    EXPECT_LE(Monitored().GetRowReads() - readsBefore, 300) << "at most a few reads per record";
    EXPECT_EQ((std::vector<int>{200, 100, 0, 0, 33}), Counters());
    // 1 and 3 are a moving and a parked vehicle, 100 the last one with a record, and 150 has none
    // but was moved by the sort all the same.
    for (int id : {1, 3, 100, 150}) {
        const int row = m_panel.GetMonitorView().GetVehicles().FindMonitorRow(id);
        ASSERT_GE(row, 0) << id;
        EXPECT_EQ("Vehicle " + std::to_string(id), Narrow(Monitored().GetItemText(row, 0))) << "found after the sort";
    }

    // A row's state leaves its count as it changes or goes.
    m_panel.RemoveMonitoredVehicle(Device(3));
    // Vehicle 3 was online and parked, so its removal lowers three counters by one: 200, 100 and
    // 33 become 199, 99 and 32.
    EXPECT_EQ((std::vector<int>{199, 99, 0, 0, 32}), Counters());
    Device(6)->SetOnline(0);
    PostStatus("V6", kParked, 200);
    ASSERT_TRUE(PumpUntil([&] { return pool.GetFreeCount() == freeBefore; }));
    // Vehicle 6 was parked too. Offline now, it leaves online and parked and enters offline,
    // though its record still says parked.
    EXPECT_EQ((std::vector<int>{199, 98, 0, 1, 31}), Counters());
    m_panel.BeginUpdates();
    // Runs over all ids, including 3, which is already gone; removing it a second time must not
    // take a counter below nought.
    for (int id = 1; id <= 200; ++id)
        m_panel.RemoveMonitoredVehicle(Device(id));
    m_panel.EndUpdates();
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0}), Counters());
}
}  // namespace

namespace {
// Width in pixels of one line in the window's own font. A fresh device context has the system font
// selected, which would give other widths; the old font is put back before the context is
// released.
int TextWidth(HWND window, const std::wstring& text)
{
    HDC dc = ::GetDC(window);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)));
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    return size.cx;
}

// The English labels with a five-digit count fit their fields, side by side; the vehicle column
// holds a whole usual name.
TEST_F(EventPanelTest, CountersShowLabelAndNumberAndTheVehicleColumnAWholeName)
{
    // Made before Open, so the panel is built with these words in place of the numbered texts; the
    // widths below are checked against real label lengths.
    TestLanguage english({}, {{10025, "Vehicles"}, {20012, "Online"}, {19993, "Alarm"}, {19994, "Offline"},
                              {19992, "Parked long"}});
    Open();
    const wchar_t* const labels[] = {L"Vehicles", L"Online", L"Alarm", L"Offline", L"Parked long"};
    LONG previousRight = 0;
    for (int i = 0; i < CDlgEventList::kCounterCount; ++i) {
        const RECT field = m_panel.GetMonitorView().CounterRect(i);
        // The label with a colon and five digits, the longest text expected in a counter, measured
        // in the panel's font.
        EXPECT_GE(field.right - field.left, TextWidth(m_panel.GetSafeHwnd(), std::wstring(labels[i]) + L":10000"))
            << i;
        // A field may touch the one before it but not overlap it.
        EXPECT_GE(field.left, previousRight) << i;
        previousRight = field.right;
    }
    RECT parked;
    ::GetWindowRect(m_panel.GetDlgItem(IDC_EVENT_RUN_PARKED)->GetSafeHwnd(), &parked);
    m_panel.ScreenToClient(&parked);
    // Only widths are compared, so the button's position within the panel does not matter here.
    EXPECT_EQ(m_panel.GetMonitorView().CounterRect(4).right - m_panel.GetMonitorView().CounterRect(4).left, parked.right - parked.left)
        << "the parked button covers its whole field";
    // Twelve pixels beyond the text itself, because a list cell keeps some margin around it and
    // would otherwise shorten the name.
    EXPECT_GE(Monitored().GetColumnWidth(0), TextWidth(Monitored().GetSafeHwnd(), L"Vehicle 10000") + 12);
}
}  // namespace
