// The resource search pane over the fake platform's fleet and map points: searched around a depot, it
// lists the online mobile terminals inside and the extinguishers of the points inside.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "cdialog.h"
#include "devtreefakes.h"
#include "map/dlgresourcesearch.h"
#include "fakefleet.h"
#include "fakegeoqueries.h"
#include "fleetstore.h"
#include "map/geoqueryres.h"
#include "langtable.h"
#include "map/mapmarkerstore.h"
#include "map/mappanelsres.h"
#include "map/mapservices.h"

namespace {

const int kFleet = 300;
// Must agree with the text typed into the radius field below: the expected lists are built with
// this number, the pane's with the text.
const double kRadius = 2500;

// Replaces the map's services for a test: it counts the calls and keeps the arguments of the last
// dispatch. The fields are mutable because the overridden methods are const.
class RecordingServices : public CMapServices {
public:
    mutable std::vector<std::pair<int, CString>> dispatched;
    mutable int32_t longitude = 0, latitude = 0;
    mutable int dispatches = 0, viewers = 0;
    void DispatchToMembers(int32_t lon, int32_t lat, const std::vector<std::pair<int, CString>>& members) const override
    {
        ++dispatches;
        longitude = lon;
        latitude = lat;
        dispatched = members;
    }
    void ShowPictureViewer() const override { ++viewers; }
};

// Metres between two positions on a sphere of the WGS-84 equatorial radius, worked out here.
double Metres(double lon1, double lat1, double lon2, double lat2)
{
    const double k = 3.14159265358979323846 / 180;
    // Haversine terms: the sines of half the latitude difference and half the longitude
    // difference. This form stays accurate over short distances, where an arccosine formula would
    // lose digits. One degree of latitude comes to about 111,319 m.
    const double a = std::sin((lat2 - lat1) * k / 2), b = std::sin((lon2 - lon1) * k / 2);
    return 2 * std::asin(std::sqrt(a * a + std::cos(lat1 * k) * std::cos(lat2 * k) * b * b)) * 6378137.0;
}

std::wstring Degrees(int32_t millionths)
{
    wchar_t text[32];
    // Six decimals keep every millionth: 103850000 becomes 103.850000, so the centre put into the
    // pane can come back unchanged in the dispatch. Even the longest int32_t value, -2147.483648,
    // fits the buffer.
    _snwprintf(text, 32, L"%f", millionths / 1e6);
    return text;
}

class ResourcePane : public ::testing::Test {
protected:
    // The vehicles must be in the store before FindById can return them for a status, and the
    // parent window must exist before the pane is created in it.
    void SetUp() override
    {
        CLangTable::GetInstance()->SetLanguageFile(VX_ENGLISH_TEXTS);
        MergeFleet(fleet);
        const uint32_t packed = CFakeFleet::PackTime(2026, 12, 15, 8, 0, 0);
        // The moment 600 is also the one the test gives to fleet.Motion, so stored and expected
        // positions agree. All vehicles share one packed time.
        for (size_t i = 0; i < fleet.Vehicles().size(); ++i)
            CDevStore::GetInstance()
                .FindById(fleet.Vehicles()[i].nId)
                ->UpdateRunStatus(FleetRecord<GPSVehiStatus>(fleet.StatusRecord(i, 600, packed)), false);
        // Point 0, the depot, is stored first; the test relies on this when it looks for the depot
        // in the last row.
        for (const std::string& point : CFakeGeoQueries::ResourcePoints(fleet.Routes())) {
            const MapMarkerRecord record = FleetRecord<MapMarkerRecord>(point);
            CMapMarkerStore::GetInstance().PutPoint(&record);
        }
        // The pointer is to a member of this fixture, so TearDown takes it out again before the
        // member is destroyed.
        CMapServices::Install(&services);
        ASSERT_TRUE(parent.Create(IDD_FIXED_GPS, nullptr));
        ASSERT_TRUE(pane.Create(CDlgResourceSearch::IDD, &parent));
        parent.ShowWindow(SW_SHOW);
        pane.SetWindowPos(nullptr, 0, 0, 284, 600, SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    void TearDown() override
    {
        // The child goes before its parent. The device store is shared by the whole process and is
        // emptied so that no vehicle is left for the next test.
        pane.DestroyWindow();
        parent.DestroyWindow();
        CMapServices::Install(nullptr);
        CDevStore::GetInstance().DeleteAll();
        DevTreeFake::Pump();
    }
    std::wstring Item(int id)
    {
        CString text;
        pane.GetDlgItemText(id, text);
        return text.GetString();
    }
    // SendMessage runs the handler before it returns, so a test can check the outcome on the next
    // line. The command goes straight to the pane, so a disabled button would not hold it back.
    void Click(int id) { pane.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    CFakeFleet fleet{kFleet};
    RecordingServices services;
    CDialog parent{IDD_FIXED_GPS};
    CDlgResourceSearch pane;
};

}  // namespace

TEST_F(ResourcePane, SearchedAroundADepotItListsTheMembersInsideAndTheExtinguisherTotal)
{
    EXPECT_EQ(L"1000", Item(IDC_RESSEARCH_RADIUS));
    EXPECT_EQ(L"0", Item(IDC_RESSEARCH_MEMBERS));
    EXPECT_TRUE(pane.IsMemberListShown());
    int32_t depotLon, depotLat;
    CFakeGeoQueries::PointPosition(fleet.Routes(), 0, depotLon, depotLat);
    pane.SetCentre(Degrees(depotLon).c_str(), Degrees(depotLat).c_str());
    pane.SetDlgItemText(IDC_RESSEARCH_RADIUS, L"2500");
    Click(IDC_RESSEARCH_SEARCH);

    // The members: online mobile terminals of the fleet within the radius (none close to its edge).
    std::vector<int> expected;
    for (size_t i = 0; i < fleet.Vehicles().size(); ++i) {
        const CFakeFleet::Vehicle& v = fleet.Vehicles()[i];
        const CFakeRoutes::State s = fleet.Motion(i, 600);
        const double d = Metres(depotLon / 1e6, depotLat / 1e6, s.nLongitude / 1e6, s.nLatitude / 1e6);
        // Half a metre is added before the comparison, so a vehicle between 2498.5 m and 2500.5 m
        // from the depot stops the test: there a tiny difference in arithmetic could put it on
        // either side of the radius.
        ASSERT_GT(std::fabs(d + 0.5 - kRadius), 1.0) << "vehicle " << i << " lies on the edge";
        if (v.nType == 2 && v.bOnline && d + 0.5 < kRadius)
            expected.push_back(v.nId);
    }
    // With no member, two empty lists would compare equal and the later steps would have no row 0
    // to click.
    ASSERT_FALSE(expected.empty()) << "some members drive near the depot";
    CStatusListCtrl& members = pane.GetMemberList();
    std::vector<int> listed;
    for (int row = 0; row < members.GetItemCount(); ++row) {
        listed.push_back(members.GetItemId(row));
        EXPECT_TRUE(members.GetCheck(row));
    }
    // Only the set of members is checked, so both lists are sorted and the order of the rows is
    // left open.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, listed);
    EXPECT_EQ(std::to_wstring(expected.size()), Item(IDC_RESSEARCH_MEMBERS));

    // The extinguishers of the points within the radius.
    long total = 0;
    // The depot itself is at distance 0, and 0.5 < 2500, so this ends at 1 or more and the row
    // inside - 1 read below exists.
    int inside = 0;
    for (int p = 0; p < CFakeGeoQueries::kPointCount; ++p) {
        int32_t lon, lat;
        CFakeGeoQueries::PointPosition(fleet.Routes(), p, lon, lat);
        if (Metres(depotLon / 1e6, depotLat / 1e6, lon / 1e6, lat / 1e6) + 0.5 < kRadius) {
            total += CFakeGeoQueries::Extinguishers(p);
            ++inside;
        }
    }
    EXPECT_EQ(std::to_wstring(total), Item(IDC_RESSEARCH_TOTAL));
    ASSERT_EQ(inside, pane.GetPointList().GetItemCount());
    EXPECT_EQ(L"12", std::wstring(pane.GetPointList().GetItemText(inside - 1, 1).GetString()))
        << "the depot itself, listed last as the first point stored";
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(pane.m_hWnd, IDC_RESSEARCH_SEARCH)));

