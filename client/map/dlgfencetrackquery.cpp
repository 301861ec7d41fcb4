/*
 * Asks for the visits of ticked vehicles to one map area and shows them in a list that keeps no
 * rows itself. The query reports through window messages: TakeRows moves its rows into m_listing,
 * a timer moves them in slices into m_rows, and the list fetches cell texts from there through
 * OnNotify. An answer is finished only when its end has been reported and m_listing has run empty.
 * SetFence must come before a start, because StartQuery reads the area from m_fence.
 */
#include "map/dlgfencetrackquery.h"
#include <algorithm>
#include <climits>
#include <commctrl.h>
#include <cstring>
#include <string>
#include <vector>
#include "devices/devstore.h"
#include "core/dlgtexts.h"
#include "devices/dlgvehiclepicker.h"
#include "map/geoqueryres.h"
#include "core/langtext.h"
#include "messageboxdlg.h"
#include "map/pickertimes.h"
#include "statuslistsort.h"
#include "core/resulttext.h"
#include "timeutil.h"

namespace {
const int kTextTitle = 69112;
const int kTextSearch = 27009;
const int kTextStop = 27026;
const int kTextNoVehicle = 60020;
const int kTextStartNotEarlier = 27029;
const int kTextFailed = 27033;
const int kTextCut = 69115;
const DlgText kLabels[] = {{IDC_FENCE_VEHICLE_BOX, 10025},
                           {IDC_FENCE_START_DATE_LABEL, 35025},
                           {IDC_FENCE_START_TIME_LABEL, 35005},
                           {IDC_FENCE_END_DATE_LABEL, 35026},
                           {IDC_FENCE_END_TIME_LABEL, 35006}};
// A slice of the listing: at most this many rows or this long, whichever ends first.
const UINT_PTR kListTimer = 1;
const size_t kSliceRows = 250;
// GetTickCount advances in steps of roughly 10 to 16 ms, so this limit is coarse; on a fast
// machine the row count ends the slice first.
const DWORD kSliceMs = 20;

const int kTextNumber = 39649, kTextName = 39907, kTextEntry = 69113, kTextExit = 69114, kTextDate = 20001,
          kTextPlace = 27020;

SYSTEMTIME Picked(HWND dialog, int id)
{
    // Zeroed first, so a missing control yields zeros instead of leftover stack data.
    SYSTEMTIME t = {};
    ::SendDlgItemMessageW(dialog, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
    return t;
}
}  // namespace

CDlgFenceTrackQuery::CDlgFenceTrackQuery(CWnd* pParent) : CSkinDialog(IDD, pParent), m_fence(), m_pTree(nullptr) {}

CDlgFenceTrackQuery::~CDlgFenceTrackQuery()
{
    // The window has to go while this object is still whole: once the base destructor runs, the
    // virtual OnDestroy of this class is no longer reached. OnDestroy also clears m_pTree, so the
    // delete below finds something only if it did not run.
    if (m_hWnd)
        DestroyWindow();
    delete m_pTree;
}

// The record is copied whole, so the caller's may go away. A new area takes effect at the next
// StartQuery.
void CDlgFenceTrackQuery::SetFence(const MapMarkerRecord& fence) { memcpy(&m_fence, &fence, sizeof m_fence); }

int CDlgFenceTrackQuery::OnCreateExtra(LPCREATESTRUCTW lpCreateStruct)
{
    const int result = CSkinDialog::OnCreateExtra(lpCreateStruct);
    m_pTree = new CDlgVehiclePicker();
    // Both flags are set before Create so that they already hold while the picker's window is
    // being built.
    m_pTree->m_bCheckBoxes = TRUE;
    m_pTree->m_bCheckAll = TRUE;
    // A picker that cannot be created does not fail the dialog. m_pTree stays null, PlaceTree does
    // nothing, and StartQuery finds no ids and says that no vehicle is chosen.
    if (!m_pTree->Create(CDlgVehiclePicker::IDD, this)) {
        delete m_pTree;
        m_pTree = nullptr;
    }
    return result;
}

BOOL CDlgFenceTrackQuery::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(kTextTitle));
    ApplyDlgTexts(m_hWnd, kLabels);
    if (m_btnOK.SubclassDlgItem(IDOK, this)) {
        m_btnOK.SetImages(nullptr, nullptr);
        m_btnOK.SetCaption(LangText(kTextSearch));
    }
    ::ShowWindow(::GetDlgItem(m_hWnd, IDCANCEL), SW_HIDE);

    SYSTEMTIME today, start, end;
    GetTodayRange(today, start, end);
    // Date and time sit in separate controls. Both date controls start as today, the time controls
    // take the start and end of the range, and StartQuery joins each pair again.
    for (int id : {IDC_FENCE_START_DATE, IDC_FENCE_END_DATE})
        ::SendDlgItemMessageW(m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&today));
    ::SendDlgItemMessageW(m_hWnd, IDC_FENCE_START_TIME, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&start));
    ::SendDlgItemMessageW(m_hWnd, IDC_FENCE_END_TIME, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&end));

    if (m_list.SubclassDlgItem(IDC_FENCE_RESULTS, this)) {
        m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES |
                                LVS_EX_ONECLICKACTIVATE | LVS_EX_SUBITEMIMAGES);
        const struct {
            int firstTextId, secondTextId, width;
        } columns[] = {{kTextNumber, 0, 50},  {kTextName, 0, 80},  {kTextEntry, kTextDate, 115},
                       {kTextEntry, kTextPlace, 125}, {kTextExit, kTextDate, 115}, {kTextExit, kTextPlace, 125}};
        // A date and a position show whole at the list's font: as wide as the widest of their kind
        // (and the cell's 4 pixels of indent) where that is wider than the column's own width.
        const int dateWidth = m_list.GetStringWidth(L"0000-00-00 00:00:00") + 12,
                  placeWidth = m_list.GetStringWidth(L"-000.000000,-00.000000") + 12;
        int column = 0;
        for (const auto& c : columns) {
            CString title = LangText(c.firstTextId);
            if (c.secondTextId)
                title += LangText(c.secondTextId);
            // If the sample date measures 120 pixels, dateWidth is 132 and the date columns get
            // 132 instead of 115; at 100 pixels it is 112 and they keep 115. Columns of other
            // kinds have a least width of 0 and keep their own.
            const int least = c.secondTextId == kTextDate ? dateWidth : c.secondTextId == kTextPlace ? placeWidth : 0;
            m_list.AddColumn(column++, title, LVCFMT_LEFT, std::max(c.width, least));
        }
        // Columns 6 and 7 have no width and no text: OnNotify and SortRows treat only columns 0 to
        // 5 as having content.
        m_list.AddColumn(6, L"", LVCFMT_LEFT, 0);
        m_list.AddColumn(7, L"", LVCFMT_LEFT, 0);
        m_list.SetIdAndStateColumns(2, 3);
    }
    PlaceTree();
    return TRUE;
}

