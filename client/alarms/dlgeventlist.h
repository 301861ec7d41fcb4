#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "alarms/alarmcommands.h"
#include "alarms/alarmstore.h"
#include "devices/devtreehost.h"
#include "droptarget.h"
#include "imagebackdlg.h"
#include "linkdeskrecords.h"
#include "statuslistctrl.h"

class CDevBase;
class CDlgRunVehicles;
class COleDataObject;
struct EventRecord;
struct MapVehicleRecord;

// The event panel at the bottom of the preview page (template 173): the monitored vehicles, the
// alarms received since the login and the system events, one list per tab. Alarm and event rows own
// their records (rows carry small ids mapped to them); each list is emptied when a row comes while
// it holds 120 rows. Main thread only; other threads post their events (message 1280).
class CDlgEventList : public CImageBackDlg, public CEventPanelOps, public CAlarmRowSink {
public:
    enum { IDD = 173 };
    // WPARAM an EventRecord from the pool, which the panel takes over.
    static constexpr UINT kEventRecordMessage = WM_USER + 256;
    // WPARAM a notice block made by NewNoticeBlock (result, device id, notice kind), deleted here. The
    // client itself posts none: the answers of the six device controls it names reach the panel as the
    // main window's event rows (CMainDlg::OnControlAnswer), and a notice as well would list each twice.
    static constexpr UINT kNoticeMessage = WM_USER + 255;
    static constexpr int kMaxRows = 120;
    static constexpr int kMinHeight = 180;
    static constexpr int kMaxHeight = 500;
    // The band at the top edge that resizes the panel.
    static constexpr int kSizeBand = 5;
    static constexpr COLORREF kAlarmTabColour = RGB(255, 0, 0);
    static constexpr COLORREF kTabTextColour = RGB(0, 0, 0);
    static constexpr UINT kCommandClearAlarms = ID_EVENTS_CLEAR_ALARMS;
    static constexpr UINT kCommandClearEvents = ID_EVENTS_CLEAR_EVENTS;
    // The monitored list's menu.
    static constexpr UINT kCommandRemoveVehicle = ID_EVENTS_REMOVE_VEHICLE;
    static constexpr UINT kCommandRemoveAllVehicles = ID_EVENTS_REMOVE_ALL_VEHICLES;
    static constexpr UINT kCommandTrackVehicle = ID_EVENTS_TRACK_VEHICLE;
    static constexpr UINT kCommandStopTracking = ID_EVENTS_STOP_TRACKING;
    static constexpr UINT kCommandCentreVehicle = ID_EVENTS_CENTRE_VEHICLE;
    // WPARAM a pooled running-status record, given back to the pool here.
    static constexpr UINT kRunStatusMessage = WM_USER + 12289;
    // WPARAM an address answer made on the map's thread.
    static constexpr UINT kAddressMessage = WM_USER + 12290;
    // A vehicle parked this long (status word 1 bits 1 and 13) counts as parked.
    static constexpr int kParkedSeconds = 180;
    // The painted counters: total, online, alarm, offline, parked.
    enum { kCounterCount = 5 };
    // The monitored row's own data.
    struct MonitorRow {
        int32_t nDevId;
        MapVehicleRecord* pMapVehicle;
        int32_t nHasStatus;
        GPSVehiStatus status;
        int32_t nState = -1;  // the row's state code as last set, -1 before the first
    };
    // The running-vehicles window's row block: seven ANSI texts, each cut to its field.
    static constexpr size_t kRunRowBytes = 656;
    static constexpr size_t kRunFieldOffsets[7] = {0, 32, 64, 96, 256, 384, 528};
    static constexpr size_t kRunFieldWidths[7] = {32, 32, 32, 160, 128, 144, 128};
    enum ListKind { kListMonitor = 0, kListAlarm = 1, kListEvent = 2, kListCount = 3 };

    explicit CDlgEventList(CWnd* pParent = nullptr);
    ~CDlgEventList() override;

    // The notice block of message 1279; the receiver deletes it with DeleteNoticeBlock.
    static int32_t* NewNoticeBlock(int32_t result, int32_t deviceId, int32_t kind);
    static void DeleteNoticeBlock(int32_t* block);

