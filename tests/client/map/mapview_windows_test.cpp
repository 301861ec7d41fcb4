// The map view over a recording map component: its start, toolbars, markers and routes from the
// store, the tools' callbacks, the vehicles and the clicks in their menus.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "map/addressresolver.h"
#include "cdialog.h"
#include "devtesthelpers.h"
#include "devtreefakes.h"
#include "map/dlgmaphost.h"
#include "map/dlgresourcesearch.h"
#include "map/geoqueryres.h"
#include "imagebutton.h"
#include "map/dlgmapview.h"
#include "fakegeoboard.h"
#include "langtable.h"
#include "map/mapeventlinks.h"
#include "map/mapmarkerstore.h"
#include "map/mappanelsres.h"
#include "maptestpump.h"
#include "map/mapservices.h"
#include "waitfor.h"
#include "windowtext.h"

using Calls = std::vector<std::string>;
using namespace DevTest;

namespace {
// Shortens the call for the lines below; the logs hold narrow strings, while the view hands over
// CString text.
std::string Narrow(const CString& text) { return DevTreeFake::Narrow(text); }

// Answers the view's questions from plain fields and writes its requests to one log. The overrides
// are const, so whatever they change (the log, the view mode, the look counter) has to be mutable.
// A test sets the fields before the step that reads them and compares the log afterwards, which
// makes the order and the exact wording of the log lines part of the expectations.
class TestServices : public CMapServices {
public:
    int GetMapType() const override { return mapType; }
    // Logs the request without changing mapType, so the current type stays what the test set, even
    // after a menu choice has asked for another one.
    void SetMapType(int type) const override { calls.push_back("maptype " + std::to_string(type)); }
    int GetUiStyle() const override { return uiStyle; }
    int GetViewMode() const override { return viewMode; }
    void SetViewMode(int mode) const override
    {
        calls.push_back("viewmode " + std::to_string(mode));
        // Unlike the map type, the new mode is kept, so later reads see it; a test that clicks a
        // view mode entry leaves that mode behind for its next step.
        viewMode = mode;
    }
    bool IsFullScreen() const override { return fullScreen; }
    void ToggleFullScreen() const override { calls.push_back("fullscreen"); }
    bool IsUserInfoReceived() const override
    {
        // Counting the reads lets a test wait for a second look by the start timer instead of
        // guessing how long the timer takes.
        ++userInfoLooks;
        return userInfo;
    }
    void GetStartView(int32_t& lon, int32_t& lat, int& z) const override
    {
        lon = longitude;
        lat = latitude;
        z = zoom;
    }
    CString GetServerWebRoot() const override { return L"http://127.0.0.1:1/"; }
    void OpenWebPage(const CString& url) const override { calls.push_back("web " + Narrow(url)); }
    void RequestRestart() const override { calls.push_back("restart"); }
    void ShowGeoQueryDlg(const MapMarkerRecord& area) const override
    {
        calls.push_back("geoquery " + std::to_string(area.nType) + " " + area.szLongitude + " " + area.szLatitude);
    }
    void MarkDeviceItem(int deviceId) const override { calls.push_back("mark " + std::to_string(deviceId)); }
    void RunVehicleCommand(int commandTextId, CDevBase* device) const override
    {
        calls.push_back("command " + std::to_string(commandTextId) + " " + std::to_string(device->GetId()));
    }
    void SetMapVehicleMenu(void*, void*, CDevBase* device) const override
    {
        calls.push_back("menu " + std::to_string(device->GetId()));
    }
    void GetMapAdminTextIds(CDevBase* device, std::vector<int>& adminTextIds) const override
    {
        // The position in this list is the menu item number of group 4. For device 7, item 1 is
        // 16070 and item 4 is 16073, while item 9 lies past its five entries; for any other
        // device, item 1 is 16079.
        adminTextIds = device->GetId() == 7 ? std::vector<int>{39781, 16070, 16071, 16072, 16073}
                                            : std::vector<int>{60014, 16079};
    }
    void AddMapTypeEntries(HMENU menu, int& position) const override
    {
        // Position is a reference and moves on with each insert, so the caller's next entry lands
        // after these three. The tool test counts them in the tracked menu.
        for (UINT id : {32962u, 32963u, 32964u})
            ::InsertMenuW(menu, position++, MF_BYPOSITION, id, L"type");
    }

