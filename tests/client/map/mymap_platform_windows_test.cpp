// The my-map page and the marker editor over the real linkdesk and the fake platform, the two maps
// recorded by the fake map component: areas drawn with tools 2 and 3 added, shown, listed and back at
// the next login; hidden and shown again; deleted from list, maps, store and the platform's table; a
// played track saved as a route.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <memory>
#include <string>
#include <vector>
#include "cdialog.h"
#include "devtreefakes.h"
#include "map/dlgmapview.h"
#include "map/dlgmarkereditor.h"
#include "map/dlgmymap.h"
#include "map/dlgtrackplayback.h"
#include "fakegeoboard.h"
#include "fakeloggedin.h"
#include "fakeplatform.h"
#include "fleetstore.h"
#include "map/gpsdatafiles.h"
#include "langtable.h"
#include "loggedinsuite.h"
#include "map/mapmarkerstore.h"
#include "map/mappanelsres.h"
#include "map/mapservices.h"
#include "maptestpump.h"
#include "shell/postloginloader.h"
#include "tempfolder.h"
#include "uiformat.h"
#include "windowtext.h"

namespace {
CString Text(int id) { return CString(CLangTable::GetInstance()->GetString(id).c_str()); }

// The operator names the object and presses OK at once; a refusal makes them give up.
class EditorForTest : public CDlgMarkerEditor {
public:
    EditorForTest(CWnd* parent, const CString& name) : CDlgMarkerEditor(parent), m_strName(name) {}
    BOOL OnInitDialog() override
    {
        CDlgMarkerEditor::OnInitDialog();
        start = ::ItemText(m_hWnd, IDC_MKED_START);
        end = ::ItemText(m_hWnd, IDC_MKED_END);
        SetDlgItemText(IDC_MKED_NAME, m_strName);
        // Posted, not sent: OK is handled by the modal loop once this function has returned. A
        // cancel queued behind it arrives when OK has already sent the add and the answer is still
        // to come.
        PostMessage(WM_COMMAND, IDOK, 0);
        if (cancelAfterOk)
            PostMessage(WM_COMMAND, IDCANCEL, 0);
        // A dialog still open long after that ends the case instead of holding it.
        SetTimer(1, 20000);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        if (id != 1)
            return CDlgMarkerEditor::OnTimer(id);
        KillTimer(1);
        // The extra text makes a comparison of the collected messages fail, and IDABORT counts as
        // a refusal in Services, so a stuck dialog shows up as a failed test.
        told.push_back(L"still open");
        EndDialog(IDABORT);
    }
    std::vector<CString> told;
    CString start, end, titleAtAnswer;
    bool cancelAfterOk = false;

protected:
    void TellUser(const CString& text) override
    {
        told.push_back(text);
        const std::wstring title = ::WindowText(m_hWnd);
        // The title is taken at the moment of the message, while it still shows the saving state,
        // because the window is gone once DoModal returns.
        titleAtAnswer = title;
        // Text 10030 is the one given on success, and the editor closes by itself after it. After
        // another text it would stay open, so a cancel is posted to end the modal loop.
        if (text != Text(10030))
            PostMessage(WM_COMMAND, IDCANCEL, 0);
    }

private:
    CString m_strName;
};

class MyMapForTest : public CDlgMyMap {
public:
    using CDlgMyMap::CDlgMyMap;
    std::vector<CString> told;
    std::vector<CString> menuItems;

protected:
    void TellUser(const CString& text) override { told.push_back(text); }
    // The operator picks the menu's first entry.
    UINT TrackMenu(HMENU menu) override
    {
        // The list holds the last menu shown. Returning the first entry's command id acts as a
        // click on it, and 0 as a menu closed without a choice.
        menuItems.clear();
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            menuItems.push_back(text);
        }
        return menuItems.empty() ? 0 : ::GetMenuItemID(menu, 0);
    }
};

