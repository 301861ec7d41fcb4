/*
 * Runs a pane with three lists, for monitored vehicles, alarms and events, of which the tab bar
 * shows one at a time. The dialog owns the windows and the layout; m_monitorView handles the
 * monitored list and m_records the other two, and most calls are passed on to them. News arrives
 * as window messages in OnAppMessage or through the row sink set on the alarm store. m_nTab links
 * a list to its tab and is -1 for a list without one. Views and records are attached once the
 * lists are subclassed and detached at the end of OnDestroy.
 */
#include "alarms/dlgeventlist.h"
#include <commctrl.h>
#include <windowsx.h>
#include <algorithm>
#include <cstring>
#include <string>
#include "alarms/alarmtexthelpers.h"
#include "alarms/eventpanelres.h"
#include "core/excelexport.h"
#include "core/langtext.h"
#include "core/recordhelpers.h"
#include "core/useroptions.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devices/vehirunchannel.h"
#include "map/addressresolver.h"
#include "map/mapvehicleops.h"
#include "uicolorstore.h"
#include "uidraw.h"

namespace {
// A fixed text field of a record, read within the field.
CString FieldText(const char* field, size_t size) { return CString(std::string(field, strnlen(field, size)).c_str()); }

// Height of the strip above the tab bar, which holds the counters, the sort box and the export
// button.
const int kTabTop = 25;
// The event pane's member of the colour store.
const int kEventPaneColour = 19;
// Measured from the pane's right edge to the control's left edge: in a pane 800 wide the sort box
// starts at 690 and the export button at 590.
const int kAutoSortFromRight = 110;
const int kExportFromRight = 210;
const int kFitMargin = 10;

// The state column headers of the lists, which the list uses and never shows.
const wchar_t kRelationHeader[] = L"Relation";
const wchar_t kStatusHeader[] = L"Status";

// Widens the column to fill the list, less a margin.
void FitColumn(HWND list, int column, int margin)
{
    RECT rc = {};
    ::GetClientRect(list, &rc);
    int before = 0;
    for (int i = 0; i < column; ++i)
        before += static_cast<int>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0));
    int rest = (rc.right - rc.left) - before - margin;
    int width = static_cast<int>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
    if (width < rest)
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(rest, 0));
}

