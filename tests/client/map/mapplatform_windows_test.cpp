// The map view over the real map component and the fake platform through the real linkdesk: the start
// view and markers of the login, the fixed position and start view commands, running-state records
// moving vehicles, placing one, its menu opening a channel, a refused vehicle inserted by its update.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "map/addressresolver.h"
#include "cdialog.h"
#include "devtesthelpers.h"
#include "devtreefakes.h"
#include "map/dlgfixedgps.h"
#include "map/dlgmapview.h"
#include "fakeplatform.h"
#include "fleetstore.h"
#include "platformsession.h"
#include "map/geoboardcalls.h"
#include "langtable.h"
#include "linkdesk.h"
#include "map/mapmarkerstore.h"
#include "map/mappanelsres.h"
#include "maptestpump.h"
#include "map/mapservices.h"
#include "shell/postloginloader.h"
#include "core/resulttext.h"
#include "devices/statusrecordpool.h"
#include "uiformat.h"
#include "core/useroptions.h"
#include "devices/vehirunchannel.h"
#include "waitfor.h"

using Calls = std::vector<std::string>;

namespace {
std::string Narrow(const CString& text) { return DevTreeFake::Narrow(text); }

// geoboard's own calls, a few of them logged on the way through.
namespace Spy {
// Guards g_calls, so that a wrapper may log from another thread than the one on which the test
// reads.
std::mutex g_lock;
Calls g_calls;
void Log(const std::string& line)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_calls.push_back(line);
}
// Returns copies of the matching lines in call order, so the caller can look at them without
// holding the lock.
Calls Starting(const std::string& prefix)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Calls out;
    for (const std::string& line : g_calls)
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line);
    return out;
}
std::string N(const wchar_t* text) { return text ? Narrow(CString(text)) : "(null)"; }
// The key as a decimal number. A test builds the same text from its record pointer to find the
// calls made for that vehicle.
std::string K(const void* key) { return std::to_string(reinterpret_cast<uintptr_t>(key)); }

// Like the other wrappers, this calls the real export first and logs afterwards, so a logged line
// means that the call has returned and carries its result. The signature has to match the table's
// entry.
int GEOBOARD_API InitMap(int type, HWND parent, int zoom, const wchar_t* lon, const wchar_t* lat, int reserved,
                         const wchar_t* skin, GB_HMAP* map)
{
    int result = MAP_InitMap(type, parent, zoom, lon, lat, reserved, skin, map);
    Log("MAP_InitMap " + std::to_string(type) + " " + std::to_string(zoom) + " [" + N(lon) + "] [" + N(lat) +
        "] = " + std::to_string(result));
    return result;
}
int GEOBOARD_API InsertVehicle(GB_HMAP map, void* key)
{
    int result = MAP_InsertVehicle(map, key);
    Log("MAP_InsertVehicle " + K(key) + " = " + std::to_string(result));
    return result;
}
int GEOBOARD_API UpdateVehicle(GB_HMAP map, void* key, const wchar_t* lon, const wchar_t* lat, int sector, int state,
                               const wchar_t* speed, const wchar_t* time, const wchar_t* popup)
{
    int result = MAP_UpdateVehicle(map, key, lon, lat, sector, state, speed, time, popup);
    Log("MAP_UpdateVehicle " + K(key) + " " + N(lon) + " " + N(lat) + " = " + std::to_string(result));
    return result;
}
int GEOBOARD_API SelectVehicle(GB_HMAP map, void* key)
{
    int result = MAP_SelectVehicle(map, key);
    Log("MAP_SelectVehicle " + K(key) + " = " + std::to_string(result));
    return result;
}
int GEOBOARD_API UpdateMarker(GB_HMAP map, GB_HMARKER marker, int shape, const wchar_t* name, const wchar_t* lon,
                              const wchar_t* lat, int type, const wchar_t* colour, const wchar_t* popup)
{
    int result = MAP_UpdateMarker(map, marker, shape, name, lon, lat, type, colour, popup);
    Log("MAP_UpdateMarker " + N(name) + " = " + std::to_string(result));
    return result;
}