    int mapType = 0;
    int uiStyle = 0;
    mutable int viewMode = 0;
    bool fullScreen = false;
    bool userInfo = true;
    mutable int userInfoLooks = 0;
    // Degrees times a million: 103850100 is passed to the map as 103.850100 and 1289700 as
    // 1.289700.
    int32_t longitude = 103850100, latitude = 1289700;
    int zoom = 11;
    mutable Calls calls;
};

class TestHost : public DevTreeFake::RecordingHost {
public:
    // Grants every right but 611, which follows its field, so a test can take away that one right
    // alone.
    bool HasRight(int rightId) const override { return rightId != 611 || right611; }
    bool HasServerSwitch(int bit) const override { return bit == 0 && switch0; }
    bool HasFeature(int bit) const override { return bit == 5 && feature5; }
    void OpenWindow(DevWindow window, int a, int b, int c) const override
    {
        calls.push_back("window " + std::to_string(static_cast<int>(window)) + " " + std::to_string(a) + " " +
                        std::to_string(b) + " " + std::to_string(c));
    }
    bool right611 = true;
    bool switch0 = false;
    bool feature5 = false;
};

class TestAlarms : public CMapAlarmLink {
public:
    // Pointer identity decides whether a marker belongs to an alarm. A test must set alarmKey
    // after inserting the marker, because the key is the record's address and does not exist
    // earlier.
    bool HasMapHandle(void* key) const override { return key == alarmKey; }
    bool GetPositionText(void* key, CString& lon, CString& lat) const override
    {
        if (key != alarmKey)
            return false;
        lon = L"103.85";
        lat = L"1.29";
        return true;
    }
    void* alarmKey = nullptr;
};

// Replaces the view's prompts, dialogs and menu tracking with prepared answers, since a real modal
// loop would block the test. Each prompt is recorded too, so a test can tell a declined question
// from one that was not asked. The defaults decline everything but the focus prompt.
class TestView : public CDlgMapView {
public:
    explicit TestView(CWnd* parent) : CDlgMapView(parent) {}
    int AskUser(int promptTextId, int) override
    {
        asked.push_back(promptTextId);
        return answer;
    }
    void TellUser(const CString& text) override { told.push_back(Narrow(text)); }
    INT_PTR RunFixedGps(int mapType, const CString& lon, const CString& lat, int& deviceId) override
    {
        fixedGps.push_back(std::to_string(mapType) + " " + Narrow(lon) + " " + Narrow(lat));
        // Filled in even when the answer is cancel, so a test can prove that the view looks at the
        // result before it uses the device.
        deviceId = chosenDevice;
        return fixedAnswer;
    }
    UINT TrackMenu(HMENU menu) override
    {
        // Stays at -1 until a menu is tracked, which keeps an empty menu apart from none at all.
        menuItems = ::GetMenuItemCount(menu);
        return menuChoice;
    }
    INT_PTR RunFocusPrompt() override { return IDOK; }
    std::vector<int> asked;
    Calls told, fixedGps;
    int answer = IDCANCEL;
    int chosenDevice = -1;
    INT_PTR fixedAnswer = IDCANCEL;
    int menuItems = -1;
    UINT menuChoice = 0;
};

// The view's parent, recording what the view sends it.
class Parent : public CDialog {
public:
    Parent() : CDialog(IDD_FIXED_GPS) {}
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        // Only these two messages are kept and answered; anything else must reach CDialog, or the
        // parent would lose its normal dialog handling.
        if (message == WM_MAPVIEW_ALARM_MENU || message == WM_MAPVIEW_AREA_QUERY) {
            received.push_back({message, wParam});
            *pResult = 0;
            return TRUE;
        }
        return CDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
    std::vector<std::pair<UINT, WPARAM>> received;
};

MapMarkerRecord Marker(int id, int shape, const char* name, const char* lon, const char* lat)
{
    MapMarkerRecord record;
    // Zeroing first is what terminates the strings: each strncpy below copies at most the field
    // size less one, and the last byte keeps its zero.
    std::memset(&record, 0, sizeof(record));
    record.nId = id;
    record.nShapeKind = shape;
    record.nType = 2;
    strncpy(record.szName, name, sizeof(record.szName) - 1);
    strncpy(record.szLongitude, lon, sizeof(record.szLongitude) - 1);
    strncpy(record.szLatitude, lat, sizeof(record.szLatitude) - 1);
    strncpy(record.szColor, "FF0000", sizeof(record.szColor) - 1);
    return record;
}

// Matches the start of a line, so a prefix ending in a number also matches longer numbers. It
// looks at everything logged since the last clear; clear the log before checking that something
// did not happen.
bool Logged(const std::string& prefix) { return !FakeGeoboard::CallsStartingWith(prefix).empty(); }

class MapViewTest : public ::testing::Test {
protected:
    // The fakes are installed and the store is filled before the parent is created, so a view made
    // later finds them in place from its first call. Device 7 is the bus and 8 the phone that the
    // tests refer to by id.
    void SetUp() override
    {
        DevTreeFake::UseTestLanguage();
        m_host.grid = &m_grid;
        CDevTreeHost::Install(&m_host);
        CMapServices::Install(&m_services);
        CMapAlarmLink::Install(&m_alarms);
        CDevStore::GetInstance().DeleteAll();
        MergeRecords(CDevStore::GetInstance(), {MakeRecord(7, "M7", "Bus", 1, 4), MakeRecord(8, "P8", "Phone", 2, 1)});
        ASSERT_TRUE(m_parent.Create(IDD_FIXED_GPS, nullptr));
    }
    void TearDown() override
    {
        // The view goes first, while its parent window and the installed fakes still exist,
        // because its teardown calls into them. The installed pointers are then cleared: they
        // point at members of this fixture, which is destroyed after each test, and would dangle
        // in the next one.
        m_view.reset();
        if (m_parent.GetSafeHwnd())
            m_parent.DestroyWindow();
        CMapAlarmLink::Install(nullptr);
        CMapServices::Install(nullptr);
        CDevTreeHost::Install(nullptr);
        CDevStore::GetInstance().DeleteAll();
    }
    // A view of the mode, made and (unless told otherwise) waited for until its map has loaded.
    TestView& MakeView(int mode, bool waitLoaded = true)
    {
        // The new view is constructed before reset deletes the old one, so for a moment both
        // exist. A test that needs the old one gone first calls m_view.reset() itself.
        m_view.reset(new TestView(&m_parent));
        m_view->SetMode(mode);
        EXPECT_TRUE(m_view->Create(IDD_MAP_VIEW, &m_parent));
        // The toolbars appear once the map has loaded, so their first log line serves as the
        // signal. A line left in the log by an earlier view would end this wait at once.
        if (waitLoaded)
            EXPECT_TRUE(PumpUntil([&] { return Logged("MAP_ShowToolbar"); }));
        return *m_view;
    }