// The owner-drawn tab bar below the lists, which lie over its display area.
HWND CreateTabBar(HWND parent, HFONT font)
{
    RECT client;
    ::GetClientRect(parent, &client);
    HWND tab = ::CreateWindowExW(
        0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_OWNERDRAWFIXED | TCS_FOCUSNEVER, 0,
        kTabTop, client.right, std::max<LONG>(client.bottom - kTabTop, 1), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_EVENT_TAB)), AfxGetInstanceHandle(), nullptr);
    if (!tab)
        return nullptr;
    ::SendMessageW(tab, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ::SetWindowPos(tab, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return tab;
}

const int kListIds[CDlgEventList::kListCount] = {IDC_EVENT_MONITOR_LIST, IDC_EVENT_ALARM_LIST, IDC_EVENT_EVENT_LIST};
// In the same order as kListIds and the list kinds, since one index serves all three.
const int kTabTextIds[CDlgEventList::kListCount] = {20041, 20042, 20043};

// A tab's caption, the alarm tab's in red while marked.
void DrawTab(const DRAWITEMSTRUCT& draw, HWND tab, bool alarmMarked, HFONT font)
{
    TCITEMW item = {};
    // The list kind comes from the item's lParam and not from the tab index: without the monitor
    // tab, tab 0 is the alarm list.
    item.mask = TCIF_PARAM;
    ::SendMessageW(tab, TCM_GETITEMW, draw.itemID, reinterpret_cast<LPARAM>(&item));
    const int kind = static_cast<int>(item.lParam);
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    FillRectColor(draw.hDC, draw.rcItem, ::GetSysColor(selected ? COLOR_WINDOW : COLOR_3DFACE));
    CString caption = kind >= 0 && kind < CDlgEventList::kListCount ? LangText(kTabTextIds[kind]) : CString();
    RECT text = draw.rcItem;
    ::SetBkMode(draw.hDC, TRANSPARENT);
    ::SetTextColor(draw.hDC, kind == CDlgEventList::kListAlarm && alarmMarked ? CDlgEventList::kAlarmTabColour
                                                                             : CDlgEventList::kTabTextColour);
    HGDIOBJ old = ::SelectObject(draw.hDC, font);
    ::DrawTextW(draw.hDC, caption, caption.GetLength(), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(draw.hDC, old);
}
}

CDlgEventList::CDlgEventList(CWnd* pParent) : CImageBackDlg(IDD, pParent) {}

// The window must be destroyed while the overrides and members of this class still exist, as
// OnDestroy uses them.
CDlgEventList::~CDlgEventList()
{
    if (m_hWnd)
        DestroyWindow();
}

// The block is freed with delete[], so a sender of kNoticeMessage must get it here. OnAppMessage
// takes it over and deletes it.
int32_t* CDlgEventList::NewNoticeBlock(int32_t result, int32_t deviceId, int32_t kind)
{
    return new int32_t[3]{result, deviceId, kind};
}

void CDlgEventList::DeleteNoticeBlock(int32_t* block) { delete[] block; }

BOOL CDlgEventList::OnInitDialog()
{
    CImageBackDlg::OnInitDialog();
    // Read before the attaches and CreateColumns, which depend on it.
    m_bFeature0 = CDevTreeHost::Get().HasFeature(FeatureBit::kStandardEdition);
    m_hBrush = ::CreateSolidBrush(CUiColorStore::GetInstance().GetColor(kEventPaneColour));
    for (int kind = 0; kind < kListCount; ++kind) {
        CStatusListCtrl& list = m_lists[kind];
        list.SubclassDlgItem(kListIds[kind], this);
        list.RemeasureItems();
        list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    }
    // A monitored row's box tracks its vehicle on the map.
    m_lists[kListMonitor].SetExtendedStyle(m_lists[kListMonitor].GetExtendedStyle() | LVS_EX_CHECKBOXES);
    m_monitorView.Attach(this, m_bFeature0);
    m_records.Attach(m_hWnd, m_bFeature0);
    GetVehicleRunRegistry().Attach(m_hWnd, kRunStatusMessage);
    m_dropTarget.Register(this);
    CreateColumns();
    SetDlgItemText(IDC_EVENT_COUNT_CAPTION, LangText(10025));
    SetDlgItemText(IDC_EVENT_AUTOSORT, LangText(20035));
    SetDlgItemText(IDC_EVENT_EXPORT, LangText(35016));
    m_hTab = CreateTabBar(m_hWnd, reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
    UpdatePanelMode();
    // Comes last: from here the alarm store can reach m_records, whose lists now have their
    // columns.
    CAlarmStore::GetInstance().SetRowSink(&m_records);
    return TRUE;
}

void CDlgEventList::CreateColumns()
{
    CStatusListCtrl& monitor = m_lists[kListMonitor];
    const int monitorTextIds[] = {20034, 20010, 27109, 20007, 26018, 20013, 20000};
    // The vehicle column shows whole names of the usual length ("Vehicle 10000").
    const int monitorWidths[] = {140, 130, 300, 110, 160, 360, 180};
    for (int i = 0; i < 7; ++i)
        monitor.AddColumn(i, LangText(monitorTextIds[i]), LVCFMT_CENTER, monitorWidths[i]);
    monitor.AddColumn(7, kRelationHeader, LVCFMT_LEFT, 0);
    monitor.AddColumn(8, kStatusHeader, LVCFMT_LEFT, 0);
    monitor.SetIdAndStateColumns(8, 7);

    // Feature bit 0 keeps the position and status columns but shows neither.
    CStatusListCtrl& alarms = m_lists[kListAlarm];
    const int alarmTextIds[] = {20006, 20001, 20002, 27020, 20004, 20013};
    const int alarmWidths[] = {80, 130, 100, 160, 200, 200};
    for (int i = 0; i < 6; ++i) {
        // The two columns are emptied and given no width instead of being left out, so that the
        // columns after them keep their numbers, among them 6 and 7 for id and state.
        bool hidden = m_bFeature0 && (i == 3 || i == 5);
        alarms.AddColumn(i, hidden ? L"" : LangText(alarmTextIds[i]).GetString(), LVCFMT_LEFT,
                         hidden ? 0 : alarmWidths[i]);
    }
    alarms.AddColumn(6, kRelationHeader, LVCFMT_LEFT, 0);
    alarms.AddColumn(7, kStatusHeader, LVCFMT_LEFT, 0);
    alarms.SetIdAndStateColumns(6, 7);

    CStatusListCtrl& events = m_lists[kListEvent];
    events.AddColumn(0, LangText(20015), LVCFMT_LEFT, 120);
    events.AddColumn(1, LangText(20017), LVCFMT_LEFT, 120);
    events.AddColumn(2, kRelationHeader, LVCFMT_LEFT, 0);
    events.AddColumn(3, kStatusHeader, LVCFMT_LEFT, 0);
    events.SetIdAndStateColumns(2, 3);
}

// Renumbers the lists that have a tab, in the order of their kinds. With the monitor list the
// alarm list is tab 1, without it tab 0. Callers set m_nTab to -1 or to some index from 0
// beforehand; the exact number is worked out here.
void CDlgEventList::RebuildTabs()
{
    if (!m_hTab)
        return;
    // Asked before the tabs are deleted, because the selection goes with them.
    ListKind shown = GetShownList();
    ::SendMessageW(m_hTab, TCM_DELETEALLITEMS, 0, 0);
    int index = 0;
    for (int kind = 0; kind < kListCount; ++kind) {
        if (m_nTab[kind] < 0)
            continue;
        CString caption = LangText(kTabTextIds[kind]);
        TCITEMW item = {};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<LPWSTR>(caption.GetString());
        item.lParam = kind;
        ::SendMessageW(m_hTab, TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
        m_nTab[kind] = index++;
    }
    // The list shown before may have lost its tab. The alarm list serves as the fallback, here and
    // in GetShownList.
    if (m_nTab[shown] < 0)
        shown = kListAlarm;
    ::SendMessageW(m_hTab, TCM_SETCURSEL, m_nTab[shown], 0);
}

int CDlgEventList::GetTabIndex(ListKind kind) const { return m_nTab[kind]; }

// Compares the selected tab with m_nTab, so a change of that array alters the answer even before
// the tabs are rebuilt.
CDlgEventList::ListKind CDlgEventList::GetShownList() const
{
    if (!m_hTab)
        return kListAlarm;
    int current = static_cast<int>(::SendMessageW(m_hTab, TCM_GETCURSEL, 0, 0));
    for (int kind = 0; kind < kListCount; ++kind)
        if (m_nTab[kind] >= 0 && m_nTab[kind] == current)
            return static_cast<ListKind>(kind);
    return kListAlarm;
}

void CDlgEventList::SelectList(ListKind kind)
{
    if (!m_hTab || m_nTab[kind] < 0)
        return;
    ::SendMessageW(m_hTab, TCM_SETCURSEL, m_nTab[kind], 0);
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the lists have to be switched by hand.
    ShowListOfTab();
}

bool CDlgEventList::IsListShown(List list) const { return GetShownList() == static_cast<ListKind>(list); }

void CDlgEventList::ShowList(List list) { SelectList(static_cast<ListKind>(list)); }

void CDlgEventList::OnTimer(UINT_PTR id)
{
    // The timers belong to the helpers but run on this window, so their ids must differ from one
    // another. Unknown ids go to the base class.
    if (id == CAlarmEventRows::kRedrawTimer) {
        m_records.ReleaseAlarmRedraw();
        return;
    }
    if (id == CMonitorListView::kResortTimer) {
        m_monitorView.OnResortTimer();
        return;
    }
    if (id == CMonitorListView::kMapWorkTimer) {
        m_monitorView.OnMapWorkTimer();
        return;
    }
    CImageBackDlg::OnTimer(id);
}

void CDlgEventList::ShowListOfTab()
{
    // Both releases come before the ShowWindow calls, so that those have the last word on which
    // list is visible.
    m_records.ReleaseAlarmRedraw();
    m_monitorView.ReleaseRedraw();
    ListKind shown = GetShownList();
    for (int kind = 0; kind < kListCount; ++kind)
        if (m_lists[kind].GetSafeHwnd())
            m_lists[kind].ShowWindow(kind == shown ? SW_SHOW : SW_HIDE);
    // Seeing the alarm list clears the red mark on its tab.
    if (shown == kListAlarm)
        MarkAlarmTab(false);
}

void CDlgEventList::MarkAlarmTab(bool marked)
{
    // An unchanged mark causes no repaint. A changed one invalidates just the alarm tab, which
    // OnDrawItem then draws in the new colour.
    if (m_bAlarmTabMarked == marked)
        return;
    m_bAlarmTabMarked = marked;
    RECT rc;
    if (m_hTab && m_nTab[kListAlarm] >= 0 &&
        ::SendMessageW(m_hTab, TCM_GETITEMRECT, m_nTab[kListAlarm], reinterpret_cast<LPARAM>(&rc)))
        ::InvalidateRect(m_hTab, &rc, TRUE);
}

void CDlgEventList::UpdatePanelMode()
{
    if (!GetSafeHwnd())
        return;
    const CDevTreeHost& host = CDevTreeHost::Get();
    bool monitor = host.GetDisplayFlag(5);
    // The tabs are rebuilt only when display flag 5 no longer matches them. The second branch
    // serves the first call, when the flag may match already but the tab bar is still empty.
    if (monitor != (m_nTab[kListMonitor] >= 0)) {
        m_nTab[kListMonitor] = monitor ? 0 : -1;
        RebuildTabs();
    } else if (m_hTab && ::SendMessageW(m_hTab, TCM_GETITEMCOUNT, 0, 0) == 0) {
        RebuildTabs();
    }
    if (CWnd* label = GetDlgItem(IDC_EVENT_COUNT_PARKED))
        if (host.GetDisplayFlag(0))
            label->ShowWindow(SW_HIDE);
    ShowListOfTab();
    Layout();
    Invalidate(FALSE);
}

void CDlgEventList::OnSize(UINT type, int cx, int cy)
{
    CImageBackDlg::OnSize(type, cx, cy);
    Layout();
}

void CDlgEventList::Layout()
{
    // Sizing can arrive before OnInitDialog has made the tab bar and after OnDestroy has removed
    // it.
    if (!m_hTab)
        return;
    RECT client;
    GetClientRect(&client);
    const int width = client.right, height = client.bottom;
    // With feature bit 0 the strip is dropped and the tab bar starts at the top edge.
    const int top = m_bFeature0 ? 0 : kTabTop;
    ::SetWindowPos(m_hTab, nullptr, 0, top, width, std::max(height - top, 1), SWP_NOZORDER | SWP_NOACTIVATE);
    // The rectangle starts out relative to the tab bar. TCM_ADJUSTRECT shrinks it to the display
    // area, and the offset by top turns it into dialog coordinates for the lists.
    RECT display = {0, 0, width, std::max(height - top, 1)};
    ::SendMessageW(m_hTab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    ::OffsetRect(&display, 0, top);
    for (CStatusListCtrl& list : m_lists)
        if (list.GetSafeHwnd())
            list.SetWindowPos(nullptr, display.left, display.top, std::max<LONG>(display.right - display.left, 1),
                              std::max<LONG>(display.bottom - display.top, 1), SWP_NOZORDER | SWP_NOACTIVATE);
    const int hiddenIds[] = {IDC_EVENT_COUNT_CAPTION, IDC_EVENT_COUNT_TOTAL,   IDC_EVENT_COUNT_ONLINE,
                             IDC_EVENT_COUNT_ALARM,   IDC_EVENT_COUNT_OFFLINE, IDC_EVENT_COUNT_PARKED,
                             IDC_EVENT_RUN_ONLINE,    IDC_EVENT_RUN_ALARM,     IDC_EVENT_RUN_OFFLINE,
                             IDC_EVENT_RUN_PARKED,    IDC_EVENT_AUTOSORT,      IDC_EVENT_EXPORT};
    // The controls of the strip have no place without it, so they are hidden, and the steps below,
    // column fitting included, are skipped.
    if (m_bFeature0) {
        for (int id : hiddenIds)
            if (CWnd* child = GetDlgItem(id))
                child->ShowWindow(SW_HIDE);
        return;
    }
    // Must come before CounterRect is asked for the button positions below.
    m_monitorView.MeasureCounters();
    // The counter buttons lie over the painted online, alarm, offline and parked counters.
    const int runIds[] = {IDC_EVENT_RUN_ONLINE, IDC_EVENT_RUN_ALARM, IDC_EVENT_RUN_OFFLINE, IDC_EVENT_RUN_PARKED};
    for (int i = 0; i < 4; ++i)
        if (CWnd* button = GetDlgItem(runIds[i])) {
            // Counter 0 gets no button, hence i + 1.
            const RECT rc = m_monitorView.CounterRect(i + 1);
            button->SetWindowPos(nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                                 SWP_NOZORDER | SWP_NOACTIVATE);
        }
    FitColumn(m_lists[kListAlarm].GetSafeHwnd(), 4, kFitMargin);
    FitColumn(m_lists[kListEvent].GetSafeHwnd(), 1, kFitMargin);
    if (CWnd* box = GetDlgItem(IDC_EVENT_AUTOSORT)) {
        RECT rc;
        box->GetWindowRect(&rc);
        // The window rectangle is in screen coordinates, so only its height is used: a box 15 high
        // in the strip of 25 is placed at y = 5.
        box->SetWindowPos(nullptr, width - kAutoSortFromRight, (kTabTop - (rc.bottom - rc.top)) / 2, 0, 0,
                          SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (CWnd* button = GetDlgItem(IDC_EVENT_EXPORT)) {
        RECT rc;
        button->GetWindowRect(&rc);
        button->SetWindowPos(nullptr, width - kExportFromRight, (kTabTop - (rc.bottom - rc.top)) / 2, 0, 0,
                             SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

CStatusListCtrl& CDlgEventList::GetList(ListKind kind) { return m_lists[kind]; }

// ---- the lists' own objects ----

void CDlgEventList::ShowVehicleOnMap(int deviceId) { m_monitorView.GetVehicles().ShowVehicleOnMap(deviceId); }

void CDlgEventList::AddMonitoredVehicle(CDevBase* device, int notify) { m_monitorView.GetVehicles().AddMonitoredVehicle(device, notify); }

void CDlgEventList::RemoveMonitoredVehicle(CDevBase* device) { m_monitorView.GetVehicles().RemoveMonitoredVehicle(device); }

void CDlgEventList::AddAllVehicles() { m_monitorView.GetVehicles().AddAllVehicles(); }

void CDlgEventList::RemoveAllVehicles() { m_monitorView.GetVehicles().RemoveAllVehicles(); }

void CDlgEventList::AddGroupVehicles(int groupId) { m_monitorView.GetVehicles().AddGroupVehicles(groupId); }

void CDlgEventList::RemoveGroupVehicles(int groupId) { m_monitorView.GetVehicles().RemoveGroupVehicles(groupId); }

void CDlgEventList::UpdateVehicleMapInfo(CDevBase* device) { m_monitorView.GetVehicles().UpdateVehicleMapInfo(device); }

void CDlgEventList::UpdateVehicleStatus(const GPSVehiStatus& record) { m_monitorView.GetVehicles().UpdateVehicleStatus(record); }

void CDlgEventList::PurgeMissingVehicles() { m_monitorView.GetVehicles().PurgeMissingVehicles(); }

void CDlgEventList::BeginUpdates() { m_monitorView.GetVehicles().BeginUpdates(); }

void CDlgEventList::EndUpdates() { m_monitorView.GetVehicles().EndUpdates(); }

CDlgEventList::MonitorRow* CDlgEventList::RefreshVehicleName(CDevBase* device)
{
    return m_monitorView.GetVehicles().RefreshVehicleName(device);
}

void CDlgEventList::AddSystemEvent(EventRecord* record) { m_records.AddSystemEvent(record); }

void CDlgEventList::AddAlarm(const GPSAlarmInfo& alarm) { m_records.AddAlarm(alarm); }

void CDlgEventList::ClearAlarms() { m_records.ClearAlarms(); }

// ---- notices ----

BOOL CDlgEventList::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The record travels as a pointer in wParam and is handed on without a copy.
    if (message == kEventRecordMessage) {
        AddSystemEvent(reinterpret_cast<EventRecord*>(wParam));
        *pResult = 0;
        return TRUE;
    }
    if (message == kRunStatusMessage) {
        if (GPSVehiStatus* record = reinterpret_cast<GPSVehiStatus*>(wParam))
            m_monitorView.OnRunStatusRecords(record);
        *pResult = 0;
        return TRUE;
    }
    if (message == kAddressMessage) {
        m_monitorView.OnAddressMessage(wParam);
        *pResult = 0;
        return TRUE;
    }
    // Takes the drop messages as one range, so their numbers must stay together, with
    // WM_DROP_DRAGENTER the lowest and WM_DROP_DRAGLEAVE the highest.
    if (message >= WM_DROP_DRAGENTER && message <= WM_DROP_DRAGLEAVE)
        return m_monitorView.OnDropMessage(message, wParam, pResult);
    if (message == kNoticeMessage) {
        if (int32_t* block = reinterpret_cast<int32_t*>(wParam)) {
            // The three values are copied out before the block is deleted. They stand in the order
            // in which NewNoticeBlock stores them.
            const int32_t result = block[0], deviceId = block[1], kind = block[2];
            DeleteNoticeBlock(block);
            m_records.AddNotice(result, deviceId, kind);
        }
        *pResult = 0;
        return TRUE;
    }
    return CImageBackDlg::OnAppMessage(message, wParam, lParam, pResult);
}

// ---- clicks, menus, export ----

BOOL CDlgEventList::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->hwndFrom == m_hTab && header->code == TCN_SELCHANGE) {
        ShowListOfTab();
        *pResult = 0;
        return TRUE;
    }
    for (int kind = 0; kind < kListCount; ++kind) {
        if (header->hwndFrom != m_lists[kind].GetSafeHwnd())
            continue;
        if (kind == kListMonitor && header->code == LVN_ITEMCHANGED) {
            const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            // The state image sits in bits 12 to 15: 1 is unchecked, 2 checked. A change from
            // 0x1000 to 0x2000 gives 2 and reports a check. An old image of 0 means that a new row
            // is getting its first box, which is no click and is passed over, as are changes of
            // selection alone.
            if ((change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK) &&
                (change->uOldState & LVIS_STATEIMAGEMASK) != 0)
                m_monitorView.OnCheckChanged(change->iItem, ((change->uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2);
            *pResult = 0;
            return TRUE;
        }
        if (header->code == NM_CLICK) {
            // A click beside the rows gives -1. OnAlarmClick turns that away itself; the monitored
            // list's view gets it as it is.
            const int row = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem;
            if (kind == kListMonitor)
                m_monitorView.OnClick(row);
            else if (kind == kListAlarm)
                OnAlarmClick(row);
            *pResult = 0;
            return TRUE;
        }
        if (header->code == NM_RCLICK) {
            OnListRightClick(static_cast<ListKind>(kind));
            *pResult = 0;
            return TRUE;
        }
    }
    return CImageBackDlg::OnNotify(wParam, lParam, pResult);
}

// Leads from an alarm row to the map. Types 35 to 38 select the marker that the alarm store keeps
// for the record, and do nothing without a map or marker. Other types look up the device by the id
// in the record and show that vehicle.
void CDlgEventList::OnAlarmClick(int row)
{
    const GPSAlarmInfo* record = row >= 0 ? m_records.GetAlarmRecord(row) : nullptr;
    if (!record)
        return;
    const int type = static_cast<int16_t>(record->wAlarmType);
    if (type >= 35 && type <= 38) {
        MapVehicleRecord* marker = nullptr;
        CMapVehicleOps* map = CMapVehicleOps::GetMain();
        if (map && CAlarmStore::GetInstance().FindHandle(record, marker) && marker)
            map->SelectVehicle(marker);
        return;
    }
    // The id is a fixed field that may lack a NUL, so FieldText reads it with its size.
    CDevBase* device = CDevStore::GetInstance().FindByIdno(FieldText(record->szDevIDNO, sizeof(record->szDevIDNO)));
    if (device)
        ShowVehicleOnMap(device->GetId());
}

void CDlgEventList::OnListRightClick(ListKind kind)
{
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return;
    int count = 0;
    if (kind == kListMonitor) {
        count = m_monitorView.BuildMenu(menu);
    } else if (m_lists[kind].GetItemCount() > 0) {
        if (kind == kListEvent)
            ::AppendMenuW(menu, MF_STRING, kCommandClearEvents, LangText(20005));
        else
            ::AppendMenuW(menu, MF_STRING, kCommandClearAlarms, LangText(20029));
        count = 1;
    }
    // The event list shows no menu without rows; the alarm list an empty one; the monitored list
    // its menu with a row selected.
    if (kind == kListMonitor && GetSelectedListItem(m_lists[kind].GetSafeHwnd()) < 0)
        count = 0;
    if (count > 0 || kind == kListAlarm) {
        POINT cursor;
        ::GetCursorPos(&cursor);
        TrackMenu(menu, cursor);
    }
    ::DestroyMenu(menu);
}

// The choice is not returned here but reaches OnCommand as WM_COMMAND, because TPM_RETURNCMD is
// not passed and m_hWnd is the owner.
void CDlgEventList::TrackMenu(HMENU menu, POINT screen)
{
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
}

BOOL CDlgEventList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kCommandClearEvents:
        m_records.ClearEvents();
        return TRUE;
    case kCommandClearAlarms:
        m_records.ClearAlarms();
        return TRUE;
    case kCommandRemoveVehicle:
    case kCommandRemoveAllVehicles:
    case kCommandTrackVehicle:
    case kCommandStopTracking:
    case kCommandCentreVehicle:
        m_monitorView.OnCommand(LOWORD(wParam));
        return TRUE;
    case IDC_EVENT_RUN_ONLINE:
    case IDC_EVENT_RUN_ALARM:
    case IDC_EVENT_RUN_OFFLINE:
    case IDC_EVENT_RUN_PARKED:
        if (HIWORD(wParam) == BN_CLICKED) {
            // Indexed by the distance from IDC_EVENT_RUN_ONLINE, so the four ids must follow one
            // another as online, alarm, offline, parked. The alarm button is one further and gives
            // StateWarning. OnDrawItem relies on the same run of ids.
            const int states[] = {CStatusListCtrl::StateOnline, CStatusListCtrl::StateWarning,
                                  CStatusListCtrl::StateOffline, CStatusListCtrl::StateConfirmedWarning};
            m_monitorView.OpenRunningVehicles(states[LOWORD(wParam) - IDC_EVENT_RUN_ONLINE]);
        }
        return TRUE;
    case IDC_EVENT_AUTOSORT:
        // Sorts at once when the box has been switched on; switching it off leaves the order as it
        // is.
        if (HIWORD(wParam) == BN_CLICKED && IsDlgButtonChecked(IDC_EVENT_AUTOSORT))
            m_monitorView.GetVehicles().Resort();
        return TRUE;
    case IDC_EVENT_EXPORT:
        if (HIWORD(wParam) == BN_CLICKED)
            ExportShownList();
        return TRUE;
    default:
        return CImageBackDlg::OnCommand(wParam, lParam);
    }
}

void CDlgEventList::ExportShownList() { ExportList(&m_lists[GetShownList()], LangText(35017)); }

void CDlgEventList::ExportList(CListCtrl* list, const CString& sheetName) { ExportListToExcel(list, sheetName); }

// ---- drawing ----

void CDlgEventList::DrawExtra(CDC* pDC) { m_monitorView.DrawCounters(*pDC); }

void CDlgEventList::DrawBackground(CDC* pDC) { CUiColorStore::GetInstance().PaintEventPane(*pDC, m_hWnd); }

HBRUSH CDlgEventList::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor)
{
    if (pWnd && pWnd->GetDlgCtrlID() == IDC_EVENT_AUTOSORT && m_hBrush) {
        ::SetBkMode(*pDC, TRANSPARENT);
        // The brush stays the dialog's own: Windows does not delete a brush returned here, and
        // OnDestroy does. Once it is gone, the null test sends the box to the base class.
        return m_hBrush;
    }
    return CImageBackDlg::OnCtlColor(pDC, pWnd, ctlColor);
}

void CDlgEventList::OnDrawItem(int id, LPDRAWITEMSTRUCT pDrawItem)
{
    if (id == IDC_EVENT_TAB && pDrawItem->CtlType == ODT_TAB) {
        DrawTab(*pDrawItem, m_hTab, m_bAlarmTabMarked, reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
        return;
    }
    // Owner-drawn buttons other than the four counters end here undrawn and do not reach the base
    // class.
    if (pDrawItem->CtlType == ODT_BUTTON) {
        if (id >= IDC_EVENT_RUN_ONLINE && id <= IDC_EVENT_RUN_PARKED)
            m_monitorView.DrawCounterButton(*pDrawItem);
        return;
    }
    CImageBackDlg::OnDrawItem(id, pDrawItem);
}

// ---- the top edge ----

BOOL CDlgEventList::OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message)
{
    POINT cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // The arrows stay during a drag even when the pointer has left the band at the top edge.
    if (hitTest == HTCLIENT && (m_bSizing || cursor.y < kSizeBand)) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_SIZENS));
        return TRUE;
    }
    return CImageBackDlg::OnSetCursor(pWnd, hitTest, message);
}

void CDlgEventList::OnLButtonDown(UINT flags, CPoint point)
{
    if (point.y < kSizeBand) {
        RECT rc;
        GetWindowRect(&rc);
        m_bSizing = true;
        // The drag is measured in screen coordinates, because the window's own top edge may move
        // with it and client coordinates would shift along.
        POINT screen = {point.x, point.y};
        ClientToScreen(&screen);
        m_nSizeStartY = screen.y;
        m_nSizeStartHeight = rc.bottom - rc.top;
        // With the capture, mouse moves keep arriving when the pointer is outside the pane.
        SetCapture();
        return;
    }
    CImageBackDlg::OnLButtonDown(flags, point);
}

void CDlgEventList::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bSizing) {
        POINT screen = {point.x, point.y};
        ClientToScreen(&screen);
        // Moving up makes the pane higher: a start at y 600 with height 200 gives 240 at y 560. It
        // is always worked out from the start values, so clamping at a limit adds no error to
        // later moves.
        int height = m_nSizeStartHeight + (m_nSizeStartY - screen.y);
        int before = m_nHeight;
        m_nHeight = std::min(std::max(height, kMinHeight), kMaxHeight);
        // The window is not resized here. The new height is only stored and announced, and not
        // again while the drag rests at a limit.
        if (m_nHeight != before && m_onHeightChanged)
            m_onHeightChanged();
        return;
    }
    CImageBackDlg::OnMouseMove(flags, point);
}

