/*
 * Connects the monitored vehicles' model, m_vehicles, to the event panel's window. The model calls
 * back through the view interface to insert, fill, sort and repaint rows, while the panel hands
 * its messages, timers, menu commands, clicks and drops to the handlers here, which pass them on
 * to the model. Work from other threads comes in as posted messages whose WPARAM carries a block
 * to be freed or given back. Attach must supply the panel window before timers, counters or the
 * running-vehicles window work, and Detach turns them off again.
 */
#include "alarms/monitorlistview.h"
#include <commctrl.h>
#include <algorithm>
#include <string>
#include "alarms/alarmcommands.h"
#include "alarms/alarmtexthelpers.h"
#include "alarms/dlgrunvehicles.h"
#include "alarms/eventpanelres.h"
#include "coledataobject.h"
#include "core/dragdata.h"
#include "core/langtext.h"
#include "core/recordhelpers.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "devices/statusrecordpool.h"
#include "droptarget.h"
#include "map/addressresolver.h"
#include "uicolorstore.h"

namespace {
// The address answer, carried from the map's thread to the panel.
struct AddressAnswer {
    int found;
    int deviceId;
    CString text;
};

// A batch of queued status records ends at this count or after this time, so that the queue's other
// work (painting, input) goes on between batches.
const int kRunStatusBatch = 512;
// The time is tested between records, so the first record is handled however long it takes, and a
// slow record can run past the 50 ms.
const ULONGLONG kRunStatusBatchMs = 50;

// The counters' order: total, online, alarm, offline, parked.
const int kCounterTextIds[CMonitorListView::kCounterCount] = {10025, 20012, 19993, 19994, 19992};
// A COLORREF keeps red in its low byte: 0x9900 is green 153, 255 is full red, and 15410157 is red
// 237, green 35, blue 235.
const COLORREF kCounterColours[CMonitorListView::kCounterCount] = {0, 0x9900, 255, 0, 15410157};
const int kCounterLeft = 3;
const int kCounterWidth = 70;
const int kCounterGap = 5;
const int kCounterTop = 8;
const int kCounterBottom = 24;
// The running-vehicles window's title text of each row state (0 unused).
const int kRunStateTextIds[] = {0, 19999, 19998, 19997, 19996};
}

// The model receives this view while the members declared after m_vehicles, m_hPanel among them,
// are not yet initialised, so its constructor must not call back into the view. The list and host
// references are declared earlier and are already bound.
CMonitorListView::CMonitorListView(CStatusListCtrl& list, CEventPanelHost& host)
    : m_list(list), m_host(host), m_vehicles(*this)
{
}

// Defined here because the unique_ptr needs the complete CDlgRunVehicles to delete it, and the
// header only declares that class.
CMonitorListView::~CMonitorListView() = default;

void CMonitorListView::Attach(CWnd* panel, bool feature0)
{
    m_pPanel = panel;
    m_hPanel = panel ? panel->GetSafeHwnd() : nullptr;
    m_bFeature0 = feature0;
}

// With the handle cleared, the timer starters return false, counter changes repaint nothing and no
// running-vehicles window opens. The rows and the model stay as they are.
void CMonitorListView::Detach()
{
    m_pPanel = nullptr;
    m_hPanel = nullptr;
}

// ---- the rows ----

bool CMonitorListView::IsReady() { return m_list.GetSafeHwnd() != nullptr; }

int CMonitorListView::GetRowCount() { return m_list.GetItemCount(); }

// The flag is up during the insertion so that a check box notification raised by it is ignored in
// OnCheckChanged instead of starting or stopping tracking.
int CMonitorListView::InsertRow(int position, const CString& name)
{
    m_bSettingCheck = true;
    const int row = m_list.InsertItem(position, name);
    m_bSettingCheck = false;
    return row;
}

void CMonitorListView::DeleteRow(int row)
{
    m_bSettingCheck = true;
    m_list.DeleteItem(row);
    m_bSettingCheck = false;
}

int CMonitorListView::GetRowId(int row) { return m_list.GetItemId(row); }

void CMonitorListView::SetRowId(int row, int id) { m_list.SetItemId(row, id); }

CString CMonitorListView::GetRowText(int row, int column) { return m_list.GetItemText(row, column); }

void CMonitorListView::SetRowText(int row, int column, const CString& text) { m_list.SetItemText(row, column, text); }

void CMonitorListView::SetRowState(int row, int state) { m_list.SetItemState(row, state); }

