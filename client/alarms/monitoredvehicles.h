#pragma once
#include <windows.h>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "cstring.h"
#include "devices/devrecords.h"
#include "linkdeskrecords.h"

class CDevBase;
struct MapVehicleRecord;

// The list the monitored vehicles are shown in, one row per vehicle, addressed by position; each row
// carries the model's row id. Columns: 0 name, 1 time, 2 address or position, 3 speed and direction,
// 4 alarms, 5 status, 6 extra.
class CMonitoredVehiclesView {
public:
    virtual ~CMonitoredVehiclesView() = default;
    // False while the list does not exist: the model then keeps no rows.
    virtual bool IsReady() = 0;
    virtual int GetRowCount() = 0;
    // The new row's position, -1 when none was made.
    virtual int InsertRow(int position, const CString& name) = 0;
    virtual void DeleteRow(int row) = 0;
    virtual int GetRowId(int row) = 0;
    virtual void SetRowId(int row, int id) = 0;
    virtual CString GetRowText(int row, int column) = 0;
    virtual void SetRowText(int row, int column, const CString& text) = 0;
    virtual void SetRowState(int row, int state) = 0;
    // Sorts the rows by the list's sort column; for each new position the row's old one (may be empty).
    virtual const std::vector<int>& Resort() = 0;
    // The column the rows are kept sorted by, -1 while they are not.
    virtual int GetAutoSortColumn() = 0;
    // The list's drawing held through a batch, and given back at its end.
    virtual void HoldRedraw() = 0;
    virtual void ReleaseRedraw() = 0;
    // Brings the list to the front (a vehicle was added while display flag D asks so).
    virtual void ShowList() = 0;
    virtual void OnCounterChanged(int index) = 0;
    // A one-shot wait after which the owner calls CMonitoredVehicles::OnResortDue; false when none started.
    virtual bool StartResortWait(unsigned ms) = 0;
    // Asks a position's address; the answer comes back through CMonitoredVehicles::OnAddressAnswer.
    // False when it could not be asked.
    virtual bool RequestAddress(int deviceId, int32_t longitude, int32_t latitude) = 0;
    // A wait for the thread's other messages, after which the owner calls
    // CMonitoredVehicles::OnMapWorkDue; false when none started (the work is then done at once).
    virtual bool StartMapWork() { return false; }
};

// The monitored vehicles: which vehicles are in the list, each row's own data (its map marker and last
// status), the per-state row counts behind the painted counters, and the batches of status updates
// (BeginUpdates/EndUpdates) that sort, count and tell the map once at their end. Main thread only.
class CMonitoredVehicles {
public:
    // The row's own data.
    struct MonitorRow {
        int32_t nDevId;
        MapVehicleRecord* pMapVehicle;
        int32_t nHasStatus;
        GPSVehiStatus status;
        int32_t nState = -1;  // the row's state code as last set, -1 before the first
    };
    // The counters: total, online, alarm, offline, parked.
    enum { kCounterCount = 5 };
    // The automatic sort reads every row: it runs at most once in this many ms.
    static constexpr unsigned kResortGapMs = 1000;

    explicit CMonitoredVehicles(CMonitoredVehiclesView& view);
    ~CMonitoredVehicles();
    CMonitoredVehicles(const CMonitoredVehicles&) = delete;
    CMonitoredVehicles& operator=(const CMonitoredVehicles&) = delete;

    // notify puts the new row first, else last; a vehicle already listed is left as it is.
    void AddMonitoredVehicle(CDevBase* device, int notify);
    void RemoveMonitoredVehicle(CDevBase* device);
    void AddAllVehicles();
    void RemoveAllVehicles();
    void AddGroupVehicles(int groupId);
    void RemoveGroupVehicles(int groupId);
    void AddVehiclesByState(int online);
    void RemoveVehiclesByState(int online);
    // Rows whose device left the store.
    void PurgeMissingVehicles();
    void RemoveRow(int row);
    // Every row, and the records of rows the list lost.
    void RemoveAllRows();
    // Every row, then the running-status channel stopped when no one else needs it and the counters.
    void Clear();