void CDlgEventList::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_bSizing) {
        // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED at once and
        // so runs OnCaptureChanged inside this call.
        m_bSizing = false;
        ::ReleaseCapture();
        return;
    }
    CImageBackDlg::OnLButtonUp(flags, point);
}

void CDlgEventList::OnCaptureChanged(CWnd* pWnd)
{
    // Also ends a drag when another window takes the capture and no button-up arrives here.
    m_bSizing = false;
    CImageBackDlg::OnCaptureChanged(pWnd);
}

void CDlgEventList::OnDestroy()
{
    // The child windows still exist during WM_DESTROY, so the rows can be removed through the
    // lists. The views are detached last because the steps before still use them.
    m_monitorView.GetVehicles().RemoveAllRows();
    CVehiRunChannel& running = GetVehicleRunRegistry();
    // The channel loses its target window before it is stopped, so that it has no dying window to
    // report to.
    running.Attach(nullptr, 0);
    running.Stop();
    CAddressResolver::GetInstance().CancelFor(m_hWnd);
    m_dropTarget.Revoke();
    m_records.ClearEvents();
    m_records.ClearAlarms();
    CAlarmStore::GetInstance().SetRowSink(nullptr);
    if (m_hTab) {
        ::DestroyWindow(m_hTab);
        // From here the methods that test m_hTab, such as Layout and SelectList, return at once,
        // and GetShownList answers with the alarm list.
        m_hTab = nullptr;
    }
    if (m_hBrush) {
        ::DeleteObject(m_hBrush);
        m_hBrush = nullptr;
    }
    m_monitorView.Detach();
    m_records.Detach();
    CImageBackDlg::OnDestroy();
}
