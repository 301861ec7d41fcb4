/*
 * Shows the records of a time span page by page, in one of three lists that share the same place.
 * A search or a paging link ends in one of the Query methods: BeginStart clears the old page,
 * m_queries takes the request, and EndStart keeps the times for GoToPage to ask again. Results
 * come back as messages through OnAppMessage; OnRowsPosted then applies the count, fills the
 * family's list and sets the notice. m_nQueryKind ties it together: it picks the visible list, the
 * family whose notices count, and the query that paging repeats.
 */
#include "dlgreport.h"
#include <stdlib.h>
#include <string.h>
#include "cdatetimectrl.h"
#include "dlgsearchoption.h"
#include "reportlayout.h"
#include "reportpickers.h"
#include "reportrowtext.h"
#include "reporttext.h"
#include "tallybookres.h"

namespace {
// LayoutWindow picks the visible list by its index here: 0 user log, 1 alarm, 2 transparent.
// Reordering the ids means changing that choice too.
const int kListIds[3] = {IDC_REPORT_USERLOG_LIST, IDC_REPORT_ALARM_LIST, IDC_REPORT_TRANSPARENT_LIST};
// Hot links by number: 1 previous, 2 next, 3 first, 4 last.
const int kLinkIds[4] = {IDC_REPORT_PREV, IDC_REPORT_NEXT, IDC_REPORT_FIRST, IDC_REPORT_LAST};
const ControlText kTexts[] = {{IDC_REPORT_BEGIN_LABEL, 100}, {IDC_REPORT_END_LABEL, 101}, {IDC_REPORT_SEARCH, 102},
                              {IDC_REPORT_FIRST, 103},       {IDC_REPORT_PREV, 104},      {IDC_REPORT_NEXT, 105},
                              {IDC_REPORT_LAST, 106},        {IDC_REPORT_JUMP, 108}};

CString Number(long long value)
{
    // The longest long long takes 20 characters with its sign, so 23 are enough, and the zeroed
    // last element keeps the text terminated.
    wchar_t text[24] = {};
    _snwprintf(text, 23, L"%lld", value);
    return text;
}

// The language text of the id with its first "%d" replaced by the number; the text is never a format.
CString NumberText(int textId, int number)
{
    CString text = ReportText(textId);
    // With the number 7, a text "Total %d pages" is cut at 6 and goes on from 8, giving "Total 7
    // pages"; a text "Pages" without the mark gives "Pages 7", and an empty text gives just "7".
    const int at = text.Find(L"%d");
    const CString value = Number(number);
    if (at < 0)
        return text.IsEmpty() ? value : text + L" " + value;
    return text.Left(at) + value + text.Mid(at + 2);
}
}  // namespace

// A page count of 0 makes GoToPage refuse every page until a count has arrived. m_bLayoutReady
// stays FALSE until OnInitDialog has run to its end.
CDlgReport::CDlgReport()
    : m_nQueryKind(KindUserLog), m_nTotalRows(0), m_nPageCount(0), m_nCurrentPage(1), m_stBegin(), m_stEnd(),
      m_nAlarmType(0), m_nDroppedRows(0), m_bAnswerCut(false), m_nAskedStart(0),
      m_nAskedRows(0), m_bPageCounted(false), m_bCountAtOdds(false), m_queries(this), m_nHotLink(0), m_bLayoutReady(FALSE),
      m_pSearchPanel(nullptr), m_hWhite(CreateSolidBrush(RGB(255, 255, 255)))
{
}

CDlgReport::~CDlgReport()
{
    // OnDestroy and CtallybookApp::CloseReport close the queries as well, so closing has to bear
    // being repeated. It is needed here for an object whose window was never made or could not be
    // destroyed.
    CloseQueries();
    delete m_pSearchPanel;
    // The brush goes last of all: OnEraseBkgnd and OnCtlColor hand it out for as long as the
    // window paints.
    DeleteObject(m_hWhite);
}

BOOL CDlgReport::Create(CWnd* pParent) { return CDialog::Create(IDD_REPORT, pParent); }