    // The status of a listed vehicle (by its number); the record stays the caller's.
    void UpdateVehicleStatus(const GPSVehiStatus& record);
    void UpdateVehicleRow(CDevBase* device, const GPSVehiStatus& status, int row);
    // Column 0 again from the device's name; the row's data or null.
    MonitorRow* RefreshVehicleName(CDevBase* device);
    void OnAddressAnswer(int deviceId, bool found, const CString& text);
    void BeginUpdates();
    void EndUpdates();
    bool IsInBatch() const { return m_nUpdateDepth > 0; }

    // The row of a device's vehicle, -1 without one.
    int FindMonitorRow(int deviceId);
    MonitorRow* GetMonitorRow(int row);
    int GetCounter(int index) const { return m_counters[index]; }

    // Sorts now, or when the last sort is too recent or a batch runs, later.
    void Resort();
    void OnResortDue();
    // A batch's map vehicles are made after it, a slice per wait of the view: at most this many, and
    // about kMapSliceMs. A batch of up to kMapBatchAtOnce makes them at its end.
    static constexpr size_t kMapSliceVehicles = 400;
    static constexpr unsigned kMapSliceMs = 30;
    static constexpr size_t kMapBatchAtOnce = 64;
    void OnMapWorkDue();
    // The map vehicles still to be made.
    size_t GetMapVehiclesWaiting() const { return m_mapMake.size(); }

    // The map: a row's marker placed, made or dropped with its tracking.
    void ShowVehicleOnMap(int deviceId);
    void UpdateVehicleMapInfo(CDevBase* device);
    void TrackRow(int row, bool track, bool place);

private:
    void CreateRow(CDevBase* device, int position);
    void AddCollected(const std::map<int, DevInfoRecord>& devices);
    void RemoveCollected(const std::map<int, DevInfoRecord>& devices);
    void ReadOrder();
    void SetRowState(int row, MonitorRow* record, int state);
    void ForgetRowState(MonitorRow* record);
    void RecomputeCounters();
    void ShowRowOnMap(MonitorRow* record, CDevBase* device);
    void ShowPendingOnMap();
    // The waiting map vehicles made, all of them or one slice; the next slice asked for.
    void MakeWaitingMapVehicles(bool all);
    // The view's wait for the next slice asked for once.
    void AskMapWork();
    void MakeMapVehicle(MonitorRow* record, CDevBase* device);
    void DeleteRecord(MonitorRow* record);

    CMonitoredVehiclesView& m_view;
    int m_nLastRowId = 0;
    std::map<int, MonitorRow*> m_monitors;
    // The row id of each device, and the row ids in the list's order as last known (checked against the
    // list on every use, read again when the list sorted itself): a fleet's status looked its rows up by
    // reading every row's text, minutes for thousands of vehicles.
    std::unordered_map<int, int> m_monitorOfDevice;
    std::vector<int> m_monitorOrder;
    // Inside BeginUpdates/EndUpdates the counters and the automatic sort wait for the end.
    int m_nUpdateDepth = 0;
    bool m_bCountersPending = false;
    bool m_bResortPending = false;
    bool m_bShowPending = false;
    ULONGLONG m_ullLastResort = 0;
    bool m_bResortWaiting = false;
    int m_stateRows[5] = {};
    int m_counters[kCounterCount] = {};
    // The vehicles whose status changed inside a batch, by device id in the order they first came: the
    // map is told each one's last position once, at the end.
    std::vector<int> m_mapPendingOrder;
    std::unordered_set<int> m_mapPending;
    // Rows a batch added, by device id in the order added, whose map vehicle is still to be made: the
    // map component takes a dozen calls for a vehicle and its menus, a second or more for a fleet's
    // monitored vehicles ticked at login.
    std::vector<int> m_mapMakeOrder;
    size_t m_nMapMakeNext = 0;
    std::unordered_set<int> m_mapMake;
    bool m_bMapWorkWaiting = false;
};