    // Members are destroyed in reverse order, so the fake map declared first outlives the view
    // declared last, even when SetUp stops early.
    FakeGeoboardScope m_fake;
    TestServices m_services;
    TestHost m_host;
    DevTreeFake::RecordingGrid m_grid;
    TestAlarms m_alarms;
    Parent m_parent;
    std::unique_ptr<TestView> m_view;
};
}  // namespace

TEST_F(MapViewTest, MainMapStartsAtTheStartViewWithTheStoresMarkers)
{
    CMapMarkerStore& store = CMapMarkerStore::GetInstance();
    MapMarkerRecord point = Marker(501, 1, "Depot <1>", "103.85", "1.29");
    MapMarkerRecord area = Marker(502, 2, "Yard", "103.8,103.9,103.9", "1.2,1.2,1.3");
    store.PutPoint(&point);
    store.PutArea(&area);
    // Style 2 becomes the word blue at the end of the MAP_InitMap line; the download test leaves
    // style 0 and gets default.
    m_services.uiStyle = 2;
    TestView& view = MakeView(1);
    EXPECT_EQ((Calls{"MAP_InitMap 0 11 [103.850100] [1.289700] 0 blue"}),
              FakeGeoboard::CallsStartingWith("MAP_InitMap"));
    EXPECT_TRUE(Logged("MAP_SetParseAddressCB")) << "the main map serves the addresses";
    EXPECT_TRUE(Logged("MAP_SetClickMenuCB"));
    EXPECT_TRUE(Logged("MAP_SetMapMarkerCB"));
    EXPECT_EQ(1u, view.GetUserLayer().GetPointCount());
    EXPECT_EQ(1u, view.GetUserLayer().GetAreaCount());
    Calls updates = FakeGeoboard::CallsStartingWith("MAP_UpdateMarker");
    ASSERT_EQ(2u, updates.size());
    // The map's own numbers start at 100 and follow the drawing order, areas before points: the
    // area gets 100 and the point 101, although the point was stored first. The store ids 501 and
    // 502 do not appear.
    EXPECT_EQ(0u, updates[0].find("MAP_UpdateMarker 100 2 Yard 103.8,103.9,103.9 1.2,1.2,1.3 2 FF0000 ["));
    EXPECT_EQ(0u, updates[1].find("MAP_UpdateMarker 101 1 Depot <1> 103.85 1.29 2 FF0000 ["));
    // An area is looked up at its first corner, 103.8 and 1.2, and in the same order as the
    // markers were drawn. That makes g_parseKeys[1] below the key of the point's lookup.
    EXPECT_EQ((Calls{"MAP_ParseAddress 103.800000 1.200000", "MAP_ParseAddress 103.850000 1.290000"}),
              FakeGeoboard::CallsStartingWith("MAP_ParseAddress"));
    // The address arrives on the map window's thread and goes into the point's popup.
    ASSERT_EQ(2u, FakeGeoboard::g_parseKeys.size());
    FakeGeoboard::g_parseAddress(FakeGeoboard::g_parseUser, 1, L"Bugis <SG>", FakeGeoboard::g_parseKeys[1]);
    updates = FakeGeoboard::CallsStartingWith("MAP_UpdateMarker 101");
    // One line from the first drawing and one from the answer: the marker is updated under its old
    // number 101, not added again. The address is escaped because the popup is markup, while the
    // marker's name above is passed as it is.
    ASSERT_EQ(2u, updates.size());
    EXPECT_NE(std::string::npos, updates[1].find("Bugis &lt;SG&gt;"));

    // A refresh after the login re-applies the toolbars; the started map stays the one map.
    FakeGeoboard::Calls().clear();
    view.Refresh();
    // There is no event to wait for when nothing should happen, so the test gives the timers a
    // fixed time to fall due and then pumps once. Messages are not handled during the Sleep
    // itself.
    Sleep(700);
    DevTreeFake::Pump();
    EXPECT_FALSE(Logged("MAP_InitMap"));
    EXPECT_TRUE(Logged("MAP_ShowToolbar"));

    // Destroyed: its areas leave the map, the map is freed, its lookups go with it.
    FakeGeoboard::Calls().clear();
    view.DestroyWindow();
    EXPECT_EQ(0u, CAddressResolver::GetInstance().GetPendingCount()) << "the view's lookups went with it";
    EXPECT_TRUE(Logged("MAP_DeleteMarker 100"));
    EXPECT_TRUE(Logged("MAP_FreeMap 1"));
}