    // The monitored vehicles and their map.
    void ShowVehicleOnMap(int deviceId) override;
    void AddMonitoredVehicle(CDevBase* device, int notify) override;
    void RemoveMonitoredVehicle(CDevBase* device) override;
    void AddAllVehicles() override;
    void RemoveAllVehicles() override;
    void AddGroupVehicles(int groupId) override;
    void RemoveGroupVehicles(int groupId) override;
    void UpdateVehicleMapInfo(CDevBase* device) override;
    void UpdateVehicleStatus(const GPSVehiStatus& record) override;
    void PurgeMissingVehicles() override;
    void BeginUpdates() override;
    void EndUpdates() override;
    void AddVehiclesByState(int online);
    void RemoveVehiclesByState(int online);
    // Column 0 again from the device's name; the row's data or null.
    MonitorRow* RefreshVehicleName(CDevBase* device);
    void UpdateVehicleRow(CDevBase* device, const GPSVehiStatus& status, int row);
    // The map icon state: 1 offline, 3 alarm, 0 moving, 2 parked long, 4 stopped.
    static int ClassifyVehicleRow(CDevBase* device, const GpsBlock& gps);
    // The row of a device's vehicle, -1 without one.
    int FindMonitorRow(int deviceId);
    MonitorRow* GetMonitorRow(int row);
    int GetCounter(int index) const { return m_counters[index]; }
    // A counter's painted field, in the panel's client coordinates.
    RECT CounterRect(int index) const;
    // How often a counter's field was given to repainting.
    int GetCounterRepaints() const { return m_nCounterRepaints; }
    // The drop of a dragged block: a channel block gives its device (kind 3), a node block {kind, id}
    // with kind 1 all, 2 a group, 3 a device. False for a short block or an unknown kind.
    static bool ReadDropBlock(bool nodeFormat, const void* data, size_t size, int& kind, int& id);
    // Adds what a data object carries; false when it carries nothing the list takes.
    bool DropVehicles(COleDataObject* data);
    bool CanDropVehicles(COleDataObject* data);
    // The running-vehicles window for a row state (1 all online, 3 alarm, 2 offline, 4 parked);
    // the panel's child, shown; null when it could not be made.
    CDialog* OpenRunningVehicles(int state);
    // The row block of the running-vehicles window for the seven visible columns of a row.
    static void MakeRunRow(const CString (&columns)[7], char (&block)[kRunRowBytes]);

    // Events and alarms.
    void AddSystemEvent(EventRecord* record) override;
    void AddAlarm(const GPSAlarmInfo& alarm) override;
    // Writes the row's columns for the record at the given position (a new row).
    void InsertAlarmRow(const GPSAlarmInfo& record, int row);
    void ClearEvents();
    void ClearAlarms();
    // Column 3 of the row that owns the record; nothing when it is gone.
    void SetAlarmAddress(const GPSAlarmInfo* record, const CString& address) override;
    // Display flag D adds (first) or removes the monitored tab; display flag A hides label 1355.
    void UpdatePanelMode();
    // The list of the selected tab, through the common Excel export.
    void ExportShownList();

    // The height the user gave the panel (180 to 500), 0 while the page's own share applies.
    int GetPanelHeight() const { return m_nHeight; }
    void SetPanelHeight(int height);
    // Called after a drag of the top edge changed the height.
    void SetHeightChangedHandler(std::function<void()> handler) { m_onHeightChanged = std::move(handler); }

    CStatusListCtrl& GetList(ListKind kind);
    HWND GetTabBar() const { return m_hTab; }
    // The tab index of a list, -1 when it has no tab.
    int GetTabIndex(ListKind kind) const;
    ListKind GetShownList() const;
    void SelectList(ListKind kind);
    bool IsAlarmTabMarked() const { return m_bAlarmTabMarked; }
    // The records of the rows, null for a row without one.
    const GPSAlarmInfo* GetAlarmRecord(int row);
    EventRecord* GetEventRecord(int row);
    // The entries of a list's context menu on a fresh popup; their count.
    int BuildListMenu(HMENU menu, ListKind kind);

    BOOL OnInitDialog() override;

protected:
    // Shows a context menu at a screen point; the menu's command comes back as WM_COMMAND.
    virtual void TrackMenu(HMENU menu, POINT screen);
    virtual void ExportList(CListCtrl* list, const CString& sheetName);

    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDrawItem(int id, LPDRAWITEMSTRUCT pDrawItem) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor) override;
    void DrawBackground(CDC* pDC) override;
    void DrawExtra(CDC* pDC) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnCaptureChanged(CWnd* pWnd) override;