// The map services that the windows under test call back into. It runs the editor through
// EditorForTest, copies out what the editor showed and said, and passes an accepted object on to
// the my-map page. The pointers belong to the fixture, which sets and clears them around the life
// of the windows.
class Services : public CMapServices {
public:
    bool RunMarkerEditor(int kind, const CString& lons, const CString& lats, const CString& colour,
                         MapMarkerRecord& marker) const override
    {
        EditorForTest editor(parent, name);
        editor.cancelAfterOk = cancelAfterOk;
        editor.SetMode(CDlgMarkerEditor::kModeMarker);
        editor.Init(kind, lons, lats, colour);
        const INT_PTR result = editor.DoModal();
        // Taken before the result is looked at, so the tests can read the messages of a refused
        // attempt too.
        Keep(editor);
        if (result != IDOK)
            return false;
        marker = editor.GetRecord();
        return true;
    }
    void AddToMyMap(const MapMarkerRecord& marker) const override
    {
        // The page is null while the fixture builds or takes down the windows; the object is then
        // dropped.
        if (myMap)
            myMap->AddMarker(marker);
    }
    bool RunRouteEditor(const CString& lons, const CString& lats, MapRouteRecord& route) const override
    {
        EditorForTest editor(parent, name);
        editor.SetMode(CDlgMarkerEditor::kModeRoute);
        editor.Init(MAP_SHAPE_ROUTE, lons, lats, L"FF0000");
        const INT_PTR result = editor.DoModal();
        Keep(editor);
        if (result != IDOK)
            return false;
        // Copied out because the editor and its route end with this function.
        std::memcpy(&route, &editor.GetRoute(), sizeof route);
        return true;
    }
    void AddRouteToMyMap(const MapRouteRecord& route) const override
    {
        if (myMap)
            myMap->AddRoute(route);
    }
    CDlgMapView* GetMapView(int which) const override { return which == 0 ? main : which == 1 ? second : nullptr; }
    void Keep(const EditorForTest& editor) const
    {
        told = editor.told;
        start = editor.start;
        end = editor.end;
        title = editor.titleAtAnswer;
    }

    CWnd* parent = nullptr;
    CDlgMyMap* myMap = nullptr;
    CDlgMapView* main = nullptr;
    CDlgMapView* second = nullptr;
    CString name;
    bool cancelAfterOk = false;
    mutable std::vector<CString> told;
    mutable CString start, end, title;
};

// The track page with its message boxes replaced: the text numbers are collected and OK is
// returned at once. The vehicle chooser answers no, so a test has to call SetVehicle itself.
class PanelForTest : public CDlgTrackPlayback {
public:
    using CDlgTrackPlayback::CDlgTrackPlayback;
    std::vector<int> messages;

protected:
    int ShowMessage(int textId, int) override
    {
        messages.push_back(textId);
        return IDOK;
    }
    void ShowText(LPCWSTR) override {}
    bool ChooseVehicle(int&) override { return false; }
};

class Parent : public CDialog {
public:
    Parent() : CDialog(IDD_FIXED_GPS) {}
};

