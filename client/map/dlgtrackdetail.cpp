/*
 * Shows a recorded track as a virtual list and two charts behind three tabs, driven by the
 * messages in OnAppMessage. The list holds no row texts: it asks through OnNotify, and CellText
 * builds them from the record m_source returns. The charts are given addresses inside those same
 * records, so the release message has to arrive while the records still exist. The mileage table
 * is extended as points arrive and again when a row needs it. Row counts are held back by a timer,
 * and messages that depend on the current rows call ApplyRowCount first.
 */
#include "map/dlgtrackdetail.h"
#include <commctrl.h>
#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "core/excelexport.h"
#include "core/langtext.h"
#include "map/mappanelsres.h"
#include "uicolorstore.h"
#include "uitheme.h"

namespace {
// The order must match kTabList, kTabSpeed and kTabOil, because OnCommand passes the position in
// this table to ShowTab.
const int kTabIds[3] = {IDC_TRACKDETAIL_TAB_LIST, IDC_TRACKDETAIL_TAB_SPEED, IDC_TRACKDETAIL_TAB_OIL};
const int kTabTextIds[3] = {39667, 20007, 39665};
const int kSheetTextId = 35017;
// A position here is also the list's column number and CellText's index into the row texts, so
// reordering means changing BuildTrackDetailTexts too.
const struct {
    int textId;
    int width;
} kColumns[6] = {{39649, 80}, {20001, 130}, {27109, 160}, {39645, 400}, {20013, 415}, {26018, 310}};
}  // namespace

CDlgTrackDetail::CDlgTrackDetail(CWnd* pParent)
    : CDialog(IDD, pParent), m_nActiveTab(kTabList), m_nMileageMode(0), m_dStartKm(0), m_nShownRow(-1),
      m_nSelectedRow(-1), m_nWantedRows(-1), m_bRowCountDue(false), m_nRowCountAt(0)
{
}

CDlgTrackDetail::~CDlgTrackDetail()
{
    // Destroying the window here still reaches the OnDestroy override; from a base destructor it
    // would not, and the charts would already be gone.
    if (m_hWnd)
        DestroyWindow();
}

// WM_CREATE comes before WM_INITDIALOG, so the charts exist when OnInitDialog calls ShowTab. They
// start without WS_VISIBLE, and the 100 by 100 rectangle only lasts until Layout.
int CDlgTrackDetail::OnCreate(LPCREATESTRUCTW lpCreateStruct)
{
    const int result = CDialog::OnCreate(lpCreateStruct);
    const RECT r = {0, 0, 100, 100};
    m_speedChart.Create(nullptr, L"", WS_CHILD, r, this, IDC_TRACKDETAIL_CHART);
    m_oilChart.Create(nullptr, L"", WS_CHILD, r, this, IDC_TRACKDETAIL_CHART);
    return result;
}

BOOL CDlgTrackDetail::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CString skin = GetSkinPath();
    for (int i = 0; i < 3; ++i) {
        if (!m_tabs[i].SubclassDlgItem(kTabIds[i], this))
            continue;
        m_tabs[i].SetImages(skin + L"playback_tab.jpg", skin + L"playback_tab_over.jpg",
                            skin + L"playback_tab_over.jpg");
        ::SetWindowTextW(m_tabs[i].GetSafeHwnd(), LangText(kTabTextIds[i]));
        m_tabs[i].SetTextColor(0x808080);
        m_tabs[i].SetHotTextColor(0x050505);
    }
    if (m_list.SubclassDlgItem(IDC_TRACKDETAIL_LIST, this)) {
        m_list.RemeasureItems();
        m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        for (int i = 0; i < 6; ++i)
            m_list.AddColumn(i, LangText(kColumns[i].textId), LVCFMT_LEFT, kColumns[i].width);
        // Zero-width columns carry the row's index and state unseen; OnRowClicked reads the index
        // back from its column.
        m_list.AddColumn(6, L"Relation", LVCFMT_LEFT, 0);
        m_list.AddColumn(7, L"Status", LVCFMT_LEFT, 0);
        m_list.SetIdAndStateColumns(TrackDetailTexts::kIndexColumn, TrackDetailTexts::kStateColumn);
    }
    // The speed and oil tab buttons are hidden next and stay so until OnVehicle meets a device of
    // type 1.
    ShowTab(kTabList);
    ::ShowWindow(m_tabs[kTabSpeed].GetSafeHwnd(), SW_HIDE);
    ::ShowWindow(m_tabs[kTabOil].GetSafeHwnd(), SW_HIDE);
    Layout();
    return TRUE;
}