BOOL CDlgReport::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The member controls take over the dialog's own controls here; SetupColumns and LimitText
    // below work through these members, so they have to come later.
    m_listTransparent.SubclassDlgItem(IDC_REPORT_TRANSPARENT_LIST, this);
    m_listUserLog.SubclassDlgItem(IDC_REPORT_USERLOG_LIST, this);
    m_listAlarm.SubclassDlgItem(IDC_REPORT_ALARM_LIST, this);
    m_editPage.SubclassDlgItem(IDC_REPORT_PAGE, this);
    ApplyControlTexts(m_hWnd, kTexts);
    // The panel gets this object both as its parent window and as the ISearchPanelHost it calls
    // back. The destructor frees it, also when its window could not be made.
    m_pSearchPanel = new CDlgSearchOption(this, this);
    if (!m_pSearchPanel->Create(IDD_SEARCH_OPTION, this))
        return FALSE;
    // The begin pickers start at 00:00:00 and the end pickers at 23:59:59, so the span offered at
    // first is the whole of today.
    const struct {
        int id;
        LPCWSTR format;
        int hour, minute, second;
    } pickers[4] = {{IDC_REPORT_BEGIN_DATE, L"yyy-MM-dd", 0, 0, 0},
                    {IDC_REPORT_END_DATE, L"yyy-MM-dd", 23, 59, 59},
                    {IDC_REPORT_BEGIN_TIME, L"HH:mm:ss", 0, 0, 0},
                    {IDC_REPORT_END_TIME, L"HH:mm:ss", 23, 59, 59}};
    for (const auto& picker : pickers)
        SetTodayPicker(::GetDlgItem(m_hWnd, picker.id), picker.format, picker.hour, picker.minute, picker.second);
    SetupColumns();
    m_editPage.LimitText(5);
    ShowPageNumber(m_nCurrentPage);
    m_bLayoutReady = TRUE;
    return TRUE;
}

// Adds the columns in the order in which OnTransparentRow, OnUserLogRow and OnAlarmRow fill them
// by number; a column moved here has to move there too. The widths are only a start, as
// LayoutWindow sets them anew.
void CDlgReport::SetupColumns()
{
    RECT client = {};
    m_listTransparent.GetClientRect(&client);
    const int third = client.right / 3 - 10;
    const DWORD styles = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
    for (CXListCtrl* list : {&m_listTransparent, &m_listUserLog, &m_listAlarm})
        list->SetExtendedStyle(list->GetExtendedStyle() | styles);
    // The header's item count is the next free column index, so each column lands behind the one
    // before it.
    for (int textId : {125, 126, 127})
        m_listTransparent.InsertColumn(m_listTransparent.m_wndHeader.GetItemCount(), ReportText(textId), LVCFMT_LEFT,
                                       third);
    const struct {
        int textId;
        int width;
    } userColumns[5] = {{128, 80}, {126, 80}, {129, 80}, {130, 140}, {125, 60}};
    for (int i = 0; i < 5; ++i)
        m_listUserLog.InsertColumn(i, ReportText(userColumns[i].textId), LVCFMT_LEFT, userColumns[i].width);
    const int alarmWidth = (third / 4 - 10) / 5 - 10;
    int column = 0;
    for (int textId : {131, 125, 132, 133, 134})
        m_listAlarm.InsertColumn(column++, ReportText(textId), LVCFMT_LEFT, alarmWidth);
}

int CDlgReport::GetReportWidth() const
{
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    return client.right;
}

// A kind that is neither user log nor alarm log gets the transparent list, which KindVoltage
// shares.
CXListCtrl& CDlgReport::GetList(int kind)
{
    if (kind == KindUserLog)
        return m_listUserLog;
    if (kind == KindAlarmLog)
        return m_listAlarm;
    return m_listTransparent;
}

// Copies the records, so the caller may free its array afterwards. Null or a count of 0 or less
// leaves the list of devices empty.
void CDlgReport::SetDevList(const GPSDevInfo* records, int count)
{
    m_vecDevices.clear();
    if (records && count > 0)
        m_vecDevices.assign(records, records + count);
}