// At the left edge of the group box, 3 pixels below it, as wide as it, down to 10 pixels above OK.
void CDlgFenceTrackQuery::PlaceTree()
{
    HWND box = ::GetDlgItem(m_hWnd, IDC_FENCE_VEHICLE_BOX), ok = ::GetDlgItem(m_hWnd, IDOK);
    if (!m_pTree || !m_pTree->GetSafeHwnd() || !box || !ok)
        return;
    RECT boxRect, okRect;
    ::GetWindowRect(box, &boxRect);
    ::GetWindowRect(ok, &okRect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&boxRect), 2);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&okRect), 2);
    // With the box ending at 60 and OK starting at 400, the picker runs from 63 to 390, a height
    // of 327. Where there is no room the height becomes 0, never negative.
    const int top = boxRect.bottom + 3, bottom = okRect.top - 10;
    m_pTree->SetWindowPos(nullptr, boxRect.left, top, boxRect.right - boxRect.left, bottom > top ? bottom - top : 0,
                          SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// One button both starts and stops. The base OnOK is not called, so the dialog stays open. The
// query object is made at the first click, when the window handle it reports to exists, and is
// kept for later queries.
void CDlgFenceTrackQuery::OnOK()
{
    if (!m_pQuery)
        m_pQuery.reset(new CFenceTrackQuery(m_hWnd));
    // Rows still waiting in m_listing count as running, so a click during the listing of a
    // finished answer ends that listing instead of starting a new query.
    if (IsQueryRunning())
        StopQuery();
    else
        StartQuery();
}

// The title bar's close hides the dialog; it lives as long as the main window. A query still running
// is ended: nobody would see its rows, and it would go on taking them unseen.
void CDlgFenceTrackQuery::OnCancel()
{
    if (IsQueryRunning())
        StopQuery();
    ShowWindow(SW_HIDE);
}

void CDlgFenceTrackQuery::StartIfIdle()
{
    // The test is needed because OnOK would stop a running query.
    if (!IsQueryRunning())
        OnOK();
}

// Both checks come before anything is cleared, so a refused start leaves the previous answer on
// display.
void CDlgFenceTrackQuery::StartQuery()
{
    std::vector<int> ids;
    if (m_pTree && m_pTree->GetSafeHwnd())
        m_pTree->WalkTree(ids);
    if (ids.empty()) {
        ShowMessage(kTextNoVehicle);
        return;
    }
    const SYSTEMTIME start =
        JoinPickedDateTime(Picked(m_hWnd, IDC_FENCE_START_DATE), Picked(m_hWnd, IDC_FENCE_START_TIME));
    const SYSTEMTIME end = JoinPickedDateTime(Picked(m_hWnd, IDC_FENCE_END_DATE), Picked(m_hWnd, IDC_FENCE_END_TIME));
    // Only -1 lets the query go on, so a range whose start equals its end is refused like a
    // reversed one.
    if (CompareDateTime(start, end) != -1) {
        ShowMessage(kTextStartNotEarlier);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_FENCE_END_TIME));
        return;
    }
    // The rows and the list's item count are emptied together; a count left standing would make
    // the list ask for rows that are gone.
    m_rows.clear();
    ListView_SetItemCountEx(m_list.GetSafeHwnd(), 0, 0);
    m_list.Invalidate();
    m_listing.clear();
    m_bAnswerComplete = false;
    m_bCut = false;
    m_btnOK.SetCaption(LangText(kTextStop));
    m_btnOK.Invalidate();
    // The lists are taken within their fields: a record from outside may lack its terminators.
    const std::string longitudes(m_fence.szLongitude, strnlen(m_fence.szLongitude, sizeof m_fence.szLongitude));
    const std::string latitudes(m_fence.szLatitude, strnlen(m_fence.szLatitude, sizeof m_fence.szLatitude));
    // The same m_nMaxRows is quoted by FinishQuery when the answer was cut, so the limit and the
    // message agree.
    m_pQuery->SetMaxRows(m_nMaxRows);
    if (!m_pQuery->Start(ids, start, end, static_cast<uint16_t>(m_fence.nCoordSystem), m_fence.nShapeKind,
                         longitudes.c_str(), latitudes.c_str())) {
        // The caption was switched to stop before the start was tried, so a failed start has to
        // switch it back.
        m_btnOK.SetCaption(LangText(kTextSearch));
        m_btnOK.Invalidate();
    }
}