void CDlgTrackDetail::OnDestroy()
{
    // The charts go before the base class handles the message, while their parent window still
    // exists.
    m_speedChart.DestroyWindow();
    m_oilChart.DestroyWindow();
    CDialog::OnDestroy();
}

// Expects 0 to 2; any other value would hide the list and both charts.
void CDlgTrackDetail::ShowTab(int tab)
{
    m_nActiveTab = tab;
    for (int i = 0; i < 3; ++i) {
        m_tabs[i].SetToggled(i == tab);
        ::InvalidateRect(m_tabs[i].GetSafeHwnd(), nullptr, FALSE);
    }
    ::ShowWindow(m_list.GetSafeHwnd(), tab == kTabList ? SW_SHOW : SW_HIDE);
    ::ShowWindow(m_speedChart.GetSafeHwnd(), tab == kTabSpeed ? SW_SHOW : SW_HIDE);
    ::ShowWindow(m_oilChart.GetSafeHwnd(), tab == kTabOil ? SW_SHOW : SW_HIDE);
}

void CDlgTrackDetail::Layout()
{
    if (!m_hWnd)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The tabs are stacked down the left edge, with tops at 1, 25 and 49.
    for (int i = 0; i < 3; ++i)
        ::SetWindowPos(m_tabs[i].GetSafeHwnd(), nullptr, 1, 1 + i * kTabHeight, kTabWidth, kTabHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    // The list and both charts share the rectangle right of the tabs. A client area of 800 by 200
    // gives x 74, width 725 and height 198; the clamps keep a tiny panel from producing negative
    // sizes.
    const int x = kTabWidth + 2;
    const int w = std::max(0, static_cast<int>(client.right) - x - 1);
    const int h = std::max(0, static_cast<int>(client.bottom) - 2);
    for (HWND hWnd : {m_list.GetSafeHwnd(), m_speedChart.GetSafeHwnd(), m_oilChart.GetSafeHwnd()})
        if (hWnd)
            ::SetWindowPos(hWnd, nullptr, x, 1, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgTrackDetail::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    Layout();
}

void CDlgTrackDetail::OnPaint()
{
    CPaintDC dc(this);
    CUiColorStore::GetInstance().PaintRecordInfoFramed(dc.GetSafeHdc(), m_hWnd);
}

// Null means no source, a negative index or no record there, so callers have to check.
const TrackPointRecord* CDlgTrackDetail::PointAt(int index) const
{
    return m_source && index >= 0 ? m_source(index) : nullptr;
}

CString CDlgTrackDetail::MileageText(int index, const TrackPointRecord& point)
{
    // Metres to kilometres, 12345 giving 12.345. The unsigned cast keeps readings above 2147483647
    // from turning negative.
    const double ownKm = static_cast<uint32_t>(point.gps.nMileage) * 0.001;
    if (m_nMileageMode == 1)
        return CTrackMileageTable::FormatMileage(1, ownKm, ownKm, m_dStartKm);
    // Outside mode 1 the row shows the carried mileage, so the table is first brought up to this
    // row. A negative carried value means there is none, and the point's own reading stands in.
    m_mileage.Extend(index, [this](int i) { return PointAt(i); });
    const int64_t carried = m_mileage.GetCarried(index);
    return CTrackMileageTable::FormatMileage(0, ownKm, carried < 0 ? ownKm : carried * 0.001, m_dStartKm);
}

void CDlgTrackDetail::GetRowTexts(int index, TrackDetailTexts& out)
{
    const TrackPointRecord* point = PointAt(index);
    BuildTrackDetailTexts(index, point, point ? MileageText(index, *point) : CString(), out);
}

// The list asks for one cell at a time, so keeping the last row saves rebuilding it for each
// column. The reference points into m_shown and changes when another row is asked for; copy it
// before then. A column out of range gives an empty text.
const CString& CDlgTrackDetail::CellText(int row, int column)
{
    static const CString kNone;
    if (row != m_nShownRow) {
        GetRowTexts(row, m_shown);
        m_nShownRow = row;
    }
    return column >= 0 && column < TrackDetailTexts::kColumns ? m_shown.texts[column] : kNone;
}

void CDlgTrackDetail::FillDisplayInfo(LVITEMW& item)
{
    if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0)
        return;
    // wcsncpy adds no terminator when the text fills the space, hence the zero written after it. A
    // buffer of 260 takes at most 259 units and longer texts are cut.
    wcsncpy(item.pszText, CellText(item.iItem, item.iSubItem).GetString(), static_cast<size_t>(item.cchTextMax) - 1);
    item.pszText[item.cchTextMax - 1] = 0;
}

void CDlgTrackDetail::FillDisplayInfoA(LVITEMA& item)
{
    if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0)
        return;
    // The conversion returns 0 when the buffer is too small and may leave an unterminated part
    // behind, so a text that does not fit becomes empty here instead of being cut.
    if (!WideCharToMultiByte(CP_ACP, 0, CellText(item.iItem, item.iSubItem).GetString(), -1, item.pszText,
                             item.cchTextMax, nullptr, nullptr))
        item.pszText[0] = 0;
    item.pszText[item.cchTextMax - 1] = 0;
}