// One fake platform and one login serve the whole suite, while windows, maps and services are made
// anew for each test. What an earlier test left in the platform's table or log may still be there,
// so the tests compare counts with those read before the action or look for their own id and name.
class MyMapOnPlatform : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        StartLoggedInSuite(platform, 4);
        // A failed ASSERT inside the helper ends the helper alone, so the failure is asked for
        // here before going on.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(0, LINKDESK_MCStartWork());
    }
    static void TearDownTestSuite()
    {
        LINKDESK_MCStopWork();
        StopLoggedInSuite(platform);
    }
    void SetUp() override
    {
        host.flag5 = true;
        CDevTreeHost::Install(&host);
        // Both the host and the services are installed before a window exists, so nothing created
        // below runs without them.
        CMapServices::Install(&services);
        ASSERT_TRUE(parent.Create(IDD_FIXED_GPS, nullptr));
        services.parent = &parent;
        // The download comes first: MakeView waits until its map has at least one point, and the
        // points come from the store that this fills.
        ASSERT_TRUE(DownloadMapTable());
        main = MakeView(1);
        second = MakeView(0);
        ASSERT_TRUE(main && second);
        services.main = main.get();
        services.second = second.get();
        ASSERT_TRUE(myMap.Create(IDD_MY_MAP, &parent));
        services.myMap = &myMap;
        myMap.RefreshLists();
    }
    void TearDown() override
    {
        // The service pointers are cleared ahead of the windows they point to, and the maps and
        // the page go before their parent. The loader is stopped while its sink window still
        // exists. The services and the host, which are members of this fixture, are uninstalled
        // last, when these windows can no longer call them.
        services.myMap = nullptr;
        myMap.DestroyWindow();
        services.main = services.second = nullptr;
        second.reset();
        main.reset();
        parent.DestroyWindow();
        DevTreeFake::Pump();
        m_loader.StopAll();
        if (m_sink)
            DestroyWindow(m_sink);
        CMapServices::Install(nullptr);
        CDevTreeHost::Install(nullptr);
    }
    // The map table as a login downloads it into the store.
    bool DownloadMapTable()
    {
        // The sink is made once and used again by later downloads in the same test. It is a
        // message-only window whose procedure is swapped for SinkProc, which sets the flag when
        // the marker step reports.
        if (!m_sink) {
            m_sink = CreateWindowExW(0, L"STATIC", L"loader", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            SetWindowLongPtrW(m_sink, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SinkProc));
        }
        m_loader.SetWindow(m_sink, WM_APP + 1);
        // Cleared before the start, or the report of an earlier download would end the wait at
        // once.
        s_tableDone = false;
        m_loader.StartMapMarkers();
        return PumpUntil([&] { return s_tableDone; });
    }
    std::unique_ptr<CDlgMapView> MakeView(int mode)
    {
        auto view = std::make_unique<CDlgMapView>(&parent);
        view->SetMode(mode);
        if (!view->Create(IDD_MAP_VIEW, &parent))
            return nullptr;
        CDlgMapView* v = view.get();
        // A map counts as ready when it is loaded and its user layer has a point; with no points
        // in the store this wait would not succeed.
        if (!PumpUntil([&] { return v->IsMapLoaded() && v->GetUserLayer().GetPointCount() > 0; }))
            return nullptr;
        return view;
    }
    // The track page's map made again: it fills itself from the store.
    bool RemakeSecondMap()
    {
        // The pointer is cleared first so that GetMapView does not hand out the view being
        // destroyed.
        services.second = nullptr;
        second.reset();
        second = MakeView(0);
        services.second = second.get();
        return second != nullptr;
    }
    // Rows move as the lists change, so a test finds an object by its id; -1 means the list does
    // not have it.
    int RowOf(int list, int id)
    {
        CStatusListCtrl& control = myMap.GetList(list);
        for (int row = 0; row < control.GetItemCount(); ++row)
            if (control.GetItemId(row) == id)
                return row;
        return -1;
    }
    void Select(int list, int row)
    {
        CStatusListCtrl& control = myMap.GetList(list);
        control.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    void Notify(int list, UINT code, int row, int column)
    {
        // Indexed by list number, so the order has to be that of kListPoints, kListRoutes and
        // kListAreas.
        static const int ids[3] = {CDlgMyMap::IDC_POINTS, CDlgMyMap::IDC_ROUTES, CDlgMyMap::IDC_AREAS};
        NMITEMACTIVATE nm = {};
        nm.hdr = {myMap.GetList(list).m_hWnd, static_cast<UINT_PTR>(ids[list]), code};
        nm.iItem = row;
        nm.iSubItem = column;
        // Sent, not posted, so the page has handled the notification when this returns and a test
        // can check the result on the next line.
        myMap.SendMessage(WM_NOTIFY, ids[list], reinterpret_cast<LPARAM>(&nm));
    }
    size_t LogCount(const std::string& part)
    {
        size_t n = 0;
        for (const std::string& line : platform->Log())
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    // An area drawn on the main map with the tool of `kind` and named in the editor; its new id.
    int DrawArea(int kind, const wchar_t* name, const wchar_t* lons, const wchar_t* lats)
    {
        services.name = name;
        services.told.clear();
        const size_t areas = main->GetUserLayer().GetAreaCount();
        // This call returns after the editor has closed and the services have passed the area on,
        // so the counts can be compared at once. The new row is taken to be the last; unless the
        // map gained exactly one area the result is -1.
        main->OnMapMarker(kind, lons, lats, L"00FF00");
        return main->GetUserLayer().GetAreaCount() == areas + 1
                   ? myMap.GetList(CDlgMyMap::kListAreas)
                         .GetItemId(myMap.GetList(CDlgMyMap::kListAreas).GetItemCount() - 1)
                   : -1;
    }

    static CFakePlatform* platform;
    // Members are destroyed in reverse order, so the fake map component, the host and the services
    // outlive the windows declared after them.
    FakeGeoboardScope geoboard;
    DevTreeFake::RecordingHost host;
    Services services;
    Parent parent;
    MyMapForTest myMap;
    std::unique_ptr<CDlgMapView> main, second;
    CPostLoginLoader m_loader;
    HWND m_sink = nullptr;
    static bool s_tableDone;
    static LRESULT CALLBACK SinkProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_APP + 1 && wParam == LOADER_STEP_MARKERS)
            s_tableDone = true;
        return DefWindowProcW(hWnd, message, wParam, lParam);
    }
};
CFakePlatform* MyMapOnPlatform::platform;
bool MyMapOnPlatform::s_tableDone = false;
}  // namespace