const std::vector<int>& CMonitorListView::Resort()
{
    // Sort first: the order returned is that of the list's last sort.
    m_list.Resort();
    return m_list.GetLastSortOrder();
}

// Gives -1, meaning no automatic sorting, when no panel is attached or its auto-sort box is
// unchecked.
int CMonitorListView::GetAutoSortColumn()
{
    return m_hPanel && ::IsDlgButtonChecked(m_hPanel, IDC_EVENT_AUTOSORT) ? m_list.m_nSortColumn : -1;
}

void CMonitorListView::HoldRedraw() { m_redraw.Hold(m_list); }

void CMonitorListView::ReleaseRedraw()
{
    // A release without a hold does nothing. Whether the list is shown is asked now, not at the
    // hold, because the panel may have switched lists in between.
    if (m_redraw.IsHeld())
        m_redraw.Release(m_list, m_host.IsListShown(CEventPanelHost::kMonitorList));
}

void CMonitorListView::ShowList() { m_host.ShowList(CEventPanelHost::kMonitorList); }

// SetTimer with an id already running on the window replaces that timer, so a second call starts
// the wait afresh. False tells the model that no panel exists to receive the timer.
bool CMonitorListView::StartResortWait(unsigned ms)
{
    if (!m_hPanel)
        return false;
    ::SetTimer(m_hPanel, kResortTimer, ms, nullptr);
    return true;
}

void CMonitorListView::OnResortTimer()
{
    // Window timers repeat until killed. Killing comes before the model's call so that a new wait
    // started inside OnResortDue is not cancelled.
    if (m_hPanel)
        ::KillTimer(m_hPanel, kResortTimer);
    m_vehicles.OnResortDue();
}

bool CMonitorListView::StartMapWork()
{
    if (!m_hPanel)
        return false;
    // A timer's message comes after input, paints and what other threads send.
    return ::SetTimer(m_hPanel, kMapWorkTimer, 0, nullptr) != 0;
}

void CMonitorListView::OnMapWorkTimer()
{
    // Stopped before the slice runs, since the model may ask for the next slice from within
    // OnMapWorkDue and that new timer must survive.
    if (m_hPanel)
        ::KillTimer(m_hPanel, kMapWorkTimer);
    m_vehicles.OnMapWorkDue();
}

void CMonitorListView::OnRunStatusRecords(GPSVehiStatus* first)
{
    // The first record must not be null; it came with the message being handled, and the rest are
    // pulled from the queue below.
    CStatusRecordPool& pool = CStatusRecordPool::GetInstance();
    const ULONGLONG start = ::GetTickCount64();
    m_vehicles.BeginUpdates();
    m_vehicles.UpdateVehicleStatus(*first);
    // The record belongs to the pool from here on, so nothing may read it after this call.
    pool.GiveBack(first);
    MSG msg;
    // The count starts at 1 for the first record, which leaves at most 511 to fetch. Both limits
    // are tested before PeekMessageW because PM_REMOVE takes the message out: peeking first would
    // lose a record when a limit ends the loop. Records left in the queue arrive as ordinary
    // messages and start another batch.
    for (int n = 1; n < kRunStatusBatch && ::GetTickCount64() - start < kRunStatusBatchMs &&
                    ::PeekMessageW(&msg, m_hPanel, kRunStatusMessage, kRunStatusMessage, PM_REMOVE | PM_NOYIELD);
         ++n) {
        if (GPSVehiStatus* record = reinterpret_cast<GPSVehiStatus*>(msg.wParam)) {
            m_vehicles.UpdateVehicleStatus(*record);
            pool.GiveBack(record);
        }
    }
    // Closes the BeginUpdates above; a new exit from the loop must still reach it.
    m_vehicles.EndUpdates();
}

// ---- addresses ----

bool CMonitorListView::RequestAddress(int deviceId, int32_t longitude, int32_t latitude)
{
    // The id travels inside the pointer value and is never dereferenced; AddressCallback casts it
    // back. The window handle goes as the other user value, so the callback needs no view object.
    void* device = reinterpret_cast<void*>(static_cast<INT_PTR>(deviceId));
    return CAddressResolver::GetInstance().Request(&CMonitorListView::AddressCallback, m_hPanel, device, longitude,
                                                   latitude);
}

