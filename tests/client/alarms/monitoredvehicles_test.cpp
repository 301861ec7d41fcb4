// The monitored vehicles' model without a window: a list of rows kept in a vector stands for the list
// control, over a store of made devices.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "alarms/monitoredvehicles.h"
#include "alarmtestsupport.h"
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "map/mapvehicleops.h"
#include "statuslistctrl.h"

using namespace DevTest;

namespace {
// Status word 1: valid, ignition and others set, no alarm bits; parked adds bits 1 and 13.
const uint32_t kCalm = 1u | (1u << 7) | (1u << 10) | (1u << 31);
const uint32_t kParked = kCalm | (1u << 1) | (1u << 13);

class RowsView : public CMonitoredVehiclesView {
public:
    struct Row {
        int id = 0;
        std::vector<CString> texts = std::vector<CString>(7);
        int state = 0;
    };
    std::vector<Row> rows;
    int sortColumn = -1;
    std::vector<int> counterChanges;
    int holds = 0, releases = 0, shows = 0, sorts = 0;

    bool IsReady() override { return true; }
    int GetRowCount() override { return static_cast<int>(rows.size()); }
    int InsertRow(int position, const CString& name) override
    {
        position = std::min(std::max(position, 0), GetRowCount());
        Row row;
        row.texts[0] = name;
        rows.insert(rows.begin() + position, row);
        return position;
    }
    void DeleteRow(int row) override { rows.erase(rows.begin() + row); }
    int GetRowId(int row) override { return row >= 0 && row < GetRowCount() ? rows[row].id : 0; }
    void SetRowId(int row, int id) override { rows[row].id = id; }
    CString GetRowText(int row, int column) override { return rows[row].texts[column]; }
    void SetRowText(int row, int column, const CString& text) override { rows[row].texts[column] = text; }
    void SetRowState(int row, int state) override { rows[row].state = state; }
    const std::vector<int>& Resort() override
    {
        ++sorts;
        m_order.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            m_order[i] = static_cast<int>(i);
        const int column = std::max(sortColumn, 0);
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&](int a, int b) { return rows[a].texts[column].Compare(rows[b].texts[column]) < 0; });
        std::vector<Row> sorted;
        for (int from : m_order)
            sorted.push_back(rows[from]);
        rows.swap(sorted);
        return m_order;
    }
    int GetAutoSortColumn() override { return sortColumn; }
    void HoldRedraw() override { ++holds; }
    void ReleaseRedraw() override { ++releases; }
    void ShowList() override { ++shows; }
    void OnCounterChanged(int index) override { counterChanges.push_back(index); }
    bool StartResortWait(unsigned) override { return false; }
    bool RequestAddress(int, int32_t, int32_t) override { return false; }
    // With `mapWork` each asked wait is counted and left for the test to end.
    bool StartMapWork() override
    {
        mapWaits += mapWork ? 1 : 0;
        return mapWork;
    }
    bool mapWork = false;
    int mapWaits = 0;

    std::string NameAt(int row) { return row < 0 ? "-" : Narrow(rows[row].texts[0]); }

private:
    std::vector<int> m_order;
};

// The map's vehicles by device id, and the ids told a position.
class CountingMap : public CMapVehicleOps {
public:
    void CreateMapVehicle(MapVehicleRecord*& record, CDevBase* device, int menuFlag) override
    {
        record = new MapVehicleRecord{device->GetId(), nullptr, menuFlag};
        record->pKey = record;
        ++made;
        ++live;
    }
    void PlaceVehicle(MapVehicleRecord*) override {}
    void UpdateVehicle(MapVehicleRecord* record, const CString&, const CString&, const CString&, const CString&, int,
                       const CString&, int) override
    {
        updated.push_back(record->nDeviceId);
    }
    void SelectVehicle(void*) override {}
    void DeleteMapVehicle(MapVehicleRecord* record) override
    {
        delete record;
        --live;
    }
    int InsertMarkerVehicle(MapVehicleRecord*& record, const CString&, int, BOOL) override
    {
        record = nullptr;
        return 0;
    }
    int UpdateAlarmMarker(void*, const CString&, const CString&, const CString&, const CString&) override { return 0; }

    int made = 0;
    int live = 0;
    std::vector<int> updated;
    static CountingMap* current;
    static CMapVehicleOps* Source() { return current; }
};
CountingMap* CountingMap::current = nullptr;

GPSVehiStatus Status(const char* number, uint32_t word1, int32_t parked)
{
    GPSVehiStatus record;
    memset(&record, 0, sizeof(record));
    strncpy(record.szDevIDNO, number, sizeof(record.szDevIDNO) - 1);
    record.gps.nValue0 = Packed(2026, 5, 6, 7, 8, 9);
    record.gps.nStatus = word1;
    record.gps.nLongitude = 113500000;
    record.gps.nLatitude = 22500000;
    memcpy(record.gps.cValues48 + 4, &parked, sizeof(parked));
    return record;
}