TEST_F(MapViewTest, NothingStartsWithoutDisplayFlag5OrBeforeTheUserInformation)
{
    m_host.flag5 = false;
    MakeView(1, false);
    DevTreeFake::Pump();
    Sleep(700);
    DevTreeFake::Pump();
    EXPECT_FALSE(Logged("MAP_InitMap"));
    // The first view has to go before the flag is set, otherwise it could start its own map and
    // the checks below would no longer speak for the second view alone.
    m_view.reset();
    m_host.flag5 = true;
    m_services.userInfo = false;
    MakeView(1, false);
    // Two looks show that a refusal does not end the start: the view asks again, and picks up the
    // information below without being told.
    ASSERT_TRUE(PumpUntil([&] { return m_services.userInfoLooks >= 2; })) << "the start keeps looking";
    EXPECT_FALSE(Logged("MAP_InitMap"));
    m_services.userInfo = true;
    EXPECT_TRUE(PumpUntil([] { return Logged("MAP_InitMap"); }));
}

TEST_F(MapViewTest, MissingMapDataAsksForTheDownloadOnce)
{
    m_services.mapType = 1;
    // A zero longitude means no start position: both coordinates then reach MAP_InitMap empty,
    // although the latitude is still set, while the zoom of 11 is passed on.
    m_services.longitude = 0;
    FakeGeoboard::Config().installMapInfo = 1;
    TestView& view = MakeView(1, false);
    // MakeView does not pump when told not to wait, so this answer is in place before the timer
    // that asks the question can run.
    view.answer = IDOK;
    ASSERT_TRUE(PumpUntil([&] { return view.asked.size() == 1; }));
    EXPECT_EQ(27080, view.asked[0]);
    EXPECT_EQ((Calls{"web http://127.0.0.1:1/download.html"}), m_services.calls);
    // The next look, 3 s later, asks nothing and still does not start.
    ASSERT_TRUE(PumpUntil([] { return FakeGeoboard::CallsStartingWith("MAP_IsInstallMapInfo").size() >= 2; }));
    EXPECT_EQ(1u, view.asked.size());
    EXPECT_FALSE(Logged("MAP_InitMap"));
    // Zero reports the map data as present. The same view then starts on a later look, with no
    // refresh and no second question.
    FakeGeoboard::Config().installMapInfo = 0;
    ASSERT_TRUE(PumpUntil([] { return Logged("MAP_InitMap"); }));
    EXPECT_EQ((Calls{"MAP_InitMap 1 11 [] [] 0 default"}), FakeGeoboard::CallsStartingWith("MAP_InitMap"));
    EXPECT_EQ(1u, view.asked.size());
}

TEST_F(MapViewTest, ToolbarsFollowModeViewModeRightAndSwitch)
{
    struct Case {
        int mode, viewMode;
        bool switch0, right611;
        // The calls in order, tool number first, then + for shown and - for hidden. The order
        // matters where a tool occurs twice: in the last row tool 5 is shown first and hidden at
        // the end, so it ends up hidden.
        const char* shown;
    } cases[] = {
        {1, 0, false, false, "5+ 7+ 6- 4+ 1+ 2+ 3+ 8+ "},
        {1, 1, true, true, "5+ 7+ 6- 4+ 1+ 2+ 3+ 8+ "},
        {1, 3, true, false, "5+ 7+ 6- 4+ 8+ "},
        {1, 2, false, true, "5+ 7+ 1- 2- 3- 8- 5- "},
    };
    TestView& view = MakeView(1);
    for (const Case& c : cases) {
        m_services.viewMode = c.viewMode;
        m_host.switch0 = c.switch0;
        m_host.right611 = c.right611;
        FakeGeoboard::Calls().clear();
        view.ShowToolbars();
        std::string shown;
        // The prefix with its space is 16 characters long, so position 16 is the tool's digit and
        // the last character its state: "MAP_ShowToolbar 6 0" becomes "6- ". This reading holds
        // for one-digit tool numbers.
        for (const std::string& line : FakeGeoboard::CallsStartingWith("MAP_ShowToolbar "))
            shown += line.substr(16, 1) + (line.back() == '1' ? "+ " : "- ");
        EXPECT_EQ(c.shown, shown) << c.viewMode << c.switch0 << c.right611;
    }
    // A second map starts after the main one has loaded and shows only the full-screen tool.
    TestView second(&m_parent);
    second.SetMode(0);
    // Without this the main map's toolbar lines would satisfy the wait below before the second map
    // had loaded.
    FakeGeoboard::Calls().clear();
    ASSERT_TRUE(second.Create(IDD_MAP_VIEW, &m_parent));
    ASSERT_TRUE(PumpUntil([] { return Logged("MAP_ShowToolbar"); }));
    EXPECT_EQ((Calls{"MAP_ShowToolbar 5 1"}), FakeGeoboard::CallsStartingWith("MAP_ShowToolbar"));
    EXPECT_FALSE(Logged("MAP_SetParseAddressCB")) << "only the main map serves addresses";
    // Full screen gives the full-screen tool its other look.
    FakeGeoboard::Calls().clear();
    m_services.fullScreen = true;
    view.SyncToolbarState();
    m_services.fullScreen = false;
    view.SyncToolbarState();
    // Compares the whole log, so a sync may change this tool's look and do nothing else: 0 in full
    // screen, 1 outside it.
    EXPECT_EQ((Calls{"MAP_ChangeToolbar 5 0", "MAP_ChangeToolbar 5 1"}), FakeGeoboard::Calls());
}