void CALLBACK CMonitorListView::AddressCallback(int found, const wchar_t* address, void* second, void* first)
{
    // The map's thread: the answer goes to the panel's window, which frees it.
    AddressAnswer* answer = new AddressAnswer{found, static_cast<int>(reinterpret_cast<INT_PTR>(second)),
                                              CString(address ? address : L"")};
    // A successful post hands the block to OnAddressMessage. If it fails, for instance because the
    // window is gone, the block is still owned here and must be deleted.
    if (!::PostMessageW(static_cast<HWND>(first), kAddressMessage, reinterpret_cast<WPARAM>(answer), 0))
        delete answer;
}

void CMonitorListView::OnAddressMessage(WPARAM block)
{
    // Takes ownership, so the block is freed on each path and the same WPARAM must not be handled
    // twice.
    std::unique_ptr<AddressAnswer> answer(reinterpret_cast<AddressAnswer*>(block));
    if (answer)
        m_vehicles.OnAddressAnswer(answer->deviceId, answer->found != 0, answer->text);
}

// ---- counters ----

RECT CMonitorListView::CounterRect(int index) const
{
    // Fields lie side by side, each at least 70 wide with a gap of 5. With no wider measurement,
    // index 2 starts at 3 + 75 + 75 = 153 and ends at 223. An index outside the counters gives a
    // rectangle of zero width.
    int left = kCounterLeft;
    for (int i = 0; i < index && i < kCounterCount; ++i)
        left += std::max(m_counterWidths[i], kCounterWidth) + kCounterGap;
    const int width = index >= 0 && index < kCounterCount ? std::max(m_counterWidths[index], kCounterWidth) : 0;
    return RECT{left, kCounterTop, left + width, kCounterBottom};
}

// Without a panel or a device context the widths stay as they were, and CounterRect falls back to
// the minimum.
void CMonitorListView::MeasureCounters()
{
    if (!m_hPanel)
        return;
    HDC dc = ::GetDC(m_hPanel);
    if (!dc)
        return;
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(m_hPanel, WM_GETFONT, 0, 0)));
    for (int i = 0; i < kCounterCount; ++i) {
        CString text;
        // 88888 stands in for a five-digit count, so the fields keep their places while the
        // numbers change.
        text.Format(L"%s:%d", LangText(kCounterTextIds[i]).GetString(), 88888);
        SIZE size = {};
        ::GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
        // A label measuring 90 gets a field of 94; one measuring 60 gives 64 and is raised to 70.
        m_counterWidths[i] = std::max<int>(kCounterWidth, size.cx + 4);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hPanel, dc);
}

void CMonitorListView::OnCounterChanged(int index)
{
    if (m_bFeature0 || !m_hPanel)
        return;
    RECT rc = CounterRect(index);
    ::InvalidateRect(m_hPanel, &rc, FALSE);
    // Invalidating the panel does not repaint a child button lying over the field, so the button
    // is invalidated too. Index 0, the total, has no button; index 3 maps to 1006.
    if (index >= 1)
        if (HWND button = ::GetDlgItem(m_hPanel, IDC_EVENT_RUN_ONLINE + index - 1))
            ::InvalidateRect(button, nullptr, FALSE);
    ++m_nCounterRepaints;
}

void CMonitorListView::DrawCounters(HDC dc)
{
    if (m_bFeature0)
        return;
    for (int i = 0; i < kCounterCount; ++i)
        DrawCounter(dc, i, CounterRect(i));
}

void CMonitorListView::DrawCounter(HDC dc, int index, const RECT& rect)
{
    CString text;
    // The number is read from the model at paint time, so several changes before one paint show
    // just the latest value.
    text.Format(L"%s:%d", LangText(kCounterTextIds[index]).GetString(), m_vehicles.GetCounter(index));
    RECT rc = rect;
    ::SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(m_hPanel, WM_GETFONT, 0, 0)));
    ::SetTextColor(dc, kCounterColours[index]);
    ::DrawTextW(dc, text, text.GetLength(), &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, old);
}

void CMonitorListView::DrawCounterButton(const DRAWITEMSTRUCT& draw)
{
    // Buttons 1004 to 1007 lie over the online, alarm, offline and parked counters and show them.
    const int index = static_cast<int>(draw.CtlID) - IDC_EVENT_RUN_ONLINE + 1;
    // The background goes first because DrawCounter writes its text transparently and would
    // otherwise leave the old digits visible beneath the new ones.
    CUiColorStore::GetInstance().PaintEventPane(draw.hDC, draw.hwndItem);
    // Button 1006 gives index 3, the offline counter. A button with another id gets the background
    // alone.
    if (index >= 1 && index < kCounterCount)
        DrawCounter(draw.hDC, index, draw.rcItem);
}