class MonitoredVehicles : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDevStore::GetInstance().DeleteAll();
        MergeRecords(CDevStore::GetInstance(),
                     {MakeRecord(1, "M1", "Bus", 1, 4), MakeRecord(2, "M2", "Van", 1, 4),
                      MakeRecord(3, "M3", "Car", 1, 4, 0), MakeRecord(4, "M4", "Axe", 1, 4)});
    }
    void TearDown() override { CDevStore::GetInstance().DeleteAll(); }
    CDevBase* Device(int id) { return CDevStore::GetInstance().FindById(id); }
    std::vector<int> Counters()
    {
        std::vector<int> out;
        for (int i = 0; i < CMonitoredVehicles::kCounterCount; ++i)
            out.push_back(m_vehicles.GetCounter(i));
        return out;
    }

    AlarmTestLanguage m_language;
    RowsView m_view;
    CMonitoredVehicles m_vehicles{m_view};
};

// Each status record sets its row's state; the counters (total, online, alarm, offline, parked) are
// counted once, when the batch ends, and the list's drawing is held until then.
TEST_F(MonitoredVehicles, ABatchOfStatusSetsEachRowsStateAndCountsOnceAtItsEnd)
{
    struct {
        int device;
        const char* number;
        uint32_t word1;
        int32_t parked;
        int state;
    } cases[] = {
        {1, "M1", kCalm, 0, CStatusListCtrl::StateOnline},
        {2, "M2", kParked, 181, CStatusListCtrl::StateConfirmedWarning},
        {3, "M3", kCalm, 0, CStatusListCtrl::StateOffline},
        {4, "M4", kParked, 180, CStatusListCtrl::StateOnline},
    };
    m_vehicles.BeginUpdates();
    for (const auto& c : cases)
        m_vehicles.AddMonitoredVehicle(Device(c.device), 0);
    for (const auto& c : cases)
        m_vehicles.UpdateVehicleStatus(Status(c.number, c.word1, c.parked));
    m_vehicles.UpdateVehicleStatus(Status("X9", kCalm, 0));
    EXPECT_TRUE(m_view.counterChanges.empty()) << "no count inside the batch";
    EXPECT_GT(m_view.holds, 0);
    EXPECT_EQ(0, m_view.releases);
    m_vehicles.EndUpdates();

    EXPECT_EQ(1, m_view.releases);
    ASSERT_EQ(4, m_view.GetRowCount());
    for (const auto& c : cases) {
        const int row = m_vehicles.FindMonitorRow(c.device);
        ASSERT_GE(row, 0) << c.number;
        EXPECT_EQ(c.state, m_view.rows[row].state) << c.number;
        EXPECT_EQ("2026-05-06 07:08:09", Narrow(m_view.rows[row].texts[1])) << c.number;
        ASSERT_NE(nullptr, m_vehicles.GetMonitorRow(row));
        EXPECT_EQ(1, m_vehicles.GetMonitorRow(row)->nHasStatus);
    }
    EXPECT_EQ((std::vector<int>{4, 3, 0, 1, 1}), Counters());
    EXPECT_EQ((std::vector<int>{0, 1, 3, 4}), m_view.counterChanges) << "each changed counter told once";

    // Out of a batch every change counts at once; a removed row takes its state's count with it.
    m_vehicles.UpdateVehicleStatus(Status("M4", kParked, 200));
    EXPECT_EQ((std::vector<int>{4, 3, 0, 1, 2}), Counters());
    m_vehicles.RemoveMonitoredVehicle(Device(2));
    EXPECT_EQ((std::vector<int>{3, 2, 0, 1, 1}), Counters());
    m_vehicles.Clear();
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0}), Counters());
    EXPECT_EQ(0, m_view.GetRowCount());
}

