#pragma once
#include <windows.h>
#include <cstddef>
#include <memory>
#include <vector>
#include "alarms/eventpanelhost.h"
#include "alarms/monitoredvehicles.h"
#include "statuslistctrl.h"

class CDialog;
class CDlgRunVehicles;
class COleDataObject;
class CWnd;

// The monitored vehicles' list on the event panel: the list control the vehicles' rows are shown in,
// the painted counters above it and the buttons over them, its menu commands and check boxes (a
// checked row's vehicle is tracked on the map), the vehicles dropped on it, the queued status records
// and address answers that reach the panel's window, and the running-vehicles window of a row state.
class CMonitorListView : public CMonitoredVehiclesView {
public:
    // WPARAM a pooled running-status record, given back to the pool here.
    static constexpr UINT kRunStatusMessage = WM_USER + 12289;
    // WPARAM an address answer made on the map's thread.
    static constexpr UINT kAddressMessage = WM_USER + 12290;
    static constexpr UINT_PTR kResortTimer = 42;
    // The next slice of a batch's map vehicles, after the thread's other messages.
    static constexpr UINT_PTR kMapWorkTimer = 43;
    enum { kCounterCount = CMonitoredVehicles::kCounterCount };

    CMonitorListView(CStatusListCtrl& list, CEventPanelHost& host);
    ~CMonitorListView() override;
    CMonitoredVehicles& GetVehicles() { return m_vehicles; }

    // The panel window that holds the list and the counters; feature bit 0 shows no counters.
    void Attach(CWnd* panel, bool feature0);
    void Detach();

    // The status records waiting in the panel's queue, handled as one batch: one sort and one counter
    // update.
    void OnRunStatusRecords(GPSVehiStatus* first);
    void OnAddressMessage(WPARAM block);
    void OnResortTimer();
    void OnMapWorkTimer();

    // A counter's painted field, in the panel's client coordinates.
    RECT CounterRect(int index) const;
    // How often a counter's field was given to repainting.
    int GetCounterRepaints() const { return m_nCounterRepaints; }
    // Each counter's field wide enough for its label and a five-digit count in the panel's font.
    void MeasureCounters();
    void DrawCounters(HDC dc);
    void DrawCounterButton(const DRAWITEMSTRUCT& draw);

    // The menu's entries on a fresh popup; their count.
    int BuildMenu(HMENU menu);
    void OnCommand(UINT command);
    void OnCheckChanged(int row, bool checked);
    void OnClick(int row);

    // The drop of a dragged block: a channel block gives its device (kind 3), a node block {kind, id}
    // with kind 1 all, 2 a group, 3 a device. False for a short block or an unknown kind.
    static bool ReadDropBlock(bool nodeFormat, const void* data, size_t size, int& kind, int& id);
    // Adds what a data object carries; false when it carries nothing the list takes.
    bool DropVehicles(COleDataObject* data);
    bool CanDropVehicles(COleDataObject* data);
    BOOL OnDropMessage(UINT message, WPARAM wParam, LRESULT* pResult);

    // The running-vehicles window for a row state (1 all online, 3 alarm, 2 offline, 4 parked); the
    // panel's child, shown; null when it could not be made.
    CDialog* OpenRunningVehicles(int state);

    // The rows as the model sees them.
    bool IsReady() override;
    int GetRowCount() override;
    int InsertRow(int position, const CString& name) override;
    void DeleteRow(int row) override;
    int GetRowId(int row) override;
    void SetRowId(int row, int id) override;
    CString GetRowText(int row, int column) override;
    void SetRowText(int row, int column, const CString& text) override;
    void SetRowState(int row, int state) override;
    const std::vector<int>& Resort() override;
    int GetAutoSortColumn() override;
    void HoldRedraw() override;
    void ReleaseRedraw() override;
    void ShowList() override;
    void OnCounterChanged(int index) override;
    bool StartResortWait(unsigned ms) override;
    bool StartMapWork() override;
    bool RequestAddress(int deviceId, int32_t longitude, int32_t latitude) override;

private:
    void DrawCounter(HDC dc, int index, const RECT& rect);
    void SetRowCheck(int row, bool checked);
    static void CALLBACK AddressCallback(int found, const wchar_t* address, void* second, void* first);

    CStatusListCtrl& m_list;
    CEventPanelHost& m_host;
    CMonitoredVehicles m_vehicles;
    CWnd* m_pPanel = nullptr;
    HWND m_hPanel = nullptr;
    bool m_bFeature0 = false;
    // Set while the list's own changes move check boxes, which are no operator's clicks.
    bool m_bSettingCheck = false;
    CListRedrawHold m_redraw;
    int m_counterWidths[kCounterCount] = {};
    int m_nCounterRepaints = 0;
    std::unique_ptr<CDlgRunVehicles> m_pRunVehicles;
};