TEST_F(MapViewTest, RoutesDrawAsManyPointsAsTheShorterListAndReadWithinTheirFields)
{
    TestView& view = MakeView(1);
    // Each coordinate list is a field of 110000 characters, so the record is kept on the heap
    // rather than on the stack.
    auto route = std::make_unique<MapRouteRecord>();
    std::memset(route.get(), 0, sizeof(MapRouteRecord));
    route->head.nId = 9;
    route->head.nShapeKind = 4;
    strncpy(route->head.szColor, "00FF00", 9);
    strcpy(route->szLongitudes, "103.1,103.2,103.3");
    strcpy(route->szLatitudes, "1.1,1.2");
    FakeGeoboard::Calls().clear();
    view.GetUserLayer().DrawRoute(*route, TRUE);
    ASSERT_FALSE(FakeGeoboard::Calls().empty());
    // Cuts off "MAP_TKInsertTrack ", 18 characters, and leaves the track's key, which is known
    // only at run time and is needed for the expected lines below.
    const std::string track = FakeGeoboard::Calls()[0].substr(18);
    // Three longitudes meet two latitudes, so two points are pushed and 103.3 is dropped for want
    // of a partner.
    EXPECT_EQ((Calls{"MAP_TKInsertTrack " + track, "MAP_TKSetTrackColor " + track + " 00FF00",
                     "MAP_TKPushPoint " + track + " 103.1 1.1", "MAP_TKPushPoint " + track + " 103.2 1.2",
                     "MAP_TKDrawPoint " + track}),
              FakeGeoboard::Calls());
    // Looks the route up by its id 9 and centres on its first point at zoom 12.
    view.GetUserLayer().CenterOnRoute(9);
    EXPECT_TRUE(Logged("MAP_SetCenter 103.1 1.1 12"));
    // Lists that fill their whole field, with no terminator: read up to the field's end only.
    std::memset(route->szLongitudes, '1', sizeof(route->szLongitudes));
    std::memset(route->szLatitudes, '2', sizeof(route->szLatitudes));
    FakeGeoboard::Calls().clear();
    view.GetUserLayer().DrawRoute(*route, FALSE);
    Calls pushes = FakeGeoboard::CallsStartingWith("MAP_TKPushPoint");
    // Without a comma each full field is a single number, so exactly one point is expected. A read
    // past the end of the longitudes would make its text longer than 110000 characters.
    ASSERT_EQ(1u, pushes.size());
    const std::string expected = std::string(110000, '1') + " " + std::string(110000, '2');
    // Only the end of the line is compared, because the key comes before the coordinates. A
    // failure prints the length instead of some 220000 digits.
    EXPECT_TRUE(pushes[0].size() > expected.size() &&
                pushes[0].compare(pushes[0].size() - expected.size(), expected.size(), expected) == 0)
        << pushes[0].size();
    FakeGeoboard::Calls().clear();
    view.GetUserLayer().RemoveRoute(9);
    // The second drawing of route 9 kept the first one's track key, so a single delete clears it
    // from the map.
    EXPECT_EQ((Calls{"MAP_TKDeleteTrack " + track}), FakeGeoboard::Calls());
    EXPECT_EQ(0u, view.GetUserLayer().GetRouteCount());
}