    // The lists switch with their buttons.
    Click(IDC_RESSEARCH_SHOW_POINTS);
    EXPECT_FALSE(pane.IsMemberListShown());
    EXPECT_TRUE(::IsWindowVisible(pane.GetPointList().GetSafeHwnd()));
    EXPECT_FALSE(::IsWindowVisible(members.GetSafeHwnd()));
    Click(IDC_RESSEARCH_SHOW_MEMBERS);
    EXPECT_TRUE(::IsWindowVisible(members.GetSafeHwnd()));
    // The rectangle comes in screen coordinates; its two corners are mapped as points into the
    // pane, so top is the distance from the upper edge of the pane's client area.
    RECT list;
    ::GetWindowRect(members.GetSafeHwnd(), &list);
    ::MapWindowPoints(nullptr, pane.m_hWnd, reinterpret_cast<POINT*>(&list), 2);
    EXPECT_EQ(CDlgResourceSearch::kTopHeight, list.top);

    // A click on a member's name unticks it; the dispatch gets the ticked ones and the centre.
    RECT cell = {};
    // Subitem 2 is the cell with the name. The click is placed 5 pixels from its left edge and
    // halfway down.
    ListView_GetSubItemRect(members.GetSafeHwnd(), 0, 2, LVIR_BOUNDS, &cell);
    // The notice is built by hand and sent to the pane in the list's name, so no real mouse input
    // is needed.
    NMITEMACTIVATE click = {};
    click.hdr.hwndFrom = members.GetSafeHwnd();
    click.hdr.idFrom = IDC_RESSEARCH_MEMBER_LIST;
    click.hdr.code = NM_CLICK;
    click.iItem = 0;
    click.ptAction = {cell.left + 5, (cell.top + cell.bottom) / 2};
    pane.SendMessage(WM_NOTIFY, IDC_RESSEARCH_MEMBER_LIST, reinterpret_cast<LPARAM>(&click));
    EXPECT_FALSE(members.GetCheck(0));
    Click(IDC_RESSEARCH_DISPATCH);
    ASSERT_EQ(1, services.dispatches);
    // Every row was ticked after the search and one has been unticked since, so one member fewer
    // goes out.
    EXPECT_EQ(expected.size() - 1, services.dispatched.size());
    for (const auto& m : services.dispatched)
        EXPECT_NE(members.GetItemId(0), m.first);
    EXPECT_EQ(depotLon, services.longitude);
    EXPECT_EQ(depotLat, services.latitude);
    Click(IDC_RESSEARCH_PICTURES);
    EXPECT_EQ(1, services.viewers);
}