// The real exports are put in place first, then copied, and five entries are replaced; the
// remaining ones go straight to geoboard. The wrappers call the MAP_ exports directly and not
// through the table, so installing it does not make them call themselves.
GeoboardCalls Table()
{
    UseGeoboardExports();
    GeoboardCalls table = Geoboard();
    table.MAP_InitMap = InitMap;
    table.MAP_InsertVehicle = InsertVehicle;
    table.MAP_UpdateVehicle = UpdateVehicle;
    table.MAP_SelectVehicle = SelectVehicle;
    table.MAP_UpdateMarker = UpdateMarker;
    return table;
}
}  // namespace Spy

// Answers the view's questions from the user information that the login downloaded, and notes
// which devices the view asks to mark.
class PlatformServices : public CMapServices {
public:
    bool IsUserInfoReceived() const override { return CUserInfoExtra::GetInstance().IsReceived(); }
    void GetStartView(int32_t& lon, int32_t& lat, int& zoom) const override
    {
        const CUserInfoExtra& info = CUserInfoExtra::GetInstance();
        lon = info.GetLongitude();
        lat = info.GetLatitude();
        zoom = static_cast<int>(info.GetMapStartValue());
    }
    void MarkDeviceItem(int deviceId) const override { marked.push_back(deviceId); }
    // Mutable because MarkDeviceItem is const in the interface but has to record its call.
    mutable std::vector<int> marked;
};

// The fixed position dialog run without an operator: it gets its device from the constructor,
// presses its own OK and collects its messages instead of showing them.
class FixedGpsForTest : public CDlgFixedGps {
public:
    FixedGpsForTest(CWnd* parent, int device) : CDlgFixedGps(parent), m_nChoice(device) {}
    // The OK is posted, not sent, so it is handled only after this method has returned and the
    // modal loop is running.
    BOOL OnInitDialog() override
    {
        CDlgFixedGps::OnInitDialog();
        // The operator presses OK at once: the device is chosen through the selection.
        PostMessage(WM_COMMAND, IDOK, 0);
        // A dialog still open long after that ends the case instead of holding it.
        SetTimer(1, 20000);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        // Timer 1 belongs to the test; other ids go on to the base class. When it fires, the extra
        // text in told breaks the checks on the dialog's messages, so a hanging dialog shows up as
        // a failure.
        if (id != 1)
            return CDlgFixedGps::OnTimer(id);
        KillTimer(1);
        told.push_back("still open");
        EndDialog(IDABORT);
    }
    void OnCancel() override
    {
        // Read before the base class closes the dialog, since the button's state cannot be asked
        // for once its window is gone.
        okEnabledAtCancel = ::IsWindowEnabled(::GetDlgItem(m_hWnd, IDOK)) != FALSE;
        CDlgFixedGps::OnCancel();
    }
    std::vector<std::string> told;
    bool okEnabledAtCancel = false;

protected:
    bool ChooseDevice(int& deviceId) override
    {
        // Returning true stands for a choice the operator confirmed.
        deviceId = m_nChoice;
        return true;
    }
    // A refusal leaves the dialog open: the operator then gives up.
    void TellUser(const CString& text) override
    {
        // Text 10030 is the one expected after a successful send. Any other text counts as a
        // refusal and posts Cancel, which is handled after the current handler has finished.
        told.push_back(Narrow(text));
        if (text != CString(CLangTable::GetInstance()->GetString(10030).c_str()))
            PostMessage(WM_COMMAND, IDCANCEL, 0);
    }

private:
    int m_nChoice;
};

// The map view without prompts that would block the test: questions are answered with OK, messages
// are collected, and the fixed position dialog is the self-operating one.
class PlatformView : public CDlgMapView {
public:
    explicit PlatformView(CWnd* parent) : CDlgMapView(parent) {}
    int AskUser(int, int) override { return IDOK; }
    void TellUser(const CString& text) override { told.push_back(Narrow(text)); }
    INT_PTR RunFixedGps(int mapType, const CString& lon, const CString& lat, int& deviceId) override
    {
        // The dialog lives only in this method, so its messages and the state of its OK button are
        // copied into the view before it returns. The device id is read after DoModal, when the
        // choice has been made.
        FixedGpsForTest dialog(this, fixedDevice);
        dialog.Init(mapType, lon, lat);
        INT_PTR result = dialog.DoModal();
        deviceId = dialog.GetDeviceId();
        fixedTold = dialog.told;
        okEnabledAtCancel = dialog.okEnabledAtCancel;
        return result;
    }
    Calls told, fixedTold;
    int fixedDevice = 0;
    bool okEnabledAtCancel = false;
};