// Ends all three stages: the query, the rows waiting and the timer that lists them. Rows already
// in m_rows stay visible, and the query object stays for the next start.
void CDlgFenceTrackQuery::StopQuery()
{
    if (m_pQuery)
        m_pQuery->Stop();
    m_listing.clear();
    if (m_hWnd)
        KillTimer(kListTimer);
    m_btnOK.SetCaption(LangText(kTextSearch));
    m_btnOK.Invalidate();
}

BOOL CDlgFenceTrackQuery::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case CFenceTrackQuery::kStatusMessage:
        OnStatus(static_cast<int>(wParam), static_cast<int>(lParam));
        *pResult = 0;
        return TRUE;
    // The message carries no row, it only says that some are waiting. One message may therefore
    // fetch several rows, and one that finds none does nothing.
    case CFenceTrackQuery::kRowMessage:
        TakeRows();
        *pResult = 0;
        return TRUE;
    default:
        return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
}

void CDlgFenceTrackQuery::OnStatus(int kind, int code)
{
    if (kind == CFenceTrackQuery::kFailed) {
        // The failure of a query already ended (the connection it closed itself) is no one's news.
        if (!m_pQuery || !m_pQuery->IsRunning())
            return;
        // Stopped before the message box opens, because its message loop would otherwise go on
        // handling row messages and timer ticks.
        StopQuery();
        ShowText(LangText(kTextFailed) + GetResultCodeText(code));
    } else if (kind == CFenceTrackQuery::kOverLimit) {
        // Told after a stop: of no query now.
        if (!m_pQuery || !m_pQuery->IsRunning())
            return;
        // Rows accepted up to the limit are taken over before the query is stopped, so they are
        // still listed. The refused count is kept for the message FinishQuery shows.
        TakeRows();
        m_pQuery->Stop();
        m_nRefused = m_pQuery->GetRefused();
        m_bCut = true;
        m_bAnswerComplete = true;
        // With nothing waiting there is no timer tick left to reach FinishQuery, so it is called
        // here. Otherwise OnTimer calls it after the last slice.
        if (m_listing.empty())
            FinishQuery();
    } else if (kind == CFenceTrackQuery::kComplete) {
        // Every row came before the end: what is still waiting is listed before the query counts as done.
        TakeRows();
        if (m_pQuery)
            m_pQuery->Stop();
        m_bAnswerComplete = true;
        if (m_listing.empty())
            FinishQuery();
    }
}