TEST_F(MyMapOnPlatform, AreasOfToolsTwoAndThreeAreAddedShownOnBothMapsListedAndBackAtTheNextLogin)
{
    struct Case {
        int kind;
        const wchar_t *name, *lons, *lats, *title, *first, *last;
    };
    // The rectangle is given by two corners and the polygon by its whole list; the editor shows
    // the first and last pair of each.
    const Case cases[] = {
        {2, L"Yard two", L"103.801,103.811", L"1.301,1.311", L"Add rectangle - Saving...", L"103.801,1.301",
         L"103.811,1.311"},
        {3, L"Pond three", L"103.821,103.831,103.841", L"1.321,1.331,1.311", L"Add polygon - Saving...",
         L"103.821,1.321", L"103.841,1.311"},
    };
    std::vector<int> ids;
    for (const Case& c : cases) {
        const int id = DrawArea(c.kind, c.name, c.lons, c.lats);
        ASSERT_GE(id, static_cast<int>(CFakeMapTable::kFirstNewId)) << c.kind;
        ids.push_back(id);
        // Exactly one message is expected: a refusal or the timeout would leave another text here.
        EXPECT_EQ(std::vector<CString>{Text(10030)}, services.told);
        EXPECT_EQ(CString(c.title), services.title);
        EXPECT_EQ(CString(c.first), services.start);
        EXPECT_EQ(CString(c.last), services.end);
        const std::string name = DevTreeFake::Narrow(c.name);
        // The test editor fills in nothing but the name, so type 7 is the one sent when none is
        // picked; the colour is the one DrawArea passes.
        EXPECT_EQ(1u, LogCount("map marker " + std::to_string(id) + " added: " + name + " shape " +
                               std::to_string(c.kind) + " type 7 colour 00FF00"));
        // The flag is FALSE for an area and TRUE for a point.
        EXPECT_TRUE(main->GetUserLayer().HasMarker(id, FALSE));
        EXPECT_TRUE(second->GetUserLayer().HasMarker(id, FALSE)) << "the other map shows it too";
        const int row = RowOf(CDlgMyMap::kListAreas, id);
        ASSERT_GE(row, 0);
        EXPECT_TRUE(myMap.GetList(CDlgMyMap::kListAreas).GetCheck(row));
        EXPECT_EQ(CString(c.name), myMap.GetList(CDlgMyMap::kListAreas).GetItemText(row, 0));
        MapMarkerRecord kept = {};
        ASSERT_TRUE(CMapMarkerStore::GetInstance().FindArea(id, &kept));
        EXPECT_EQ(c.kind, kept.nShapeKind);
        EXPECT_TRUE(platform->MapTable().Has(static_cast<uint32_t>(id)));
    }
    // The next login's map table brings both back.
    for (int id : ids)
        CMapMarkerStore::GetInstance().RemoveArea(id);
    // The areas were taken out of the store just above, so finding them again proves that they
    // came with the download.
    ASSERT_TRUE(DownloadMapTable());
    for (size_t i = 0; i < ids.size(); ++i) {
        MapMarkerRecord kept = {};
        ASSERT_TRUE(CMapMarkerStore::GetInstance().FindArea(ids[i], &kept)) << ids[i];
        EXPECT_EQ(DevTreeFake::Narrow(cases[i].name), std::string(kept.szName));
        EXPECT_STREQ(DevTreeFake::Narrow(cases[i].lons).c_str(), kept.szLongitude);
    }
    myMap.RefreshLists();
    for (int id : ids)
        EXPECT_GE(RowOf(CDlgMyMap::kListAreas, id), 0);
}

