#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <map>
#include "alarmstore.h"
#include "devtreehost.h"
#include "imagebackdlg.h"
#include "linkdeskrecords.h"
#include "statuslistctrl.h"

class CDevBase;
struct EventRecord;

// The event panel at the bottom of the preview page (template 173): the monitored vehicles, the
// alarms received since the login and the system events, one list per tab. Alarm and event rows own
// their records (rows carry small ids mapped to them); each list is emptied when a row comes while
// it holds 120 rows. Main thread only; other threads post their events (message 1280).
class CDlgEventList : public CImageBackDlg, public CEventPanelOps, public CAlarmRowSink {
public:
    enum { IDD = 173 };
    // WPARAM an EventRecord from the pool, which the panel takes over.
    static constexpr UINT kEventRecordMessage = WM_USER + 256;
    // WPARAM a notice block made by NewNoticeBlock (result, device id, notice kind), deleted here.
    static constexpr UINT kNoticeMessage = WM_USER + 255;
    static constexpr int kMaxRows = 120;
    static constexpr int kMinHeight = 180;
    static constexpr int kMaxHeight = 500;
    // The band at the top edge that resizes the panel.
    static constexpr int kSizeBand = 5;
    static constexpr COLORREF kAlarmTabColour = RGB(255, 0, 0);
    static constexpr COLORREF kTabTextColour = RGB(0, 0, 0);
    static constexpr UINT kCommandClearAlarms = 32800;
    static constexpr UINT kCommandClearEvents = 32873;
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
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDrawItem(int id, LPDRAWITEMSTRUCT pDrawItem) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor) override;
    void DrawBackground(CDC* pDC) override;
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
    int NewRowId() { return ++m_nLastRowId; }

    CStatusListCtrl m_lists[kListCount];
    HWND m_hTab = nullptr;
    HBRUSH m_hBrush = nullptr;
    // Tab index of each list; -1 without a tab.
    int m_nTab[kListCount] = {-1, 0, 1};
    bool m_bAlarmTabMarked = false;
    bool m_bFeature0 = false;
    int m_nLastRowId = 0;
    std::map<int, GPSAlarmInfo*> m_alarms;
    std::map<int, EventRecord*> m_events;

    int m_nHeight = 0;
    bool m_bSizing = false;
    int m_nSizeStartY = 0;
    int m_nSizeStartHeight = 0;
    std::function<void()> m_onHeightChanged;
};