// Reached from OnStatus or OnTimer, whichever finds the answer both complete and fully listed.
void CDlgFenceTrackQuery::FinishQuery()
{
    m_bAnswerComplete = false;
    StopQuery();
    if (m_bCut) {
        // Cleared before the message box, so nothing handled while it is open can show the message
        // a second time.
        m_bCut = false;
        CString text;
        // The format takes an int, so the 64-bit count is capped: 3000000000 refused rows are
        // shown as 2147483647.
        text.Format(LangText(kTextCut).GetString(), static_cast<int>(m_nMaxRows),
                    static_cast<int>(std::min<uint64_t>(m_nRefused, INT_MAX)));
        ShowText(text);
    }
}

void CDlgFenceTrackQuery::TakeRows()
{
    if (!m_pQuery)
        return;
    // A member rather than a local, so its memory is reused from one batch to the next.
    m_taken.clear();
    m_pQuery->TakeRows(m_taken);
    if (m_taken.empty())
        return;
    // The timer runs while m_listing holds rows, so only the step from empty to filled starts it.
    // Setting it again for each batch would restart its interval and could keep putting the next
    // slice off.
    const bool idle = m_listing.empty();
    m_listing.insert(m_listing.end(), m_taken.begin(), m_taken.end());
    m_taken.clear();
    if (idle)
        SetTimer(kListTimer, 1, nullptr);
}

void CDlgFenceTrackQuery::OnTimer(UINT_PTR id)
{
    if (id != kListTimer) {
        CSkinDialog::OnTimer(id);
        return;
    }
    ListSome();
    // An empty queue stops the timer even if the query is still running; the next batch in
    // TakeRows starts it again.
    if (m_listing.empty()) {
        KillTimer(kListTimer);
        if (m_bAnswerComplete)
            FinishQuery();
    }
}