TEST_F(MapViewTest, ToolKindsBecomeClientActions)
{
    TestView& view = MakeView(1);
    m_services.mapType = 3;
    // 1: the fixed position of the chosen device, and its tree item checked.
    view.chosenDevice = 7;
    view.fixedAnswer = IDOK;
    view.OnMapMarker(1, L"103.5", L"1.25", L"");
    // The leading 3 is the map type set above, after the map had started: the tool reads it at the
    // time of the call.
    EXPECT_EQ((Calls{"3 103.5 1.25"}), view.fixedGps);
    GPSVehiStatus fixed;
    CDevStore::GetInstance().FindById(7)->GetRunStatusFixed(fixed);
    // The text is stored as millionths of a degree, 103.5 as 103500000 and 1.25 as 1250000.
    EXPECT_EQ(103500000, fixed.gps.nLongitude);
    EXPECT_EQ(1250000, fixed.gps.nLatitude);
    EXPECT_EQ((Calls{"mark 7"}), m_services.calls);
    view.fixedAnswer = IDCANCEL;
    view.OnMapMarker(1, L"1", L"2", L"");
    // Still the one mark from before: chosenDevice remains 7, so the cancelled dialog did return a
    // device and the view ignored it.
    EXPECT_EQ(1u, m_services.calls.size());

    // 4: the area query record, lists cut at the same last whole pair, and 9221 to the parent.
    std::wstring lons, lats;
    // Builds lists of unequal length. Forty longitudes of 10 characters with commas take 439
    // characters and must be cut to fit 255, while forty latitudes of 4 take 199 and would fit
    // whole. At most 23 longitudes fit (23 * 11 - 1 = 252), and the latitudes must be cut to the
    // same count, or the pairs would no longer match.
    for (int i = 0; i < 40; ++i) {
        lons += (i ? L"," : L"") + std::wstring(L"103.12345") + std::to_wstring(i % 10);
        lats += (i ? L"," : L"") + std::wstring(L"1.5") + std::to_wstring(i % 10);
    }
    view.OnMapMarker(4, lons.c_str(), lats.c_str(), L"FF00FF00FF00");
    ASSERT_EQ(1u, m_parent.received.size());
    EXPECT_EQ(static_cast<UINT>(WM_MAPVIEW_AREA_QUERY), m_parent.received[0].first);
    const MapMarkerRecord& query = view.GetAreaQueryRecord();
    EXPECT_EQ(4, query.nType);
    EXPECT_EQ(3, query.nCoordSystem);
    // The twelve characters given are cut to nine, the room the colour field has before its
    // terminator.
    EXPECT_STREQ("FF00FF00F", query.szColor);
    std::string qlon = query.szLongitude, qlat = query.szLatitude;
    EXPECT_LE(qlon.size(), 255u);
    EXPECT_EQ(std::count(qlon.begin(), qlon.end(), ','), std::count(qlat.begin(), qlat.end(), ','));
    // Checks the last longitude twice: it starts with the full digits and, in the next line, is
    // exactly 10 characters long. A cut at 255 characters would have left a fragment there.
    EXPECT_EQ(std::string("103.12345"), qlon.substr(qlon.rfind(',') + 1, 9)) << "no number cut short";
    EXPECT_EQ(10u, qlon.size() - qlon.rfind(',') - 1);

    // 5 and 6-8: full screen, the map-type menu and its choices.
    m_services.calls.clear();
    view.OnMapMarker(5, L"", L"", L"");
    EXPECT_EQ((Calls{"fullscreen"}), m_services.calls);
    // The second of the three entries, so map type 1. It differs from the current type 3, and with
    // the question accepted the view sets the type and then asks for the restart.
    view.menuChoice = 32963;
    view.answer = IDOK;
    m_services.calls.clear();
    view.OnMapMarker(6, L"", L"", L"");
    EXPECT_EQ(3, view.menuItems);
    EXPECT_EQ((Calls{"maptype 1", "restart"}), m_services.calls);
    m_services.calls.clear();
    view.asked.clear();
    view.OnMapMarker(8, L"3", L"", L"");
    EXPECT_TRUE(m_services.calls.empty()) << "the current type changes nothing";
    EXPECT_TRUE(view.asked.empty());
    view.answer = IDCANCEL;
    view.OnMapMarker(8, L"0", L"", L"");
    EXPECT_EQ((std::vector<int>{39054}), view.asked);
    EXPECT_TRUE(m_services.calls.empty()) << "declined: the type stays";
    // 7: asked first; declined sends nothing.
    view.asked.clear();
    view.OnMapMarker(7, L"103.8", L"1.3", L"11");
    EXPECT_EQ((std::vector<int>{69433}), view.asked);
}

TEST_F(MapViewTest, RefusedVehicleKeepsKeyZeroUntilItsNextUpdateInsertsIt)
{
    TestView& view = MakeView(1);
    CDevBase* bus = CDevStore::GetInstance().FindById(7);
    // A nonzero result means that the map refused the vehicle.
    FakeGeoboard::Config().insertVehicleResult = 4;
    MapVehicleRecord* record = nullptr;
    view.CreateMapVehicle(record, bus, 0);
    ASSERT_TRUE(record);
    // The record exists and knows its device, but a null key marks it as not on the map. The name
    // is not sent either, since there is nothing on the map to carry it.
    EXPECT_EQ(nullptr, record->pKey);
    EXPECT_EQ(7, record->nDeviceId);
    EXPECT_FALSE(Logged("MAP_SetVehicleName"));
    FakeGeoboard::Config().insertVehicleResult = 0;
    FakeGeoboard::Calls().clear();
    view.UpdateVehicle(record, L"103.9", L"1.3", L"40 km/h", L"t", 100, L"<b>", 2);
    // The key is the record's own address, logged as a decimal number.
    const std::string key = std::to_string(reinterpret_cast<uintptr_t>(record));
    EXPECT_EQ(record, record->pKey);
    // The update notices the null key and first makes up for the insert, name and icon; only then
    // does the position follow, as it needs a vehicle on the map.
    EXPECT_EQ((Calls{"MAP_InsertVehicle " + key, "MAP_SetVehicleName " + key + " Bus",
                     "MAP_SetVehiIcon " + key + " " + std::to_string(bus->GetIconKind()),
                     "MAP_UpdateVehicle " + key + " 103.9 1.3 2 2 [40 km/h] [t] [<b>]"}),
              FakeGeoboard::Calls());
    // The log has not been cleared since the start, so this also shows that the refused insert
    // built no menu and the later one built it once.
    EXPECT_EQ((Calls{"menu 7"}), m_services.calls);
    FakeGeoboard::Calls().clear();
    view.PlaceVehicle(record);
    EXPECT_EQ((Calls{"MAP_SelectVehicle " + key}), FakeGeoboard::Calls()) << "no position to centre on";
    // With a position: an explicit locate centres at the zoom the map has; a selection (a position
    // alarm's marker) leaves the view where the operator put it.
    GPSVehiStatus status;
    memset(&status, 0, sizeof status);
    status.gps.nStatus = 1;
    status.gps.nLongitude = 103901000;
    status.gps.nLatitude = 1302000;
    bus->UpdateRunStatus(status, false);
    FakeGeoboard::Calls().clear();
    view.PlaceVehicle(record);
    // Zoom 0 leaves the map's zoom as it is. The position comes from the device's status, not from
    // the text given to UpdateVehicle before.
    EXPECT_EQ((Calls{"MAP_SelectVehicle " + key, "MAP_SetCenter 103.901000 1.302000 0"}), FakeGeoboard::Calls());
    FakeGeoboard::Calls().clear();
    view.SelectVehicle(record->pKey);
    EXPECT_EQ((Calls{"MAP_SelectVehicle " + key}), FakeGeoboard::Calls());
    FakeGeoboard::Calls().clear();
    view.DeleteMapVehicle(record);
    EXPECT_EQ((Calls{"MAP_DeleteVehicle " + key}), FakeGeoboard::Calls());
    // A null record has to be accepted, as a caller may hold one for a vehicle that was not
    // created.
    view.DeleteMapVehicle(nullptr);
}