private:
    void CreateColumns();
    void CreateTabBar();
    void RebuildTabs();
    void ShowListOfTab();
    void Layout();
    void SetAlarmTabMarked(bool marked);
    void OnNotice(int32_t* block);
    void OnListClick(ListKind kind, int row);
    void OnListRightClick(ListKind kind);
    void DrawTab(const DRAWITEMSTRUCT& draw);
    void CreateMonitorRow(CDevBase* device, int row);
    void RemoveMonitorRow(int row);
    void RemoveAllMonitorRows();
    void AddCollected(const std::map<int, DevInfoRecord>& devices);
    void RemoveCollected(const std::map<int, DevInfoRecord>& devices);
    void ShowRowOnMap(MonitorRow* record, CDevBase* device);
    void RecomputeCounters();
    // Each counter's field wide enough for its label and a five-digit count in the panel's font.
    void MeasureCounters();
    int m_counterWidths[kCounterCount] = {};
    void DrawCounters(CDC* pDC);
    void DrawCounter(HDC dc, int index, const RECT& rect);
    void DrawCounterButton(const DRAWITEMSTRUCT& draw);
    void SetRowCheck(int row, bool checked);
    void TrackRow(int row, bool track, bool place);
    void OnMonitorCommand(UINT command);
    void OnMonitorCheckChanged(int row, bool checked);
    void OnAddressAnswer(WPARAM block);
    static void CALLBACK AddressCallback(int found, const wchar_t* address, void* second, void* first);
    BOOL OnDropMessage(UINT message, WPARAM wParam, LRESULT* pResult);
    int NewRowId() { return ++m_nLastRowId; }

    CStatusListCtrl m_lists[kListCount];
    HWND m_hTab = nullptr;
    HBRUSH m_hBrush = nullptr;
    // Tab index of each list; -1 without a tab.
    int m_nTab[kListCount] = {-1, 0, 1};
    bool m_bAlarmTabMarked = false;
    // A burst of alarms is inserted with the alarm list's redraw off; it comes back on when the thread
    // is idle (a timer), since every insert or redraw of a shown list costs a repaint of its own.
    static constexpr UINT_PTR kAlarmRedrawTimer = 41;
    static constexpr UINT kAlarmRedrawMs = 250;
    void HoldAlarmRedraw();
    void ReleaseAlarmRedraw();
    // A list's drawing held (the alarm list's burst; the monitor list through a batch of updates).
    bool m_bRedrawHeld[kListCount] = {};
    void HoldListRedraw(ListKind kind);
    void ReleaseListRedraw(ListKind kind);
    bool m_bFeature0 = false;
    int m_nLastRowId = 0;
    std::map<int, GPSAlarmInfo*> m_alarms;
    std::map<int, EventRecord*> m_events;
    std::map<int, MonitorRow*> m_monitors;
    // The monitor list's row id of each device, and the row ids in the list's order as last known
    // (checked against the list on every use, read again when the list sorted itself): a fleet's
    // status looked its rows up by reading every row's text, minutes for thousands of vehicles.
    std::unordered_map<int, int> m_monitorOfDevice;
    std::vector<int> m_monitorOrder;
    void ReadMonitorOrder();
    // Inside BeginUpdates/EndUpdates the counters and the automatic sort wait for the end.
    int m_nUpdateDepth = 0;
    bool m_bCountersPending = false;
    bool m_bResortPending = false;
    bool m_bSelectMonitorPending = false;
    void ResortMonitorList();
    // The automatic sort reads every row: it runs at most once in this many ms, the rest wait for a timer.
    static constexpr UINT_PTR kResortTimer = 42;
    static constexpr DWORD kResortGapMs = 1000;
    ULONGLONG m_ullLastResort = 0;
    bool m_bResortTimer = false;
    // Sets a monitored row's state and keeps the per-state row counts the counters show.
    void SetMonitorRowState(int row, MonitorRow* record, int state);
    void ForgetMonitorRowState(MonitorRow* record);
    int m_stateRows[5] = {};
    // The status records waiting in the queue, handled as one batch: one sort and one counter update.
    void OnRunStatusRecords(GPSVehiStatus* first);
    static constexpr int kRunStatusBatch = 512;
    static constexpr ULONGLONG kRunStatusBatchMs = 50;
    // The vehicles whose status changed inside BeginUpdates/EndUpdates, by device id in the order they
    // first came: the map is told each one's last position once, at the end.
    std::vector<int> m_mapPendingOrder;
    std::unordered_set<int> m_mapPending;
    void ShowPendingOnMap();
    int m_counters[kCounterCount] = {};
    int m_nCounterRepaints = 0;
    bool m_bSettingCheck = false;
    CDropTarget m_dropTarget;
    std::unique_ptr<CDlgRunVehicles> m_pRunVehicles;

    int m_nHeight = 0;
    bool m_bSizing = false;
    int m_nSizeStartY = 0;
    int m_nSizeStartHeight = 0;
    std::function<void()> m_onHeightChanged;
};