// One slice of the rows waiting, inserted with the list's drawing held and drawn once after.
void CDlgFenceTrackQuery::ListSome()
{
    // Without a list window the rows are dropped, so OnTimer sees an empty queue and can finish
    // instead of ticking on.
    if (!m_list.GetSafeHwnd()) {
        m_listing.clear();
        return;
    }
    const DWORD start = GetTickCount();
    CDevStore& store = CDevStore::GetInstance();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF8 to 0x00000004
    // it gives 12.
    for (size_t done = 0; !m_listing.empty() && done < kSliceRows && GetTickCount() - start < kSliceMs; ++done) {
        // Copied, because pop_front destroys the element a reference would point to.
        const FenceTrackRecord record = m_listing.front();
        m_listing.pop_front();
        bool known;
        {
            // The lock is held for one lookup, not the whole slice, so other users of the store
            // wait only briefly. The pointer is merely compared with null and not kept past the
            // lock.
            CAutoLock guard(store.GetLock());
            known = store.FindById(record.nDeviceId) != nullptr;
        }
        // A row of an unknown device is left out and uses up no number: of three rows with the
        // second unknown, the others become 1 and 2. The number stays with its row when the list
        // is sorted.
        if (known)
            m_rows.push_back({record, static_cast<int>(m_rows.size()) + 1});
    }
    // The rows join below those shown: no line changes its meaning, the view stays where it is.
    ListView_SetItemCountEx(m_list.GetSafeHwnd(), static_cast<int>(m_rows.size()),
                            LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    m_list.Invalidate(FALSE);
}

FenceRowTexts CDlgFenceTrackQuery::RowTexts(int row) const
{
    FenceRowTexts texts;
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return texts;
    const Listed& listed = m_rows[static_cast<size_t>(row)];
    // ListSome lets in only devices the store knew, so the fallback serves those that have left it
    // since.
    if (!MakeFenceRow(CDevStore::GetInstance(), listed.record, listed.number, texts))
        texts = MakeFenceRowTexts(listed.record, listed.number, CString());
    return texts;
}

// The rows ordered by a column's texts as the list compares them; the picked and focused rows move
// with them.
void CDlgFenceTrackQuery::SortRows(int column, BOOL ascending)
{
    const int count = static_cast<int>(m_rows.size());
    // Each row's text is built once before sorting, not again at every comparison.
    std::vector<CString> texts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        texts[static_cast<size_t>(i)] = column >= 0 && column < 6 ? RowTexts(i).columns[column] : CString();
    const std::vector<int> order = StatusSortOrder(texts, ascending != FALSE);
    // order gives the old index for each new position, place the reverse. Texts C, A, B sorted
    // ascending give order 1, 2, 0 and place 2, 0, 1, so a selected row 0 is selected at 2
    // afterwards.
    std::vector<int> place(static_cast<size_t>(count), -1);
    for (int at = 0; at < count; ++at)
        place[static_cast<size_t>(order[static_cast<size_t>(at)])] = at;
    // The list keeps selection and focus by index, not by row, so they are read here and
    // translated; left alone, they would mark whichever rows moved into those places.
    std::vector<int> selected;
    for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0 && i < count; i = m_list.GetNextItem(i, LVNI_SELECTED))
        selected.push_back(place[static_cast<size_t>(i)]);
    const int focused = m_list.GetNextItem(-1, LVNI_FOCUSED);
    std::vector<Listed> sorted;
    sorted.reserve(m_rows.size());
    for (int index : order)
        sorted.push_back(m_rows[static_cast<size_t>(index)]);
    m_rows.swap(sorted);
    // OnNotify compares the next header click with these two values to choose the direction.
    m_list.m_nSortColumn = column;
    m_list.m_bAscending = ascending;
    if (m_list.m_wndHeader.m_hWnd)
        m_list.m_wndHeader.SetSortMark(column, ascending);
    const int movedFocus = focused >= 0 && focused < count ? place[static_cast<size_t>(focused)] : -1;
    if (!selected.empty() || focused >= 0)
        SetListSelection(m_list.GetSafeHwnd(), selected, movedFocus);
    m_list.Invalidate(FALSE);
}

BOOL CDlgFenceTrackQuery::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header || !m_list.GetSafeHwnd() || header->hwndFrom != m_list.GetSafeHwnd())
        return CSkinDialog::OnNotify(wParam, lParam, pResult);
    auto cellText = [this](int row, int column) {
        return column >= 0 && column < 6 ? RowTexts(row).columns[column] : CString();
    };
    if (AnswerListTextRequest(header, cellText)) {
        *pResult = 0;
        return TRUE;
    }
    switch (header->code) {
    case LVN_COLUMNCLICK: {
        const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
        // A click on another column sorts ascending, a repeated click on the same one reverses the
        // direction.
        SortRows(column, column != m_list.m_nSortColumn ? TRUE : !m_list.m_bAscending);
        *pResult = 0;
        return TRUE;
    }
    default:
        return CSkinDialog::OnNotify(wParam, lParam, pResult);
    }
}

// The labels and the group box on the skinned body's white, which they never erase themselves.
HBRUSH CDlgFenceTrackQuery::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor)
{
    if (ctlColor == CTLCOLOR_STATIC || ctlColor == CTLCOLOR_BTN) {
        ::SetBkColor(pDC->GetSafeHdc(), RGB(255, 255, 255));
        // A stock brush is shared and needs no deleting, so it can be returned on each call.
        return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    }
    return CSkinDialog::OnCtlColor(pDC, pWnd, ctlColor);
}

void CDlgFenceTrackQuery::ShowMessage(int textId) { ShowMessageById(textId, 0); }

void CDlgFenceTrackQuery::ShowText(const CString& text) { ShowMessageText(text, 0); }

void CDlgFenceTrackQuery::OnDestroy()
{
    CSkinDialog::OnDestroy();
    if (m_pTree) {
        // The window is destroyed before its object is deleted, and the pointer is cleared so that
        // the destructor does not delete it again.
        if (m_pTree->GetSafeHwnd())
            m_pTree->DestroyWindow();
        delete m_pTree;
        m_pTree = nullptr;
    }
    // The query holds this window's handle as the target of its messages, so it must not outlive
    // the window.
    m_pQuery.reset();
}