CString CDlgReport::FindDeviceName(const char* idno, size_t size) const
{
    // The number may fill its field without a terminating zero, so both lengths are bounded by
    // their field sizes. Comparing the lengths first makes the match exact: "12" does not find
    // "123".
    const size_t length = strnlen(idno, size);
    for (const GPSDevInfo& device : m_vecDevices) {
        if (strnlen(device.szIDNO, sizeof(device.szIDNO)) == length && memcmp(device.szIDNO, idno, length) == 0)
            return DeviceNameText(device);
    }
    return CString();
}

void CDlgReport::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // The panel does not exist before OnInitDialog makes it, and a size message can come earlier.
    // It keeps a fixed width of 245 and follows the window's height.
    if (m_pSearchPanel && m_pSearchPanel->m_hWnd) {
        ::MoveWindow(m_pSearchPanel->m_hWnd, 0, 0, 245, cy, TRUE);
        m_pSearchPanel->ShowWindow(SW_SHOW);
    }
}

// Fits the window to its parent's client area, then places the lists, their columns and the paging
// row, and shows only the list of the current kind. Call it again after the kind changes, or the
// old list stays in view.
void CDlgReport::LayoutWindow()
{
    HWND parent = ::GetParent(m_hWnd);
    RECT client = {};
    ::GetClientRect(parent, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // Above the host's own children, whatever they were given since.
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, width, height, 0);
    const CReportLayout layout = CReportLayout::Compute(width, height);
    const RECT& place = layout.rcList;
    for (int id : kListIds)
        ::MoveWindow(::GetDlgItem(m_hWnd, id), place.left, place.top, place.right - place.left,
                     place.bottom - place.top, TRUE);
    const int listWidth = place.right - place.left;
    RECT transparentClient = {};
    // Read after the lists were moved, because the client width depends on the new size.
    m_listTransparent.GetClientRect(&transparentClient);
    // Only KindTransparent gets its own widths; KindVoltage uses the same list but splits it
    // evenly.
    const std::vector<int> transparent = m_nQueryKind == KindTransparent
                                             ? CReportLayout::TransparentWidths(transparentClient.right)
                                             : CReportLayout::EvenWidths(listWidth, 3);
    for (int i = 0; i < 3; ++i)
        m_listTransparent.SendMessage(LVM_SETCOLUMNWIDTH, i, transparent[i]);
    for (CXListCtrl* list : {&m_listUserLog, &m_listAlarm}) {
        const std::vector<int> widths = CReportLayout::EvenWidths(listWidth, 5);
        for (int i = 0; i < 5; ++i)
            list->SendMessage(LVM_SETCOLUMNWIDTH, i, widths[i]);
    }
    // The paging row and the notice are placed only once OnInitDialog has finished.
    if (m_bLayoutReady) {
        for (int i = 0; i < 7; ++i) {
            const RECT& r = layout.rcPaging[i];
            ::MoveWindow(::GetDlgItem(m_hWnd, CReportLayout::kPagingIds[i]), r.left, r.top, r.right - r.left,
                         r.bottom - r.top, TRUE);
        }
        const RECT& notice = layout.rcNotice;
        ::MoveWindow(::GetDlgItem(m_hWnd, IDC_REPORT_NOTICE), notice.left, notice.top, notice.right - notice.left,
                     notice.bottom - notice.top, TRUE);
    }
    const int shown = m_nQueryKind == KindUserLog ? 0 : (m_nQueryKind == KindAlarmLog ? 1 : 2);
    for (int i = 0; i < 3; ++i)
        ::ShowWindow(::GetDlgItem(m_hWnd, kListIds[i]), i == shown ? SW_SHOW : SW_HIDE);
    ::InvalidateRect(parent, nullptr, TRUE);
}

void CDlgReport::ShowPageNumber(int page) { SetDlgItemText(IDC_REPORT_PAGE, Number(page)); }

