#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include "alarms/alarmcommands.h"
#include "alarms/alarmeventrows.h"
#include "alarms/eventpanelhost.h"
#include "alarms/monitorlistview.h"
#include "devices/devtreehost.h"
#include "droptarget.h"
#include "imagebackdlg.h"
#include "linkdeskrecords.h"
#include "statuslistctrl.h"

class CDevBase;
struct EventRecord;

// The event panel at the bottom of the preview page (template 173): the monitored vehicles, the
// alarms received since the login and the system events, one list per tab, and the painted counters
// of the monitored vehicles above them. The window holds the tabs, the layout and the height dragged
// at its top edge; the monitored list (CMonitorListView over the CMonitoredVehicles model) and the
// alarm and event rows (CAlarmEventRows) are objects of their own. Main thread only; other threads post
// their events (message 1280).
class CDlgEventList : public CImageBackDlg, public CEventPanelOps, private CEventPanelHost {
public:
    enum { IDD = 173 };
    // WPARAM an EventRecord from the pool, which the panel takes over.
    static constexpr UINT kEventRecordMessage = WM_USER + 256;
    // WPARAM a notice block made by NewNoticeBlock (result, device id, notice kind), deleted here. The
    // client itself posts none: the answers of the six device controls it names reach the panel as the
    // main window's event rows (CMainDlg::OnControlAnswer), and a notice as well would list each twice.
    static constexpr UINT kNoticeMessage = WM_USER + 255;
    static constexpr int kMaxRows = CAlarmEventRows::kMaxRows;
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
    static constexpr UINT kRunStatusMessage = CMonitorListView::kRunStatusMessage;
    static constexpr UINT kAddressMessage = CMonitorListView::kAddressMessage;
    enum { kCounterCount = CMonitoredVehicles::kCounterCount };
    using MonitorRow = CMonitoredVehicles::MonitorRow;
    enum ListKind { kListMonitor = kMonitorList, kListAlarm = kAlarmList, kListEvent = kEventList, kListCount = 3 };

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
    // Column 0 again from the device's name; the row's data or null.
    MonitorRow* RefreshVehicleName(CDevBase* device);
    // The monitored list, and through it the vehicles' model.
    CMonitorListView& GetMonitorView() { return m_monitorView; }

    // Events and alarms.
    void AddSystemEvent(EventRecord* record) override;
    void AddAlarm(const GPSAlarmInfo& alarm) override;
    void ClearAlarms();
    // The records of the rows, null for a row without one.
    const GPSAlarmInfo* GetAlarmRecord(int row) { return m_records.GetAlarmRecord(row); }
    EventRecord* GetEventRecord(int row) { return m_records.GetEventRecord(row); }
    CAlarmEventRows& GetRecords() { return m_records; }
    // Display flag D adds (first) or removes the monitored tab; display flag A hides label 1355.
    void UpdatePanelMode();
    // The list of the selected tab, through the common Excel export.
    void ExportShownList();

    // The height the user gave the panel (180 to 500), 0 while the page's own share applies.
    int GetPanelHeight() const { return m_nHeight; }
    // Called after a drag of the top edge changed the height.
    void SetHeightChangedHandler(std::function<void()> handler) { m_onHeightChanged = std::move(handler); }

    CStatusListCtrl& GetList(ListKind kind);
    HWND GetTabBar() const { return m_hTab; }
    // The tab index of a list, -1 when it has no tab.
    int GetTabIndex(ListKind kind) const;
    ListKind GetShownList() const;
    void SelectList(ListKind kind);
    bool IsAlarmTabMarked() const { return m_bAlarmTabMarked; }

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
    // What the lists ask of the window.
    bool IsListShown(List list) const override;
    void ShowList(List list) override;
    void MarkAlarmTab(bool marked) override;

    void CreateColumns();
    void RebuildTabs();
    void ShowListOfTab();
    void Layout();
    void OnAlarmClick(int row);
    void OnListRightClick(ListKind kind);

    CStatusListCtrl m_lists[kListCount];
    CMonitorListView m_monitorView{m_lists[kListMonitor], *this};
    CAlarmEventRows m_records{m_lists[kListAlarm], m_lists[kListEvent], *this};
    HWND m_hTab = nullptr;
    HBRUSH m_hBrush = nullptr;
    // Tab index of each list; -1 without a tab.
    int m_nTab[kListCount] = {-1, 0, 1};
    bool m_bAlarmTabMarked = false;
    bool m_bFeature0 = false;
    CDropTarget m_dropTarget;

    int m_nHeight = 0;
    bool m_bSizing = false;
    int m_nSizeStartY = 0;
    int m_nSizeStartHeight = 0;
    std::function<void()> m_onHeightChanged;
};