TEST_F(MapViewTest, MenuClicksActOnTheClickedVehicleAndIgnoreFreedKeys)
{
    TestView& view = MakeView(1);
    MapVehicleRecord* bus = nullptr;
    MapVehicleRecord* phone = nullptr;
    view.CreateMapVehicle(bus, CDevStore::GetInstance().FindById(7), 0);
    view.CreateMapVehicle(phone, CDevStore::GetInstance().FindById(8), 0);
    // The key travels in wParam, the group in the low word of lParam and the item in the high
    // word. The click is posted, as a map on another thread would do, and pumped at once so that
    // its effects are there on return.
    auto click = [&](void* key, int group, int item) {
        ::PostMessageW(view.GetSafeHwnd(), WM_MAPVIEW_CLICK_MENU, reinterpret_cast<WPARAM>(key),
                       MAKELPARAM(group, item));
        DevTreeFake::Pump();
    };
    // Each row names what the three fakes must see, and an empty list means nothing at all. In
    // group 4 the item selects from the device's text ids, so item 0 of the bus (39781) and item 1
    // of the phone (16079) open windows, while 16070 and 16073 run as commands.
    struct Case {
        MapVehicleRecord** record;
        int group, item;
        Calls services, host, grid;
    } cases[] = {
        {&bus, 4, 1, {"command 16070 7"}, {}, {}},
        {&bus, 4, 4, {"command 16073 7"}, {}, {}},
        {&bus, 4, 0, {}, {"window 8 7 0 0"}, {}},
        {&phone, 4, 1, {}, {"window 10 3 8 0"}, {}},
        {&bus, 4, 9, {}, {}, {}},
        {&bus, 2, 0, {}, {"window 3 7 3 98"}, {}},
        {&bus, 2, 3, {}, {"window 3 7 3 2"}, {}},
        {&bus, 1, 0, {}, {"window 3 7 2 98"}, {}},
        {&phone, 3, 5, {}, {"window 0 8 0 0"}, {}},
        {&bus, 0, 2, {"viewmode 3"}, {}, {"free 7/2/1"}},
    };
    // The last row switches this to 3 and the fake keeps it, so a row added after it would start
    // from the new mode.
    m_services.viewMode = 1;
    m_host.dragMainStream = 1;
    m_grid.freeWindows = 4;
    for (const Case& c : cases) {
        m_services.calls.clear();
        m_host.calls.clear();
        m_grid.calls.clear();
        click(*c.record, c.group, c.item);
        EXPECT_EQ(c.services, m_services.calls) << c.group << "/" << c.item;
        EXPECT_EQ(c.host, m_host.calls) << c.group << "/" << c.item;
        EXPECT_EQ(c.grid, m_grid.calls) << c.group << "/" << c.item;
    }
    // A click posted before the vehicle left the map: its record is gone and nothing happens.
    void* freed = bus;
    view.DeleteMapVehicle(bus);
    m_services.calls.clear();
    m_host.calls.clear();
    // The same click ran command 16070 in the table, so the silence now shows that the key is
    // looked up among the live records before it is used. The made-up key in the next line would
    // crash if it were followed as a pointer.
    click(freed, 4, 1);
    click(reinterpret_cast<void*>(0x1234), 0, 0);
    EXPECT_TRUE(m_services.calls.empty());
    EXPECT_TRUE(m_host.calls.empty());
    // An alarm marker's only entry goes to the parent with its key.
    MapVehicleRecord* alarm = nullptr;
    EXPECT_EQ(1, view.InsertMarkerVehicle(alarm, L"Alarm", 3, TRUE));
    EXPECT_TRUE(Logged("MAP_SetVehiMenu " + std::to_string(reinterpret_cast<uintptr_t>(alarm)) + " 0"));
    // From here on the alarm link recognises the key, which is what sends the click to the parent
    // instead of to a device.
    m_alarms.alarmKey = alarm;
    click(alarm, 0, 0);
    ASSERT_EQ(1u, m_parent.received.size());
    EXPECT_EQ(static_cast<UINT>(WM_MAPVIEW_ALARM_MENU), m_parent.received[0].first);
    EXPECT_EQ(reinterpret_cast<WPARAM>(alarm), m_parent.received[0].second);
    FakeGeoboard::Calls().clear();
    EXPECT_EQ(1, view.UpdateAlarmMarker(alarm, L"103.1", L"1.1", L"t", L"p"));
    EXPECT_EQ(
        1u, FakeGeoboard::CallsStartingWith("MAP_UpdateVehicle " + std::to_string(reinterpret_cast<uintptr_t>(alarm)) +
                                            " 103.1 1.1 0 8 [] [t] [p]")
                .size());
    view.DeleteMapVehicle(alarm);
    view.DeleteMapVehicle(phone);
}