// Cancel pressed while the server has the new area does not lose it: the editor closes with the answer
// and the area is listed and shown like any other.
TEST_F(MyMapOnPlatform, CancelWhileTheAddIsPendingKeepsTheAnswerAndAddsTheArea)
{
    // The cancel reaches the editor while it waits for the platform's answer. The editor has to
    // finish the add, since the platform already has the area and dropping the answer would leave
    // it out of the list and the maps.
    services.cancelAfterOk = true;
    const int id = DrawArea(2, L"Late gate", L"103.871,103.881", L"1.371,1.381");
    services.cancelAfterOk = false;
    ASSERT_GE(id, static_cast<int>(CFakeMapTable::kFirstNewId));
    EXPECT_EQ(std::vector<CString>{Text(10030)}, services.told);
    EXPECT_EQ(1u, LogCount("map marker " + std::to_string(id) + " added: Late gate"));
    EXPECT_TRUE(main->GetUserLayer().HasMarker(id, FALSE));
    EXPECT_GE(RowOf(CDlgMyMap::kListAreas, id), 0);
    EXPECT_TRUE(CMapMarkerStore::GetInstance().FindArea(id, nullptr));
}

TEST_F(MyMapOnPlatform, ABlankNameIsRefusedAndATrimmedOneKept)
{
    const size_t added = LogCount("added: ");
    EXPECT_EQ(-1, DrawArea(2, L"    ", L"103.85,103.86", L"1.35,1.36"));
    EXPECT_EQ(std::vector<CString>{Text(69407)}, services.told);
    EXPECT_EQ(added, LogCount("added: ")) << "nothing went to the platform";
    const int id = DrawArea(2, L"  Gate  ", L"103.85,103.86", L"1.35,1.36");
    ASSERT_GT(id, 0);
    MapMarkerRecord kept = {};
    ASSERT_TRUE(CMapMarkerStore::GetInstance().FindArea(id, &kept));
    EXPECT_STREQ("Gate", kept.szName);
}

TEST_F(MyMapOnPlatform, AnUntickedAreaLeavesBothMapsAndStaysOffWhenAMapFillsItselfAgain)
{
    const int depot = 4;  // the platform's seeded area
    myMap.ShowList(CDlgMyMap::kListAreas);
    const int row = RowOf(CDlgMyMap::kListAreas, depot);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(main->GetUserLayer().HasMarker(depot, FALSE));
    ASSERT_TRUE(second->GetUserLayer().HasMarker(depot, FALSE));
    Select(CDlgMyMap::kListAreas, row);
    // Selecting on the map is counted from here: unticking must add no call and ticking again
    // exactly one, though two maps show the area.
    const size_t selects = FakeGeoboard::CallsStartingWith("MAP_SelectMarker").size();
    Notify(CDlgMyMap::kListAreas, NM_CLICK, row, 0);
    EXPECT_FALSE(myMap.GetList(CDlgMyMap::kListAreas).GetCheck(row));
    EXPECT_FALSE(main->GetUserLayer().HasMarker(depot, FALSE));
    EXPECT_FALSE(second->GetUserLayer().HasMarker(depot, FALSE));
    EXPECT_EQ(selects, FakeGeoboard::CallsStartingWith("MAP_SelectMarker").size()) << "unticked: nothing more";

    // A map made again fills itself from the store without it.
    ASSERT_TRUE(RemakeSecondMap());
    EXPECT_FALSE(second->GetUserLayer().HasMarker(depot, FALSE));
    // Points are there, so the map did fill itself and the area is not missing merely because the
    // map is empty.
    EXPECT_GT(second->GetUserLayer().GetPointCount(), 0u);

    // A click elsewhere in the row only selects; on the name it comes back on both and is selected.
    Notify(CDlgMyMap::kListAreas, NM_CLICK, row, 1);
    EXPECT_FALSE(main->GetUserLayer().HasMarker(depot, FALSE));
    Notify(CDlgMyMap::kListAreas, NM_CLICK, row, 0);
    EXPECT_TRUE(myMap.GetList(CDlgMyMap::kListAreas).GetCheck(row));
    EXPECT_TRUE(main->GetUserLayer().HasMarker(depot, FALSE));
    EXPECT_TRUE(second->GetUserLayer().HasMarker(depot, FALSE));
    EXPECT_EQ(selects + 1, FakeGeoboard::CallsStartingWith("MAP_SelectMarker").size());
}