// The list's row count costs it a scroll bar update whatever the change: counts that come faster than
// a few a second (fast mode pushes a batch a slice) are taken together, the latest one a moment later.
void CDlgTrackDetail::OnRowCount(int rows)
{
    // While the timer runs, a new count only replaces the waiting one. With the last count applied
    // at tick 1000 and a new one at 1100, the timer is set for 150 ms, and whatever count is
    // latest then is used.
    m_nWantedRows = rows;
    if (m_bRowCountDue)
        return;
    const ULONGLONG now = ::GetTickCount64();
    if (m_nRowCountAt == 0 || now - m_nRowCountAt >= kRowCountGapMs) {
        ApplyRowCount();
        return;
    }
    m_bRowCountDue = true;
    SetTimer(kRowCountTimer, static_cast<UINT>(kRowCountGapMs - (now - m_nRowCountAt)));
}

// Runs from the timer or earlier from a message that needs the rows now. Killing the timer makes
// it fire once per wait, and a count below 0 means nothing is waiting.
void CDlgTrackDetail::ApplyRowCount()
{
    if (m_bRowCountDue) {
        KillTimer(kRowCountTimer);
        m_bRowCountDue = false;
    }
    if (m_nWantedRows < 0)
        return;
    // The kept row may have been built before its record existed, so it is dropped.
    m_nShownRow = -1;
    // The flags keep the rows already shown from being repainted and the scroll position from
    // moving as the track grows.
    if (m_list.GetSafeHwnd())
        ::SendMessageW(m_list.GetSafeHwnd(), LVM_SETITEMCOUNT, m_nWantedRows, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    m_nWantedRows = -1;
    m_nRowCountAt = ::GetTickCount64();
}

void CDlgTrackDetail::OnTimer(UINT_PTR id)
{
    if (id == kRowCountTimer)
        ApplyRowCount();
    else
        CDialog::OnTimer(id);
}

// Drops the waiting count along with the rows; otherwise its timer would bring back rows of the
// old track. Zeroing m_nRowCountAt lets the next track's first count through at once.
void CDlgTrackDetail::EmptyList()
{
    if (m_bRowCountDue && m_hWnd)
        KillTimer(kRowCountTimer);
    m_bRowCountDue = false;
    m_nWantedRows = -1;
    m_nRowCountAt = 0;
    m_nShownRow = -1;
    m_nSelectedRow = -1;
    if (m_list.GetSafeHwnd())
        m_list.SetItemCount(0);
}

// A hidden chart is skipped, since showing it makes it paint anyway.
void CDlgTrackDetail::RedrawCharts()
{
    for (CTrendChartWnd* chart :
         {static_cast<CTrendChartWnd*>(&m_speedChart), static_cast<CTrendChartWnd*>(&m_oilChart)})
        if (chart->GetSafeHwnd() && ::IsWindowVisible(chart->GetSafeHwnd()))
            chart->Invalidate(FALSE);
}

void CDlgTrackDetail::SetChartPoints(const std::vector<TrackPointRecord*>& points)
{
    std::vector<const GpsBlock*> blocks;
    blocks.reserve(points.size());
    // A null entry stays as a null block, so chart positions keep matching track indexes, which
    // SelectPoint relies on.
    for (const TrackPointRecord* point : points)
        blocks.push_back(point ? &point->gps : nullptr);
    m_speedChart.SetPoints(blocks);
    m_oilChart.SetPoints(blocks);
    m_mileage.Extend(-1, [this](int i) { return PointAt(i); });
    RedrawCharts();
}

void CDlgTrackDetail::AddChartPoints(const std::vector<TrackPointRecord*>& points)
{
    for (const TrackPointRecord* point : points) {
        if (!point)
            continue;
        m_speedChart.AddPoint(&point->gps);
        m_oilChart.AddPoint(&point->gps);
    }
    // The table reads the points through m_source, not from the vector, so the source must already
    // hold them when this is called.
    m_mileage.Extend(-1, [this](int i) { return PointAt(i); });
}

void CDlgTrackDetail::OnVehicle(int deviceId)
{
    CDevStore& store = CDevStore::GetInstance();
    // The device pointer is used only under the lock; what outlives it is the plain bool. An
    // unknown device counts as not type 1.
    store.Lock();
    const CDevBase* device = store.FindById(deviceId);
    const bool typeOne = device && device->GetType() == 1;
    store.Unlock();
    ::ShowWindow(m_tabs[kTabSpeed].GetSafeHwnd(), typeOne ? SW_SHOW : SW_HIDE);
    ::ShowWindow(m_tabs[kTabOil].GetSafeHwnd(), typeOne ? SW_SHOW : SW_HIDE);
    // Returns to the list so that a tab just hidden cannot stay the active one.
    if (m_nActiveTab != kTabList)
        ShowTab(kTabList);
}

// Clearing every row's state, or selecting a row while another is selected, costs the list a walk over
// all its rows: the one selected row is cleared by itself first.
void CDlgTrackDetail::SelectPlayedRow(int index)
{
    // m_nSelectedRow is only a first guess, since a click may have moved the selection. When it no
    // longer holds, the selected count is asked first, which avoids a search through the rows when
    // none is selected.
    int selected = m_nSelectedRow;
    if (selected < 0 || selected >= m_list.GetItemCount() || !m_list.GetItemState(selected, LVIS_SELECTED))
        selected = m_list.SendMessage(LVM_GETSELECTEDCOUNT) > 0 ? m_list.GetNextItem(-1, LVNI_SELECTED) : -1;
    if (selected >= 0 && selected != index)
        m_list.SetItemState(selected, 0, LVIS_SELECTED);
    m_list.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(index, FALSE);
    m_nSelectedRow = index;
}

// Row -1 is a click outside the rows. The index comes from the hidden column's text, which the
// virtual list fetches through CellText, and the message is posted so the parent acts after the
// click is done.
void CDlgTrackDetail::OnRowClicked(int row)
{
    if (row < 0)
        return;
    const int index = _wtoi(m_list.GetItemText(row, TrackDetailTexts::kIndexColumn).GetString());
    if (CWnd* parent = GetParent())
        parent->PostMessage(kSelectMessage, static_cast<WPARAM>(index), 0);
}

void CDlgTrackDetail::ExportList(CListCtrl* list, const CString& sheetName) { ExportListToExcel(list, sheetName); }

BOOL CDlgTrackDetail::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        for (int i = 0; i < 3; ++i) {
            if (LOWORD(wParam) == kTabIds[i]) {
                ShowTab(i);
                return TRUE;
            }
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CDlgTrackDetail::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->idFrom == IDC_TRACKDETAIL_LIST) {
        switch (header->code) {
        // The list asks in wide or ANSI form depending on the notification format agreed with its
        // parent, so both are answered.
        case LVN_GETDISPINFOW:
            FillDisplayInfo(reinterpret_cast<NMLVDISPINFOW*>(lParam)->item);
            *pResult = 0;
            return TRUE;
        case LVN_GETDISPINFOA:
            FillDisplayInfoA(reinterpret_cast<NMLVDISPINFOA*>(lParam)->item);
            *pResult = 0;
            return TRUE;
        case NM_CLICK:
            OnRowClicked(reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem);
            *pResult = 0;
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CDlgTrackDetail::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    *pResult = 0;
    switch (message) {
    case kTotalMessage:
        m_speedChart.SetPointCount(static_cast<int>(wParam));
        m_oilChart.SetPointCount(static_cast<int>(wParam));
        RedrawCharts();
        return TRUE;
    case kPointMessage:
        if (const TrackPointRecord* point = reinterpret_cast<const TrackPointRecord*>(wParam)) {
            m_speedChart.AddPoint(&point->gps);
            m_oilChart.AddPoint(&point->gps);
            // Carried as it arrives, so later rows never depend on the order they are drawn in.
            m_mileage.Extend(-1, [this](int i) { return PointAt(i); });
        }
        return TRUE;
    case kPositionMessage: {
        const int index = static_cast<int>(wParam);
        // A waiting count may be what brings the index into range: with 100 rows listed, 120
        // waiting and index 110, the check below would fail and the row would not be selected.
        ApplyRowCount();
        if (m_list.GetSafeHwnd() && index >= 0 && index < m_list.GetItemCount())
            SelectPlayedRow(index);
        m_speedChart.SelectPoint(index);
        m_oilChart.SelectPoint(index);
        return TRUE;
    }
    case kStartMessage:
        EmptyList();
        m_speedChart.Refresh();
        m_oilChart.Refresh();
        // The start mileage arrives in metres, so 15000 becomes 15 km. The carried mileage is not
        // reset here but by the release message.
        m_dStartKm = static_cast<double>(static_cast<uint32_t>(wParam)) * 0.001;
        m_nMileageMode = static_cast<int>(lParam);
        return TRUE;
    case kVehicleMessage:
        OnVehicle(static_cast<int>(wParam));
        return TRUE;
    case kExportMessage:
        // The export works on the list, so rows still waiting for the timer have to be in it
        // first.
        ApplyRowCount();
        ExportList(&m_list, LangText(kSheetTextId));
        return TRUE;
    case kPlayStateMessage:
        // State 0 empties the list and moves the charts to the first point but keeps their points;
        // other states change nothing here.
        if (wParam == 0) {
            EmptyList();
            m_speedChart.SelectPoint(0);
            m_oilChart.SelectPoint(0);
        }
        return TRUE;
    case kRowCountMessage:
        OnRowCount(static_cast<int>(wParam));
        return TRUE;
    case kIdleMessage:
        return TRUE;
    case kReleaseMessage:
        // The list is emptied first so it stops asking for records about to go. The charts select
        // point 0 while they still have points, and are cleared after that.
        EmptyList();
        m_mileage.Clear();
        m_speedChart.SelectPoint(0);
        m_oilChart.SelectPoint(0);
        m_speedChart.ClearPoints();
        m_oilChart.ClearPoints();
        return TRUE;
    default:
        return CDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
}