// Rows are found by their device wherever the list's sorting or removals moved them; a vehicle is
// listed once; rows whose device left the store go.
TEST_F(MonitoredVehicles, RowsAreFoundWhereverTheListMovesThem)
{
    m_vehicles.AddMonitoredVehicle(Device(1), 0);
    m_vehicles.AddMonitoredVehicle(Device(2), 1);
    m_vehicles.AddMonitoredVehicle(Device(3), 1);
    m_vehicles.AddMonitoredVehicle(Device(1), 1);
    ASSERT_EQ(3, m_view.GetRowCount());
    EXPECT_EQ("Car", m_view.NameAt(0)) << "notify puts the row first";
    EXPECT_EQ("Bus", m_view.NameAt(2));

    auto nameOf = [&](int device) { return m_view.NameAt(m_vehicles.FindMonitorRow(device)); };
    // The list sorted by itself: the model reads the ids again.
    m_view.Resort();
    EXPECT_EQ("Bus", m_view.NameAt(0));
    EXPECT_EQ("Bus", nameOf(1));
    EXPECT_EQ("Van", nameOf(2));
    EXPECT_EQ("Car", nameOf(3));
    EXPECT_EQ("-", nameOf(4));
    // Sorted by the model: the ids follow the sort's order.
    m_vehicles.AddMonitoredVehicle(Device(4), 0);
    EXPECT_EQ("Axe", m_view.NameAt(3));
    m_vehicles.Resort();
    EXPECT_EQ("Axe", m_view.NameAt(0));
    EXPECT_EQ("Axe", nameOf(4));
    EXPECT_EQ("Bus", nameOf(1));
    EXPECT_EQ("Van", nameOf(2));

    m_vehicles.RemoveMonitoredVehicle(Device(1));
    EXPECT_EQ(-1, m_vehicles.FindMonitorRow(1));
    EXPECT_EQ("Car", nameOf(3));

    CDevStore::GetInstance().DeleteAll();
    MergeRecords(CDevStore::GetInstance(), {MakeRecord(3, "M3", "Car", 1, 4, 0)});
    m_vehicles.PurgeMissingVehicles();
    ASSERT_EQ(1, m_view.GetRowCount());
    EXPECT_EQ(0, m_vehicles.FindMonitorRow(3));
    EXPECT_EQ(-1, m_vehicles.FindMonitorRow(2));
}

// A fleet's vehicles put on the list in one batch (its online vehicles ticked at login): the map
// component takes a dozen calls for a vehicle and its menus, seconds for thousands inside the batch's
// one message. The batch makes no map vehicle; they follow in slices, one per wait of the view, with
// the thread's other messages between. A row that went, or that the operator untracked, before its
// slice gets none; one centred gets its own at once; one with a status is shown where it is.
TEST_F(MonitoredVehicles, ABatchsMapVehiclesAreMadeInSlicesAfterIt)
{
    const int fleet = 3000;
    std::vector<DevInfoRecord> records;
    for (int i = 0; i < fleet; ++i)
        records.push_back(MakeRecord(100 + i, "F" + std::to_string(i), "Car " + std::to_string(i), 1, 1));
    MergeRecords(CDevStore::GetInstance(), records);
    CountingMap map;
    CountingMap::current = &map;
    CMapVehicleOps::InstallMainSource(&CountingMap::Source);
    m_view.mapWork = true;

    m_vehicles.BeginUpdates();
    for (int i = 0; i < fleet; ++i)
        m_vehicles.AddMonitoredVehicle(Device(100 + i), 1);
    m_vehicles.UpdateVehicleStatus(Status("F7", kCalm, 0));
    m_vehicles.EndUpdates();
    EXPECT_EQ(fleet, m_view.GetRowCount());
    EXPECT_EQ(0, map.made) << "map vehicles made inside the batch's message";
    EXPECT_EQ(1, m_view.mapWaits);

    m_vehicles.RemoveMonitoredVehicle(Device(100));
    m_vehicles.TrackRow(m_vehicles.FindMonitorRow(101), false, false);
    m_vehicles.ShowVehicleOnMap(fleet + 99);
    EXPECT_EQ(1, map.made) << "the centred vehicle";
    int slices = 0;
    while (m_view.mapWaits > 0 && slices <= fleet) {
        m_view.mapWaits = 0;
        const int before = map.made;
        m_vehicles.OnMapWorkDue();
        ++slices;
        EXPECT_LE(map.made - before, static_cast<int>(CMonitoredVehicles::kMapSliceVehicles));
    }
    EXPECT_EQ(fleet - 2, map.made) << "each listed vehicle once, but the gone and the untracked";
    EXPECT_GE(slices, fleet / static_cast<int>(CMonitoredVehicles::kMapSliceVehicles));
    EXPECT_EQ(0u, m_vehicles.GetMapVehiclesWaiting());
    EXPECT_EQ((std::vector<int>{107}), map.updated) << "the vehicle with a status shown where it is";
    EXPECT_EQ(nullptr, m_vehicles.GetMonitorRow(m_vehicles.FindMonitorRow(101))->pMapVehicle);
    for (int id : {102, 107, 100 + fleet / 2, 99 + fleet})
        EXPECT_NE(nullptr, m_vehicles.GetMonitorRow(m_vehicles.FindMonitorRow(id))->pMapVehicle) << id;

    m_vehicles.Clear();
    EXPECT_EQ(0, map.live);
    CMapVehicleOps::InstallMainSource(nullptr);
    CountingMap::current = nullptr;
}
}