// ---- the menu, clicks and check boxes ----

int CMonitorListView::BuildMenu(HMENU menu)
{
    // Commands and texts are paired by position, so an entry must be added to both arrays, and to
    // the loop bound and returned count.
    const UINT commands[] = {ID_EVENTS_REMOVE_VEHICLE, ID_EVENTS_REMOVE_ALL_VEHICLES, ID_EVENTS_TRACK_VEHICLE,
                             ID_EVENTS_STOP_TRACKING, ID_EVENTS_CENTRE_VEHICLE};
    const int menuTextIds[] = {20044, 20045, 20046, 20047, 20048};
    for (int i = 0; i < 5; ++i)
        ::AppendMenuW(menu, MF_STRING, commands[i], LangText(menuTextIds[i]));
    return 5;
}

// For changes made by code: the flag keeps OnCheckChanged from treating them as a click and
// calling TrackRow a second time.
void CMonitorListView::SetRowCheck(int row, bool checked)
{
    m_bSettingCheck = true;
    m_list.SetCheck(row, checked ? TRUE : FALSE);
    m_bSettingCheck = false;
}

void CMonitorListView::OnCheckChanged(int row, bool checked)
{
    if (m_bSettingCheck || row < 0)
        return;
    m_vehicles.TrackRow(row, checked, true);
}

void CMonitorListView::OnClick(int row)
{
    if (row < 0)
        return;
    if (CMonitoredVehicles::MonitorRow* record = m_vehicles.GetMonitorRow(row))
        m_vehicles.ShowVehicleOnMap(record->nDevId);
}

void CMonitorListView::OnCommand(UINT command)
{
    // Handled before the selection is read, as removing all vehicles needs no selected row; the
    // other commands do nothing without one.
    if (command == ID_EVENTS_REMOVE_ALL_VEHICLES) {
        m_vehicles.Clear();
        return;
    }
    const int row = GetSelectedListItem(m_list.GetSafeHwnd());
    if (row < 0)
        return;
    switch (command) {
    case ID_EVENTS_REMOVE_VEHICLE:
        m_vehicles.RemoveRow(row);
        break;
    case ID_EVENTS_TRACK_VEHICLE:
        // A row that already has a map vehicle is left alone, so choosing the command twice does
        // not track it twice.
        if (CMonitoredVehicles::MonitorRow* record = m_vehicles.GetMonitorRow(row))
            if (!record->pMapVehicle) {
                m_vehicles.TrackRow(row, true, false);
                SetRowCheck(row, true);
            }
        break;
    case ID_EVENTS_STOP_TRACKING:
        m_vehicles.TrackRow(row, false, false);
        SetRowCheck(row, false);
        break;
    case ID_EVENTS_CENTRE_VEHICLE:
        if (CMonitoredVehicles::MonitorRow* record = m_vehicles.GetMonitorRow(row))
            m_vehicles.ShowVehicleOnMap(record->nDevId);
        break;
    default:
        break;
    }
}

// ---- drops ----

bool CMonitorListView::ReadDropBlock(bool nodeFormat, const void* data, size_t size, int& kind, int& id)
{
    // A node block brings its own kind, whereas a channel block holds a device id only, so its
    // kind is filled in below.
    if (nodeFormat)
        return DragData::DecodeDevNode(data, size, &kind, &id);
    if (!DragData::DecodeDevChnDevice(data, size, &id))
        return false;
    kind = DragData::kNodeDevice;
    return true;
}

bool CMonitorListView::CanDropVehicles(COleDataObject* data)
{
    if (!data)
        return false;
    // Only the offered formats are looked at, not the content, so a drag shown as acceptable can
    // still be refused by DropVehicles.
    const CDevTreeHost& host = CDevTreeHost::Get();
    return data->IsDataAvailable(static_cast<CLIPFORMAT>(host.GetDevChnDragFormat())) ||
           data->IsDataAvailable(static_cast<CLIPFORMAT>(host.GetDevNodeDragFormat()));
}