// The caption of a skinned button (its own painting) or of a plain one.
std::wstring CurrentText(HWND control)
{
    // FromHandlePermanent returns null for a window without its own CWnd object and, unlike
    // FromHandle, creates no temporary one. Such a plain button falls through to its window text.
    if (CWnd* known = CWnd::FromHandlePermanent(control))
        if (auto* skinned = dynamic_cast<CSkinButton*>(known))
            return skinned->GetCaption().GetString();
    return ::WindowText(control);
}

TEST_F(MapViewTest, HostFillsItselfWithTheMapAndPassesItsRequestsOn)
{
    CDlgMapHost host(&m_parent);
    ASSERT_TRUE(host.Create(IDD_MAP_HOST, &m_parent));
    host.SetWindowPos(nullptr, 0, 0, 600, 400, SWP_NOZORDER | SWP_SHOWWINDOW);
    CDlgMapView* view = host.GetMapView();
    ASSERT_TRUE(view);
    EXPECT_EQ(1, view->GetMode()) << "the host's map is the main map";
    // Window rectangles are in screen coordinates and client ones start at zero, so widths and
    // heights are compared, not corners.
    RECT inHost;
    view->GetWindowRect(&inHost);
    RECT client;
    host.GetClientRect(&client);
    EXPECT_EQ(client.right, inHost.right - inHost.left);
    EXPECT_EQ(client.bottom, inHost.bottom - inHost.top);
    ASSERT_TRUE(PumpUntil([&] { return view->IsMapLoaded() && Logged("MAP_ShowToolbar"); }));

    // The area tool's record goes to the track-in-fence query.
    view->OnMapMarker(4, L"103.1,103.2,103.2", L"1.1,1.1,1.2", L"00FF00");
    // The host turns the parent message into the query; the view itself only fills the record and
    // notifies.
    EXPECT_EQ((Calls{"geoquery 4 103.1,103.2,103.2 1.1,1.1,1.2"}), m_services.calls);
    // An alarm marker's menu: the search pane's side shows and takes the alarm's position.
    FakeGeoboard::Calls().clear();
    MapVehicleRecord* alarm = nullptr;
    // The marker must exist before the message, since the host asks the alarm link for the
    // position under this key.
    view->InsertMarkerVehicle(alarm, L"Alarm", 3, TRUE);
    m_alarms.alarmKey = alarm;
    ::SendMessageW(host.GetSafeHwnd(), WM_MAPVIEW_ALARM_MENU, reinterpret_cast<WPARAM>(alarm), 0);
    EXPECT_TRUE(host.IsPaneShown());
    EXPECT_EQ(L"103.85", std::wstring(host.GetSearchLongitude().GetString()));
    EXPECT_EQ(L"1.29", std::wstring(host.GetSearchLatitude().GetString()));
    // The pane was made for it, took the position as its centre and searched around it.
    ASSERT_NE(nullptr, host.GetResourcePane());
    CString centre;
    host.GetResourcePane()->GetDlgItemText(IDC_RESSEARCH_LONGITUDE, centre);
    EXPECT_EQ(L"103.85", std::wstring(centre.GetString()));
    host.GetResourcePane()->GetDlgItemText(IDC_RESSEARCH_MEMBERS, centre);
    EXPECT_EQ(L"0", std::wstring(centre.GetString()));
    // Tool 6 changes its look along with the pane, once for this opening.
    EXPECT_EQ((Calls{"MAP_ChangeToolbar 6 0"}), FakeGeoboard::CallsStartingWith("MAP_ChangeToolbar"));
    // Its close gives the map its whole room back; the next alarm's search shows it again.
    HWND close = ::GetDlgItem(host.GetResourcePane()->GetSafeHwnd(), IDC_RESSEARCH_CLOSE);
    ASSERT_NE(nullptr, close);
    // Reads the button's own style bit, since IsWindowVisible would also depend on its parents
    // being visible.
    EXPECT_TRUE(::GetWindowLongW(close, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(std::wstring(CLangTable::GetInstance()->GetString(69520)), CurrentText(close));
    ::SendMessageW(host.GetResourcePane()->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_RESSEARCH_CLOSE, BN_CLICKED),
                   reinterpret_cast<LPARAM>(close));
    // The wait pumps, so the pane may also be hidden by a message posted from the click's handler.
    ASSERT_TRUE(PumpUntil([&] { return !host.IsPaneShown(); }));
    EXPECT_FALSE(::GetWindowLongW(host.GetResourcePane()->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE);
    view->GetWindowRect(&inHost);
    // The host has not been resized, so the client size read at the start still applies.
    EXPECT_EQ(client.right, inHost.right - inHost.left);
    ::SendMessageW(host.GetSafeHwnd(), WM_MAPVIEW_ALARM_MENU, reinterpret_cast<WPARAM>(alarm), 0);
    EXPECT_TRUE(host.IsPaneShown());
    // The marker is removed while the view still exists, before the host takes it down.
    view->DeleteMapVehicle(alarm);
    host.DestroyWindow();
    EXPECT_EQ(nullptr, host.GetMapView());
}