// Asks for another page of the last search with its times, entries and alarm type. Pages run from
// 1 to the page count; anything else is ignored, so the callers pass current - 1 or a typed number
// unchecked.
void CDlgReport::GoToPage(int page)
{
    if (page < 1 || page > m_nPageCount)
        return;
    // Rows count from 0: page 1 starts at row 0 and page 3 at 2 * RowsPerPage.
    const int startRow = RowsPerPage * (page - 1);
    if (m_nQueryKind == KindUserLog)
        QueryUserLog(m_stBegin, m_stEnd, startRow, RowsPerPage);
    else if (m_nQueryKind == KindAlarmLog)
        QueryAlarmLog(m_stBegin, m_stEnd, startRow, RowsPerPage, m_nAlarmType);
    else
        QueryTransparent(m_stBegin, m_stEnd, startRow, RowsPerPage);
    // EndStart has just set the current page to 1, as for a new search, so the real page has to be
    // stored after the query call.
    m_nCurrentPage = page;
    ShowPageNumber(page);
}

void CDlgReport::SetPageCount(int pages)
{
    m_nPageCount = pages;
    SetDlgItemText(IDC_REPORT_PAGES, NumberText(107, pages));
}

// Turns the row total into pages and pulls the current page back into range. On page 5 with a
// total that now makes 3 pages, the box goes to 3; with no rows at all it goes to 1, not 0.
void CDlgReport::OnCountMessage(uint32_t total)
{
    m_nTotalRows = total;
    const int pages = ReportPageCount(total);
    SetPageCount(pages);
    // A count that shrank between pages leaves no page where the box was.
    const int last = pages > 1 ? pages : 1;
    if (m_nCurrentPage > last) {
        m_nCurrentPage = last;
        if (m_hWnd)
            ShowPageNumber(last);
    }
}

// The error takes the place of the page count text and stays until SetPageCount writes there
// again.
void CDlgReport::OnQueryFailed(int code) { SetDlgItemText(IDC_REPORT_PAGES, NumberText(124, code)); }

// ---- starting a page --------------------------------------------------------------------------

void CDlgReport::CloseQueries() { m_queries.CloseAll(); }

// Must be paired with EndStart, with the start of the query between them. The answer's state is
// reset here so that nothing of the previous page is held against the new one.
void CDlgReport::BeginStart(int family, CXListCtrl& list)
{
    m_queries.BeginStart();
    if (list.m_hWnd)
        list.DeleteAllItems();
    m_nDroppedRows = 0;
    m_bAnswerCut = false;
    // m_nTotalRows still holds the previous answer's count; with this flag cleared CountDisagrees
    // does not use it until the new answer brings its own.
    m_bPageCounted = false;
    m_bCountAtOdds = false;
    ShowRowNotice(CString());
    // A start while the previous page still runs replaces it: its rows never reach the new list.
    m_queries.Close(family);
}

void CDlgReport::EndStart(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount)
{
    // A negative start or row count becomes 0; cast directly, -1 would turn into 4294967295 and
    // upset the sums in CountDisagrees.
    m_nAskedStart = startRow > 0 ? static_cast<uint32_t>(startRow) : 0;
    m_nAskedRows = rowCount > 0 ? static_cast<uint32_t>(rowCount) : 0;
    // From GoToPage, begin and end refer to these very members, and the assignment then changes
    // nothing.
    m_stBegin = begin;
    m_stEnd = end;
    m_nCurrentPage = 1;
    m_queries.EndStart();
    // A query can be started without a window, and then there is no page box to write to.
    if (m_hWnd)
        ShowPageNumber(1);
}

void CDlgReport::QueryUserLog(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount)
{
    BeginStart(CReportQueries::FamilyUserLog, m_listUserLog);
    m_queries.StartUserLog(begin, end, startRow, rowCount, m_vecEntries);
    m_nQueryKind = KindUserLog;
    EndStart(begin, end, startRow, rowCount);
}

void CDlgReport::QueryAlarmLog(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount,
                               int alarmType)
{
    BeginStart(CReportQueries::FamilyAlarm, m_listAlarm);
    m_queries.StartAlarmLog(begin, end, startRow, rowCount, m_vecEntries, alarmType);
    m_nQueryKind = KindAlarmLog;
    EndStart(begin, end, startRow, rowCount);
}