bool CMonitorListView::DropVehicles(COleDataObject* data)
{
    // A drop counts only while the monitor list is showing; the drag messages before it bring that
    // list forward.
    if (!data || !m_host.IsListShown(CEventPanelHost::kMonitorList))
        return false;
    const CDevTreeHost& host = CDevTreeHost::Get();
    std::string bytes;
    int kind = 0, id = 0;
    // The channel format is preferred. If its block is present but does not decode, the drop fails
    // without trying the node format.
    if (DragData::ReadBlock(data, host.GetDevChnDragFormat(), DragData::kDropBlockBytes, &bytes)) {
        if (!ReadDropBlock(false, bytes.data(), bytes.size(), kind, id))
            return false;
    } else if (DragData::ReadBlock(data, host.GetDevNodeDragFormat(), DragData::kDropBlockBytes, &bytes)) {
        if (!ReadDropBlock(true, bytes.data(), bytes.size(), kind, id))
            return false;
    } else {
        return false;
    }
    switch (kind) {
    case 1:
        m_vehicles.AddAllVehicles();
        break;
    case 2:
        m_vehicles.AddGroupVehicles(id);
        break;
    // Kind 3, a device, ends up here; an id that the store does not know adds nothing.
    default:
        if (CDevBase* device = CDevStore::GetInstance().FindById(id))
            m_vehicles.AddMonitoredVehicle(device, 1);
        break;
    }
    return true;
}

BOOL CMonitorListView::OnDropMessage(UINT message, WPARAM wParam, LRESULT* pResult)
{
    COleDropInfo* info = reinterpret_cast<COleDropInfo*>(wParam);
    COleDataObject* data = info ? info->m_pDataObject : nullptr;
    switch (message) {
    // Entering and moving are treated alike, so the list is brought back if another one was shown
    // during the drag.
    case WM_DROP_DRAGENTER:
    case WM_DROP_DRAGOVER:
        if (CanDropVehicles(data)) {
            if (!m_host.IsListShown(CEventPanelHost::kMonitorList))
                m_host.ShowList(CEventPanelHost::kMonitorList);
            *pResult = DROPEFFECT_COPY;
        } else {
            *pResult = DROPEFFECT_NONE;
        }
        return TRUE;
    case WM_DROP_DROP:
        *pResult = DropVehicles(data) ? 1 : 0;
        return TRUE;
    // In MFC's drop protocol -1 from the extended drop means it was not handled, and the plain
    // drop follows, which is where the vehicles are added.
    case WM_DROP_DROPEX:
        *pResult = static_cast<LRESULT>(static_cast<DWORD>(-1));
        return TRUE;
    default:
        *pResult = 0;
        return TRUE;
    }
}

// ---- the running vehicles ----

CDialog* CMonitorListView::OpenRunningVehicles(int state)
{
    // The range also guards the index into kRunStateTextIds, whose entry 0 is unused.
    if (state < 1 || state > 4 || !m_pPanel)
        return nullptr;
    // One such window exists at a time. The previous one is destroyed and deleted first, so a
    // pointer returned by an earlier call is invalid after this.
    if (m_pRunVehicles) {
        if (m_pRunVehicles->GetSafeHwnd())
            m_pRunVehicles->DestroyWindow();
        m_pRunVehicles.reset();
    }
    m_pRunVehicles.reset(new CDlgRunVehicles(m_pPanel));
    if (!m_pRunVehicles->Create(CDlgRunVehicles::IDD, m_pPanel)) {
        m_pRunVehicles.reset();
        return nullptr;
    }
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        const int rowState = m_list.GetItemState(row);
        // Online gathers three row states, so a row in StateWarning matches a request for online
        // as well as one for its own state. Other requests need an exact match.
        const bool match = state == CStatusListCtrl::StateOnline ? (rowState == CStatusListCtrl::StateOnline ||
                                                                    rowState == CStatusListCtrl::StateWarning ||
                                                                    rowState == CStatusListCtrl::StateConfirmedWarning)
                                                                 : rowState == state;
        if (!match)
            continue;
        // Texts are copied once, so the window is a snapshot and does not follow later changes in
        // the list.
        CString columns[7];
        for (int i = 0; i < 7; ++i)
            columns[i] = m_list.GetItemText(row, i);
        char block[CDlgRunVehicles::kRowBytes];
        CDlgRunVehicles::MakeRow(columns, block);
        m_pRunVehicles->AddRow(block);
    }
    m_pRunVehicles->SetTitle(LangText(kRunStateTextIds[state]));
    m_pRunVehicles->CenterWindow();
    m_pRunVehicles->ShowWindow(SW_SHOW);
    // The view keeps ownership; the caller must not delete the dialog.
    return m_pRunVehicles.get();
}