TEST_F(MyMapOnPlatform, ADeletedAreaLeavesListMapsStoreAndTableWhileASecondDeleteWaits)
{
    const int id = DrawArea(3, L"Old lot", L"103.871,103.881,103.891", L"1.371,1.381,1.371");
    ASSERT_GT(id, 0);
    myMap.ShowList(CDlgMyMap::kListAreas);
    const int row = RowOf(CDlgMyMap::kListAreas, id);
    ASSERT_GE(row, 0);
    Select(CDlgMyMap::kListAreas, row);
    // The test menu picks its first entry within this call, so the delete is already sent and
    // pending on return, and its answer is handled when messages are pumped.
    Notify(CDlgMyMap::kListAreas, NM_RCLICK, row, 0);
    EXPECT_EQ(std::vector<CString>{Text(69107)}, myMap.menuItems);
    ASSERT_TRUE(myMap.IsDeletePending());

    // Before the answer: the point list is shown and a point's delete asked; it must wait.
    myMap.ShowList(CDlgMyMap::kListPoints);
    const int points = myMap.GetList(CDlgMyMap::kListPoints).GetItemCount();
    ASSERT_GT(points, 0);
    const int pointId = myMap.GetList(CDlgMyMap::kListPoints).GetItemId(0);
    Select(CDlgMyMap::kListPoints, 0);
    // This second request is refused without a message: the one text collected below belongs to
    // the first delete.
    Notify(CDlgMyMap::kListPoints, NM_RCLICK, 0, 0);
    // The area's answer arrives with the point list in view, so the page has to remember which
    // list the request came from rather than use the visible one.
    ASSERT_TRUE(PumpUntil([&] { return !myMap.IsDeletePending(); }));

    EXPECT_EQ(std::vector<CString>{Text(10031)}, myMap.told);
    EXPECT_EQ(1u, LogCount("map marker " + std::to_string(id) + " deleted"));
    EXPECT_EQ(0u, LogCount("map marker " + std::to_string(pointId) + " deleted")) << "the second delete was refused";
    EXPECT_EQ(-1, RowOf(CDlgMyMap::kListAreas, id)) << "the answer acts on the list it was sent from";
    EXPECT_EQ(points, myMap.GetList(CDlgMyMap::kListPoints).GetItemCount());
    EXPECT_TRUE(myMap.GetList(CDlgMyMap::kListAreas).IsWindowEnabled());
    EXPECT_FALSE(main->GetUserLayer().HasMarker(id, FALSE));
    EXPECT_FALSE(second->GetUserLayer().HasMarker(id, FALSE));
    EXPECT_TRUE(main->GetUserLayer().HasMarker(pointId, TRUE));
    EXPECT_FALSE(CMapMarkerStore::GetInstance().FindArea(id, nullptr));
    EXPECT_TRUE(CMapMarkerStore::GetInstance().FindPoint(pointId, nullptr));
    EXPECT_FALSE(platform->MapTable().Has(static_cast<uint32_t>(id)));

    // Neither a map filling itself again nor the next login brings it back.
    ASSERT_TRUE(RemakeSecondMap());
    EXPECT_FALSE(second->GetUserLayer().HasMarker(id, FALSE));
    ASSERT_TRUE(DownloadMapTable());
    EXPECT_FALSE(CMapMarkerStore::GetInstance().FindArea(id, nullptr));
}