// Serves both KindTransparent and KindVoltage, so unlike the other two starts it leaves
// m_nQueryKind as it was set; the last argument tells the query which of the two is wanted.
void CDlgReport::QueryTransparent(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount)
{
    BeginStart(CReportQueries::FamilyTransparent, m_listTransparent);
    m_queries.StartTransparent(begin, end, startRow, rowCount, m_vecEntries, m_nQueryKind == KindVoltage);
    EndStart(begin, end, startRow, rowCount);
}

// ---- results ------------------------------------------------------------------------------------

BOOL CDlgReport::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // A rows message carries only the family number; the rows themselves wait in m_queries until
    // TakeBatch fetches them.
    if (message == CReportQueries::WM_REPORT_ROWS) {
        *pResult = 0;
        OnRowsPosted(static_cast<int>(wParam));
        return TRUE;
    }
    if (message != CReportQueries::WM_REPORT_QUERY_STATUS)
        return CDialog::OnAppMessage(message, wParam, lParam, pResult);
    CReportQueries::CPostedCopy* copy = reinterpret_cast<CReportQueries::CPostedCopy*>(wParam);
    *pResult = 0;
    if (!copy)
        return TRUE;
    // The message hands over ownership of the copy. One that no longer belongs to a current query
    // is not shown, but it is freed all the same.
    if (m_queries.IsCurrent(copy))
        OnQueryFailed(copy->nCode);
    free(copy);
    return TRUE;
}

int CDlgReport::FamilyOfKind(int kind)
{
    if (kind == KindUserLog)
        return CReportQueries::FamilyUserLog;
    if (kind == KindAlarmLog)
        return CReportQueries::FamilyAlarm;
    return CReportQueries::FamilyTransparent;
}

// The order matters: the count goes first because the page check needs m_nTotalRows, then the
// rows, then the closing of a cut answer, and last the notice.
void CDlgReport::OnRowsPosted(int family)
{
    CReportQueries::CRowBatch batch;
    m_queries.TakeBatch(family, batch);
    if (batch.bCount)
        OnCountMessage(batch.nTotal);
    if (!batch.rows.empty()) {
        CXListCtrl& list = family == CReportQueries::FamilyUserLog ? m_listUserLog
                           : family == CReportQueries::FamilyAlarm ? m_listAlarm
                                                                   : m_listTransparent;
        // Drawing is held while the rows go in, so the list repaints once for the batch and not
        // for each row.
        list.SetRedraw(FALSE);
        for (const std::string& row : batch.rows) {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(row.data());
            // A row shorter than its family's record is skipped, since reading it as the record
            // would run past its bytes.
            if (family == CReportQueries::FamilyAlarm && row.size() >= sizeof(GPSAlarmInfo)) {
                OnAlarmRow(*reinterpret_cast<const GPSAlarmInfo*>(bytes));
            } else if (family == CReportQueries::FamilyUserLog && row.size() >= sizeof(UserLogRecord)) {
                OnUserLogRow(*reinterpret_cast<const UserLogRecord*>(bytes));
            } else if (family == CReportQueries::FamilyTransparent && row.size() >= sizeof(TransparentDataRecord)) {
                TransparentDataRecord head = {};
                memcpy(&head, bytes, sizeof(head));
                // The length in the record may claim more than arrived. If it says 50 and only 10
                // bytes follow the head, it is lowered to 10, so the text functions stay inside
                // the row.
                if (row.size() - sizeof(head) < TransparentDataLength(head))
                    head.nLength = static_cast<uint32_t>(row.size() - sizeof(head));
                OnTransparentRow(head, bytes + sizeof(head));
            }
        }
        list.SetRedraw(TRUE);
        list.Invalidate();
    }
    // A server that keeps sending is stopped here: closing waits for the query's worker, which only
    // counts rows by now.
    if (batch.bCut)
        m_queries.Close(family);
    // A batch of a family other than the one shown still fills its own list, but must not change
    // the notice or the page's state.
    if (family != FamilyOfKind(m_nQueryKind))
        return;
    if (batch.bCount)
        m_bPageCounted = true;
    // Once the count and the rows have disagreed, the flag holds for the rest of the page;
    // BeginStart clears it.
    m_bCountAtOdds = m_bCountAtOdds || CountDisagrees(batch);
    if (!batch.nDropped && !batch.bCut && !m_bCountAtOdds)
        return;
    m_nDroppedRows = batch.nDropped;
    m_bAnswerCut = batch.bCut;
    // One text in the notice's room: an answer cut for not ending first, then a count the rows belie
    // (rows beyond the page of such an answer are part of that), then rows beyond the page.
    CString text;
    if (batch.bCut)
        text = NumberText(151, static_cast<int>(batch.nTaken + batch.nDropped));
    else if (m_bCountAtOdds)
        // A count past what the text shows is a lie all the same.
        text = NumberText(152, static_cast<int>(m_nTotalRows < 0x7FFFFFFFu ? m_nTotalRows : 0x7FFFFFFFu));
    else
        text = NumberText(150, static_cast<int>(batch.nDropped));
    ShowRowNotice(text);
}