// Only a window to hang the view on; it borrows an existing dialog template and none of that
// dialog's behaviour.
class Parent : public CDialog {
public:
    Parent() : CDialog(IDD_FIXED_GPS) {}
};

HWND FindMapWindow(HWND root)
{
    // EnumChildWindows also visits children of children, so the map is found at any depth below
    // root. Returning FALSE stops at the first match; without a match the result stays null.
    HWND found = nullptr;
    EnumChildWindows(
        root,
        [](HWND wnd, LPARAM l) -> BOOL {
            wchar_t name[64] = {0};
            GetClassNameW(wnd, name, 64);
            if (wcscmp(name, L"VxGeoboardMap") != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(l) = wnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The map's own drawing, painted into memory.
struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    // Pixels are stored row by row: with a width of 600, (2, 1) is entry 602. There is no range
    // check here, so callers have to keep x and y inside the picture.
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Picture Snapshot(HWND map)
{
    RECT r;
    GetClientRect(map, &r);
    Picture picture;
    picture.width = r.right;
    picture.height = r.bottom;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with dc: a new memory DC holds a monochrome bitmap,
    // and one made from it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The window draws itself into the memory DC before SendMessageW returns, so the picture does
    // not depend on the window being visible or uncovered.
    SendMessageW(map, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            picture.pixels.push_back(GetPixel(dc, x, y));
    // The old bitmap goes back in first, because a bitmap still selected into a DC cannot be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
}

// Pixels that differ within `radius` of (cx, cy) between two pictures of the same map.
int ChangedNear(const Picture& a, const Picture& b, int cx, int cy, int radius)
{
    // The square is half open: radius 10 compares 20 by 20, or 400 pixels. Positions outside the
    // picture are skipped, but only a's size is checked, so both pictures must be equally large.
    int count = 0;
    for (int y = cy - radius; y < cy + radius; ++y)
        for (int x = cx - radius; x < cx + radius; ++x)
            if (x >= 0 && y >= 0 && x < a.width && y < a.height && a.At(x, y) != b.At(x, y))
                ++count;
    return count;
}

bool LogHas(CFakePlatform& platform, const std::string& part)
{
    for (const std::string& line : platform.Log())
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// Linkdesk and the map component are initialised once for the suite, while each test gets its own
// platform, login, downloads and windows. Tests build the view themselves, since some need to act
// before its map exists.
class MapOnPlatform : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The program's own texts: the answers' messages are told apart by them.
        CLangTable::GetInstance()->SetLanguageFile(VX_ENGLISH_TEXTS);
        ASSERT_EQ(0, LINKDESK_Initialize());
        ASSERT_EQ(0, MAP_Initialize());
    }
    static void TearDownTestSuite()
    {
        // Taken down in the reverse order of the setup.
        MAP_UnInitialize();
        LINKDESK_UnInitialize();
    }
    void SetUp() override
    {
        // The table is a member because a pointer to it is installed; it has to stay valid until
        // TearDown installs null.
        m_table = Spy::Table();
        InstallGeoboardCalls(&m_table);
        {
            // The log is global and would still hold the previous test's calls.
            std::lock_guard<std::mutex> guard(Spy::g_lock);
            Spy::g_calls.clear();
        }
        CFakePlatform::Options options;
        options.port = 0;
        options.fleet = 6;
        options.tickMs = 500;
        ASSERT_TRUE(m_platform.Start(options)) << m_platform.Error();
        ASSERT_EQ(0, LoginToPlatform(m_platform));
        ASSERT_EQ(0, LINKDESK_MCStartWork());
        MergeFleet(m_platform.Fleet());
        // The user information (the start view) and the map markers, as the login downloads them.
        m_sink = CreateWindowExW(0, L"STATIC", L"loader", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        // The loader gets its window before the first download starts, so there is somewhere to
        // report to. The window is message-only and never shown.
        m_loader.SetWindow(m_sink, WM_APP + 1);
        m_loader.StartUserInfo();
        ASSERT_TRUE(PumpUntil([] { return CUserInfoExtra::GetInstance().IsReceived(); }));
        m_loader.StartMapMarkers();
        // The markers count as loaded when the store has at least one point; the tests rely on
        // that when they wait for the view's points.
        ASSERT_TRUE(PumpUntil([] {
            std::vector<MapMarkerRecord> points;
            CMapMarkerStore::GetInstance().CopyPoints(points);
            return !points.empty();
        }));
        // The host gets its grid before it is installed. The objects installed here are fixture
        // members and are uninstalled again in TearDown.
        m_host.grid = &m_grid;
        CDevTreeHost::Install(&m_host);
        CMapServices::Install(&m_services);
        ASSERT_TRUE(m_parent.Create(IDD_FIXED_GPS, nullptr));
    }
    void TearDown() override
    {
        // The view goes first, while its parent, the session and the installed services still
        // exist. TearDown also runs when an ASSERT in SetUp failed, which is why the windows are
        // checked before they are destroyed.
        m_view.reset();
        if (m_parent.GetSafeHwnd())
            m_parent.DestroyWindow();
        m_loader.StopAll();
        if (m_sink)
            DestroyWindow(m_sink);
        LINKDESK_MCStopWork();
        LINKDESK_LogoutDirSvr();
        m_platform.Stop();
        CMapServices::Install(nullptr);
        CDevTreeHost::Install(nullptr);
        InstallGeoboardCalls(nullptr);
        CDevStore::GetInstance().DeleteAll();
    }
    PlatformView& MakeView(bool waitLoaded = true)
    {
        m_view.reset(new PlatformView(&m_parent));
        // The mode is set before the window is created. Checks in this method are EXPECTs because
        // ASSERT cannot be used in a function that returns a value.
        m_view->SetMode(1);
        EXPECT_TRUE(m_view->Create(IDD_MAP_VIEW, &m_parent));
        // A loaded map is not enough for tests that look at markers, so this also waits until the
        // user layer has points.
        if (waitLoaded)
            EXPECT_TRUE(PumpUntil([&] { return m_view->IsMapLoaded() && m_view->GetUserLayer().GetPointCount() > 0; }));
        return *m_view;
    }
    CDevBase* Vehicle(size_t index)
    {
        // Goes from the position in the platform's fleet to the stored device by way of its idno.
        // An index past the fleet's end throws.
        const CFakeFleet fleet = m_platform.Fleet();
        return CDevStore::GetInstance().FindByIdno(CString(fleet.Vehicles().at(index).idno.c_str()));
    }
    // The first vehicle of the fleet whose device has video channels of its own (type 1).
    size_t FirstRecorder()
    {
        // When no vehicle has type 1, the result is 0, the same as when the first one matches.
        for (size_t i = 0; i < m_platform.Fleet().Vehicles().size(); ++i)
            if (Vehicle(i) && Vehicle(i)->GetType() == 1)
                return i;
        return 0;
    }

    GeoboardCalls m_table;
    CFakePlatform m_platform;
    CPostLoginLoader m_loader;
    HWND m_sink = nullptr;
    DevTreeFake::RecordingHost m_host;
    DevTreeFake::RecordingGrid m_grid;
    PlatformServices m_services;
    Parent m_parent;
    std::unique_ptr<PlatformView> m_view;
};
}  // namespace

TEST_F(MapOnPlatform, StartsAtTheUsersStartViewWithTheStoresMarkersAndTheirAddresses)
{
    PlatformView& view = MakeView();
    Calls init = Spy::Starting("MAP_InitMap");
    ASSERT_EQ(1u, init.size());
    // Expects map type 0 and zoom 11, with the position in the same text form that the user
    // information gives.
    EXPECT_EQ("MAP_InitMap 0 11 [" + Narrow(CUserInfoExtra::GetInstance().FormatLongitude()) + "] [" +
                  Narrow(CUserInfoExtra::GetInstance().FormatLatitude()) + "] = 0",
              init[0]);
    std::vector<MapMarkerRecord> points, areas;
    CMapMarkerStore::GetInstance().CopyPoints(points);
    CMapMarkerStore::GetInstance().CopyAreas(areas);
    EXPECT_EQ(points.size(), view.GetUserLayer().GetPointCount());
    EXPECT_EQ(areas.size(), view.GetUserLayer().GetAreaCount());
    // Each of them went to the map with its texts; its address, when it is back already, sent them once more.
    for (const std::vector<MapMarkerRecord>* list : {&points, &areas})
        for (const MapMarkerRecord& marker : *list) {
            // The " = " after the name keeps a marker whose name merely begins another's from
            // being counted with it.
            const size_t sent = Spy::Starting(std::string("MAP_UpdateMarker ") + marker.szName + " = ").size();
            EXPECT_TRUE(sent == 1u || sent == 2u) << marker.szName << ": " << sent;
        }
    // Every marker's address comes back on the map window's thread.
    EXPECT_TRUE(PumpUntil([] { return CAddressResolver::GetInstance().GetPendingCount() == 0; }));
}

// The login's monitored vehicles are given to the view before its map exists; once the map has loaded
// they stand on it where their last status puts them, as its pixels show.
TEST_F(MapOnPlatform, VehiclesGivenBeforeTheMapExistsAreOnItOnceItLoads)
{
    // Only the object is made here; its window, and with it the map, follows after the vehicles
    // have been handed over.
    m_view.reset(new PlatformView(&m_parent));
    m_view->SetMode(1);
    const CUserInfoExtra& info = CUserInfoExtra::GetInstance();
    // The start view's middle and 0.02 degrees east of it (29 pixels at zoom 11).
    const int32_t lon = info.GetLongitude(), lat = info.GetLatitude();
    ASSERT_NE(0, lon);
    // Positions are in millionths of a degree, so 20000 is 0.02 degrees. At zoom 11 the world is
    // 256 * 2048 = 524288 pixels wide, about 1456 per degree, which gives the 29 pixels.
    const int32_t offsets[2] = {0, 20000};
    MapVehicleRecord* records[2] = {};
    for (size_t i = 0; i < 2; ++i) {
        CDevBase* device = Vehicle(i);
        ASSERT_TRUE(device);
        GPSVehiStatus status;
        memset(&status, 0, sizeof status);
        status.gps.nStatus = 1;
        status.gps.nLongitude = lon + offsets[i];
        status.gps.nLatitude = lat;
        // The status has to be in the device before the view gets the vehicle, as nothing later in
        // this test sends a position.
        device->UpdateRunStatus(status, false);
        m_view->CreateMapVehicle(records[i], device, 0);
        ASSERT_TRUE(records[i]);
        // pKey tells whether the map has the vehicle: null until it is inserted, afterwards the
        // record's own address, as checked further down.
        EXPECT_EQ(nullptr, records[i]->pKey) << "no map yet";
    }
    m_parent.SetWindowPos(nullptr, 0, 0, 640, 480, SWP_NOZORDER);
    ASSERT_TRUE(m_view->Create(IDD_MAP_VIEW, &m_parent));
    m_view->SetWindowPos(nullptr, 0, 0, 600, 400, SWP_NOZORDER);
    ASSERT_TRUE(PumpUntil([&] { return m_view->IsMapLoaded() && m_view->GetUserLayer().GetPointCount() > 0; }));
    DevTreeFake::Pump();
    // Centred after the final resize, so that the first vehicle stands at half the picture's width
    // and height.
    EXPECT_EQ(0, Geoboard().MAP_SetCenter(m_view->GetMapHandle(), FormatLongitudeValue(lon),
                                          FormatLatitudeValue(lat), 11, 0));
    HWND map = FindMapWindow(m_view->m_hWnd);
    ASSERT_NE(nullptr, map);
    const Picture with = Snapshot(map);
    for (MapVehicleRecord* record : records)
        EXPECT_EQ(record, record->pKey) << "placed when the map loaded";
    // Only the vehicles are removed between the two pictures, so the pixels that differ are the
    // ones they had drawn.
    for (MapVehicleRecord* record : records)
        m_view->DeleteMapVehicle(record);
    const Picture without = Snapshot(map);
    const int cx = with.width / 2, cy = with.height / 2;
    // More than 40 of the 400 compared pixels must differ. The second square starts 19 pixels east
    // of the middle and the first ends before 10, so one vehicle cannot satisfy both checks.
    EXPECT_GT(ChangedNear(with, without, cx, cy, 10), 40) << "the vehicle in the middle";
    EXPECT_GT(ChangedNear(with, without, cx + 29, cy, 10), 40) << "the vehicle east of it";
    EXPECT_EQ(0, ChangedNear(with, without, cx - 60, cy + 60, 10)) << "nothing else changed";
}

TEST_F(MapOnPlatform, FixedPositionReachesThePlatformAndMarksTheDevice)
{
    PlatformView& view = MakeView();
    CDevBase* bus = Vehicle(1);
    ASSERT_TRUE(bus);
    // Set before the command, because OnMapMarker runs the modal dialog and returns only after it
    // has closed. For the same reason the checks below need no waiting.
    view.fixedDevice = bus->GetId();
    view.OnMapMarker(1, L"103.901234", L"1.312345", L"");
    EXPECT_TRUE(LogHas(m_platform, "fixed position of " + Narrow(bus->GetIdno()) + ": 103.901234, 1.312345"));
    EXPECT_EQ((std::vector<int>{bus->GetId()}), m_services.marked);
    ASSERT_EQ(1u, view.fixedTold.size());
    EXPECT_EQ(Narrow(CString(CLangTable::GetInstance()->GetString(10030).c_str())), view.fixedTold[0]);
    GPSVehiStatus fixed;
    bus->GetRunStatusFixed(fixed);
    // Degrees become millionths: 103.901234 is stored as 103901234.
    EXPECT_EQ(103901234, fixed.gps.nLongitude);
    EXPECT_EQ(1312345, fixed.gps.nLatitude);
}

TEST_F(MapOnPlatform, RefusedFixedPositionKeepsTheDialogOpenAndChangesNothing)
{
    // The stored devices are merged again together with the extra one, so the fleet stays complete
    // whatever the merge does with devices missing from its list.
    DevRecordMap known;
    CDevStore::GetInstance().CollectDevices(known, 0x11, 0x111, 0x111);
    std::vector<DevInfoRecord> devices;
    for (const auto& entry : known)
        devices.push_back(entry.second);
    // The client knows this device but the platform's fleet does not, which makes the platform
    // refuse it with result 3.
    devices.push_back(DevTest::MakeRecord(990001, "NOT-ON-PLATFORM", "ghost", 1, 1));
    DevTest::MergeRecords(CDevStore::GetInstance(), devices);
    PlatformView& view = MakeView();
    view.fixedDevice = 990001;
    view.OnMapMarker(1, L"103.9", L"1.3", L"");
    EXPECT_TRUE(LogHas(m_platform,
                       "fixed position of NOT-ON-PLATFORM: 103.900000, 1.300000 map type 0 action 1, no such "
                       "device: answered 3"));
    ASSERT_EQ(1u, view.fixedTold.size());
    EXPECT_EQ(Narrow(FormatResultMessage(3)), view.fixedTold[0]);
    EXPECT_TRUE(view.okEnabledAtCancel) << "the controls come back for another try";
    EXPECT_TRUE(m_services.marked.empty());
    GPSVehiStatus fixed;
    CDevStore::GetInstance().FindById(990001)->GetRunStatusFixed(fixed);
    // Only the refused longitude is ruled out; nothing is assumed about the value the device had
    // before.
    EXPECT_NE(103900000, fixed.gps.nLongitude);
}

TEST_F(MapOnPlatform, StartViewIsStoredByThePlatform)
{
    PlatformView& view = MakeView();
    view.OnMapMarker(7, L"103.811111", L"1.322222", L"13");
    // Unlike the fixed position, this answer comes back later, so messages are pumped until the
    // view reports it.
    ASSERT_TRUE(PumpUntil([&] { return !view.told.empty(); }));
    EXPECT_EQ(Narrow(CString(CLangTable::GetInstance()->GetString(69432).c_str())), view.told[0]);
    EXPECT_TRUE(LogHas(m_platform, "map start view of " + m_platform.User() + ": 103.811111, 1.322222 zoom 13"));
}

TEST_F(MapOnPlatform, RunningStateRecordsMoveVehiclesAndAPlacedOneOpensItsChannel)
{
    // Refused before the map exists: key 0, inserted by its first update once the map is there.
    m_view.reset(new PlatformView(&m_parent));
    m_view->SetMode(1);
    // A recorder is needed because the menu entry used at the end opens a video channel.
    const size_t first = FirstRecorder();
    MapVehicleRecord* early = nullptr;
    m_view->CreateMapVehicle(early, Vehicle(first), 0);
    ASSERT_TRUE(early);
    EXPECT_EQ(nullptr, early->pKey);
    ASSERT_TRUE(m_view->Create(IDD_MAP_VIEW, &m_parent));
    PlatformView& view = *m_view;
    ASSERT_TRUE(PumpUntil([&] { return view.IsMapLoaded(); }));

    std::map<std::string, MapVehicleRecord*> onMap;
    // Entered under its idno, so that the first update reuses the refused record instead of
    // creating a second one for the same vehicle.
    onMap[Narrow(Vehicle(first)->GetIdno())] = early;
    HWND sink = CreateWindowExW(0, L"STATIC", L"run", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    CVehiRunChannel channel(&CDevStore::GetInstance());
    channel.Attach(sink, WM_VEHICLE_RUNNING_STATUS);
    for (size_t i = 0; i < 3; ++i)
        channel.AddDevice(Vehicle(i)->GetId(), *Vehicle(i)->GetDeviceInfo());
    // The recorder may lie beyond the first three vehicles, so it is added in its own right;
    // otherwise this repeats one of them.
    channel.AddDevice(Vehicle(first)->GetId(), *Vehicle(first)->GetDeviceInfo());
    std::map<std::string, std::set<std::string>> positions;
    auto apply = [&] {
        MSG msg;
        // The messages are taken from the queue here because the sink is a plain STATIC window,
        // which would do nothing with them when dispatched.
        while (PeekMessageW(&msg, sink, WM_VEHICLE_RUNNING_STATUS, WM_VEHICLE_RUNNING_STATUS, PM_REMOVE)) {
            GPSVehiStatus* record = reinterpret_cast<GPSVehiStatus*>(msg.wParam);
            // The length is limited to the field's size, in case the idno fills it without a
            // terminator.
            std::string idno(record->szDevIDNO, strnlen(record->szDevIDNO, sizeof(record->szDevIDNO)));
            CDevBase* device = CDevStore::GetInstance().FindByIdno(CString(idno.c_str()));
            if (device && IsGpsFixValid(record->gps)) {
                // A reference into the map: an idno not seen before gets a null entry, which
                // CreateMapVehicle then fills in place.
                MapVehicleRecord*& vehicle = onMap[idno];
                if (!vehicle)
                    view.CreateMapVehicle(vehicle, device, 0);
                const GpsBlock& gps = record->gps;
                // The mask keeps the low nine bits of the heading, enough for 0 to 359 degrees:
                // 0x25A becomes 0x5A, which is 90.
                view.UpdateVehicle(vehicle, FormatGpsLongitude(gps), FormatGpsLatitude(gps),
                                   FormatGpsSpeedAndDirection(gps), FormatSystemTime(UnpackDateTime(gps.nValue0)),
                                   gps.nHeading & 0x1FF, L"", 0);
                // A set, so a vehicle reporting the same place again does not count as having
                // moved.
                positions[idno].insert(Narrow(FormatGpsLongitude(gps)) + "," + Narrow(FormatGpsLatitude(gps)));
            }
            // Given back whether or not it was used, and only now, since gps refers into the
            // record.
            CStatusRecordPool::GetInstance().GiveBack(record);
        }
        DevTreeFake::Pump();
    };
    // At least two vehicles seen at two places each.
    EXPECT_TRUE(WaitFor(
        [&] {
        // Each round of the wait has to fetch the records itself, otherwise positions would never
        // grow.
        apply();
        int moved = 0;
        for (const auto& entry : positions)
            moved += entry.second.size() >= 2 ? 1 : 0;
        return moved >= 2;
        },
        60000));
    EXPECT_EQ(early, early->pKey) << "the refused vehicle went on the map with its update";
    Calls updates = Spy::Starting("MAP_UpdateVehicle");
    ASSERT_FALSE(updates.empty());
    // Comparing the last four characters also rejects results that merely end in 0: " = 10" ends
    // in "= 10".
    for (const std::string& line : updates)
        EXPECT_EQ(" = 0", line.substr(line.size() - 4)) << line;

    view.PlaceVehicle(early);
    EXPECT_EQ(1u, Spy::Starting("MAP_SelectVehicle " + Spy::K(early) + " = 0").size());
    // Its menu's video entry, as the map component reports a click: the channel opens in the grid.
    m_grid.freeWindows = 4;
    // Called with the view as its context pointer, the way the component hands a click back to a
    // static function.
    CDlgMapView::OnClickMenuCallback(&view, early, 0, 1);
    EXPECT_TRUE(PumpUntil([&] { return !m_grid.calls.empty(); }));
    EXPECT_EQ((Calls{"free " + std::to_string(early->nDeviceId) + "/1/0"}), m_grid.calls);

    // The channel stops first, so that the last apply empties the queue with no more records being
    // added. That apply can still create vehicles, so they are deleted after it, and the sink it
    // reads from goes last.
    channel.Stop();
    apply();
    for (auto& entry : onMap)
        view.DeleteMapVehicle(entry.second);
    DestroyWindow(sink);
}