TEST_F(MyMapOnPlatform, APlayedTrackSavedAsARouteShowsOnTheMainMapAndInTheRouteList)
{
    TempFolder temp;
    CGpsDataFiles::GetInstance().PrepareFolder(temp.Path().c_str(), L"127.0.0.1", L"tracker");
    PanelForTest panel;
    ASSERT_TRUE(panel.Create(IDD_TRACK_PLAYBACK, &parent));
    panel.SetVehicle(platform->Fleet().Vehicles()[0].nId);
    const SYSTEMTIME start = FakeLoggedIn::Time(2026, 12, 14, 8, 0, 0);
    const SYSTEMTIME end = FakeLoggedIn::Time(2026, 12, 14, 8, 30, 0);
    for (int id : {IDC_TRKPLAY_START_DATE, IDC_TRKPLAY_START_TIME})
        ::SendDlgItemMessageW(panel.m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&start));
    for (int id : {IDC_TRKPLAY_END_DATE, IDC_TRKPLAY_END_TIME})
        ::SendDlgItemMessageW(panel.m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&end));
    // Too few points: the editor does not open.
    services.name = L"Morning run";
    // No search has run, so the panel holds no points: it gives text 39669 and the services are
    // not asked for an editor.
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRKPLAY_ROUTE, BN_CLICKED), 0);
    EXPECT_EQ(std::vector<int>{39669}, panel.messages);
    EXPECT_TRUE(services.told.empty());

    panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRKPLAY_SEARCH, BN_CLICKED), 0);
    ASSERT_TRUE(PumpUntil([&] { return !panel.GetQuery().IsRunning(); }));
    const std::vector<TrackPointRecord*> kept = panel.GetKeptPoints();
    ASSERT_GE(kept.size(), 2u);
    // The expected ends are formatted from the first and last kept points, so the check does not
    // rest on the particular track the fake platform supplies.
    const CString first = FormatGpsLongitude(kept.front()->gps) + L"," + FormatGpsLatitude(kept.front()->gps);
    const CString last = FormatGpsLongitude(kept.back()->gps) + L"," + FormatGpsLatitude(kept.back()->gps);
    const size_t routes = main->GetUserLayer().GetRouteCount();
    // The whole save runs inside this call: the editor opens, the platform answers, and the route
    // is passed to the map and the list before it returns.
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRKPLAY_ROUTE, BN_CLICKED), 0);
    EXPECT_EQ(std::vector<CString>{Text(10030)}, services.told);
    EXPECT_EQ(Text(69414), services.title) << "a route keeps its title while it is saved";
    EXPECT_EQ(first, services.start);
    EXPECT_EQ(last, services.end);
    ASSERT_EQ(routes + 1, main->GetUserLayer().GetRouteCount());
    CStatusListCtrl& list = myMap.GetList(CDlgMyMap::kListRoutes);
    ASSERT_GT(list.GetItemCount(), 0);
    const int id = list.GetItemId(list.GetItemCount() - 1);
    EXPECT_GE(id, static_cast<int>(CFakeMapTable::kFirstNewId));
    EXPECT_TRUE(list.GetCheck(list.GetItemCount() - 1));
    EXPECT_EQ(CString(L"Morning run"), list.GetItemText(list.GetItemCount() - 1, 0));
    EXPECT_TRUE(main->GetUserLayer().HasRoute(id));
    EXPECT_EQ(1u, LogCount("map route " + std::to_string(id) + " added: Morning run colour FF0000 points " +
                           std::to_string(kept.size())));
    auto route = std::make_unique<MapRouteRecord>();
    ASSERT_TRUE(CMapMarkerStore::GetInstance().FindRoute(id, route.get()));
    EXPECT_EQ(MAP_SHAPE_ROUTE, route->head.nShapeKind);
    EXPECT_STREQ("FF0000", route->head.szColor);
    EXPECT_TRUE(platform->MapTable().Has(static_cast<uint32_t>(id)));

    // Deleted from the route list: it leaves the map, the list, the store and the table.
    myMap.told.clear();
    myMap.ShowList(CDlgMyMap::kListRoutes);
    const int row = RowOf(CDlgMyMap::kListRoutes, id);
    ASSERT_GE(row, 0);
    Select(CDlgMyMap::kListRoutes, row);
    Notify(CDlgMyMap::kListRoutes, NM_RCLICK, row, 0);
    ASSERT_TRUE(PumpUntil([&] { return !myMap.IsDeletePending(); }));
    EXPECT_EQ(std::vector<CString>{Text(10031)}, myMap.told);
    EXPECT_FALSE(main->GetUserLayer().HasRoute(id));
    EXPECT_EQ(routes, main->GetUserLayer().GetRouteCount());
    EXPECT_EQ(-1, RowOf(CDlgMyMap::kListRoutes, id));
    EXPECT_FALSE(CMapMarkerStore::GetInstance().FindRoute(id, nullptr));
    EXPECT_FALSE(platform->MapTable().Has(static_cast<uint32_t>(id)));
    // The panel is a local object and was created under the fixture's parent, so it is closed
    // here, before TearDown destroys that window.
    panel.DestroyWindow();
}