// Compares the rows taken with what the count leaves for the page. With a total of 95, start 80
// and 20 rows asked, 15 are expected: 16 rows disagree at once, 14 only when the answer has ended.
// Without a count for this page there is nothing to compare.
bool CDlgReport::CountDisagrees(const CReportQueries::CRowBatch& batch) const
{
    if (!m_bPageCounted)
        return false;
    // A page asked beyond the count: the count changed under the pages, or the page box was past it.
    if (m_nAskedStart > 0 && m_nAskedStart >= m_nTotalRows)
        return true;
    // The test keeps the unsigned difference from wrapping round. At start 0 with a total of 0 it
    // gives 0, so an empty result agrees with its count, while a single row does not.
    const uint32_t left = m_nTotalRows > m_nAskedStart ? m_nTotalRows - m_nAskedStart : 0;
    const uint32_t expected = left < m_nAskedRows ? left : m_nAskedRows;
    if (batch.nTaken > expected)
        return true;
    // An answer cut for not ending is told as such; an answer that ended short of its count is not whole.
    return batch.bEnded && !batch.bCut && batch.nTaken < expected;
}

void CDlgReport::ShowRowNotice(const CString& text)
{
    // Without the control, or before the window exists, the text is dropped.
    HWND notice = ::GetDlgItem(m_hWnd, IDC_REPORT_NOTICE);
    if (!notice)
        return;
    ::SetWindowTextW(notice, text);
    ::ShowWindow(notice, text.IsEmpty() ? SW_HIDE : SW_SHOW);
}

void CDlgReport::OnAlarmRow(const GPSAlarmInfo& row)
{
    // The item count is the index behind the last row, so rows keep the order in which they came.
    // The first column shows it from 1, and it starts again on each page because BeginStart
    // empties the list.
    const int index = m_listAlarm.GetItemCount();
    m_listAlarm.InsertItem(index, Number(index + 1));
    m_listAlarm.SetItemText(index, 1, FindDeviceName(row.szDevIDNO, sizeof(row.szDevIDNO)));
    m_listAlarm.SetItemText(index, 2, PackedTimeText(row.nAlarmTime));
    m_listAlarm.SetItemText(index, 3, AlarmKindText(static_cast<int16_t>(row.wAlarmType)));
    m_listAlarm.SetItemText(index, 4, WireText(reinterpret_cast<const char*>(row.cValues164), sizeof(row.cValues164)));
}

void CDlgReport::OnUserLogRow(const UserLogRecord& row)
{
    CString operation, detail;
    UserLogText(row, operation, detail);
    const int index = m_listUserLog.GetItemCount();
    m_listUserLog.InsertItem(index, Number(static_cast<int32_t>(row.nUserID)));
    m_listUserLog.SetItemText(index, 1, PackedTimeText(row.nTime));
    m_listUserLog.SetItemText(index, 2, operation);
    m_listUserLog.SetItemText(index, 3, detail);
    m_listUserLog.SetItemText(index, 4, FindDeviceName(row.szDevIDNO, sizeof(row.szDevIDNO)));
}

// The kind at the time of display decides how the same bytes are shown, as voltage or as hex. The
// caller has already lowered the head's length to the bytes that are there.
void CDlgReport::OnTransparentRow(const TransparentDataRecord& head, const uint8_t* data)
{
    const uint32_t length = TransparentDataLength(head);
    const int index = m_listTransparent.GetItemCount();
    m_listTransparent.InsertItem(index, FindDeviceName(head.szDevIDNO, sizeof(head.szDevIDNO)));
    m_listTransparent.SetItemText(index, 1, RowSystemTimeText(head.wTime));
    m_listTransparent.SetItemText(index, 2,
                                  m_nQueryKind == KindVoltage ? VoltageText(data, length) : HexBytesText(data, length));
}

// ---- window -------------------------------------------------------------------------------------

void CDlgReport::OnDestroy()
{
    // Closed while the window handle is still valid, so that no callback posts to a window that is
    // gone.
    CloseQueries();
    CDialog::OnDestroy();
}

BOOL CDlgReport::OnEraseBkgnd(CDC* pDC)
{
    RECT client = {};
    GetClientRect(&client);
    ::FillRect(pDC->GetSafeHdc(), &client, m_hWhite);
    // TRUE tells Windows that the background is done, so it does not erase it again.
    return TRUE;
}

HBRUSH CDlgReport::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor)
{
    if (ctlColor == CTLCOLOR_STATIC || ctlColor == CTLCOLOR_DLG) {
        ::SetTextColor(pDC->GetSafeHdc(), RGB(0, 0, 0));
        ::SetBkColor(pDC->GetSafeHdc(), RGB(255, 255, 255));
        // Windows paints with this brush but does not take it over; it stays the window's to
        // delete.
        return m_hWhite;
    }
    return CDialog::OnCtlColor(pDC, pWnd, ctlColor);
}

// Returns the number of the link under a point in client coordinates, or 0. Links are found by
// their rectangles, from 1 as in kLinkIds.
int CDlgReport::LinkAt(CPoint point) const
{
    for (int i = 0; i < 4; ++i) {
        HWND link = ::GetDlgItem(m_hWnd, kLinkIds[i]);
        RECT r = {};
        if (!link || !::GetWindowRect(link, &r))
            continue;
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        // Right and bottom lie outside the rectangle, so a point on the edge between two touching
        // links belongs to one only.
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return i + 1;
    }
    return 0;
}

void CDlgReport::OnMouseMove(UINT flags, CPoint point)
{
    // OnSetCursor and OnLButtonDown rely on this value instead of testing the point themselves, so
    // a click acts on the link found by the last mouse move.
    m_nHotLink = LinkAt(point);
    CDialog::OnMouseMove(flags, point);
}

BOOL CDlgReport::OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message)
{
    if (m_nHotLink != 0) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    }
    return CDialog::OnSetCursor(pWnd, hitTest, message);
}

void CDlgReport::OnLButtonDown(UINT flags, CPoint point)
{
    // Previous on page 1 asks for page 0, next on the last page asks for one too many, and last
    // without pages asks for 0; GoToPage ignores all three.
    switch (m_nHotLink) {
    case 1:
        GoToPage(m_nCurrentPage - 1);
        break;
    case 2:
        GoToPage(m_nCurrentPage + 1);
        break;
    case 3:
        GoToPage(1);
        break;
    case 4:
        GoToPage(m_nPageCount);
        break;
    default:
        break;
    }
    CDialog::OnLButtonDown(flags, point);
}

BOOL CDlgReport::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_REPORT_PREV:
        GoToPage(m_nCurrentPage - 1);
        return TRUE;
    case IDC_REPORT_NEXT:
        GoToPage(m_nCurrentPage + 1);
        return TRUE;
    case IDC_REPORT_JUMP: {
        wchar_t text[16] = {};
        ::GetDlgItemTextW(m_hWnd, IDC_REPORT_PAGE, text, 15);
        // An empty box does nothing. Text that is no number reads as 0, which GoToPage refuses.
        if (text[0])
            GoToPage(_wtoi(text));
        return TRUE;
    }
    case IDC_REPORT_SEARCH:
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}
