/*
 * Runs the results side of the record search, where three tabs share one area: a time axis, the
 * found rows and the download queue. Found records arrive as messages and go into the file list
 * and, unless they are pictures, onto the axis. Menu commands and double clicks act on the
 * selected row: it is played through the parent page, opened from disk or queued for download. The
 * queue owns the download items and calls back into the panel to insert, refresh and remove lines,
 * so a line's index in the download list must stay equal to its item's index.
 */
#include "video/records/recordresultspanel.h"
#include <shellapi.h>
#include <shlobj.h>
#include <algorithm>
#include <memory>
#include <new>
#include "cpaintdc.h"
#include "devices/devtreehost.h"
#include "video/core/filedownload.h"
#include "core/langtext.h"
#include "messageboxdlg.h"
#include "paths.h"
#include "processrun.h"
#include "core/recordhelpers.h"
#include "video/records/recordmessages.h"
#include "video/records/recordpanelsres.h"
#include "video/records/recordplayerlocator.h"
#include "video/records/recordsearch.h"
#include "video/records/recordsearchtext.h"
#include "video/records/recordspan.h"
#include "video/records/recordtimeaxis.h"
#include "uicolorstore.h"
#include "uiformat.h"
#include "uitheme.h"
#include "video/core/videocommands.h"
#include "video/core/videoservices.h"

namespace {
// The order axis, files, downloads is shared with kTabTextIds and with the index mapping in
// ShowTab and OnCommand; change all of them together.
const int kTabIds[3] = {IDC_RECRES_TAB_AXIS, IDC_RECRES_TAB_FILES, IDC_RECRES_TAB_DOWNLOADS};
const int kTabTextIds[3] = {27083, 27084, 27085};
// FillDownloadRow writes its nine texts by position, so this order and the order of its array must
// match.
const struct {
    int textId;
    int width;
} kDownloadColumns[] = {{27035, 60}, {27013, 135}, {27003, 90}, {27016, 90}, {27018, 80},
                        {27076, 80}, {27022, 80}, {27020, 90}, {27017, 200}};
// Both timers run on the panel's own window, so their ids must differ for OnTimer to tell them
// apart.
const UINT_PTR kTimerSpeed = 1;
const UINT_PTR kTimerListPaint = 2;
}

CRecordResultsPanel::CRecordResultsPanel(CWnd* pParent)
    : CDialog(IDD_RECORD_RESULTS, pParent),
      m_pAxis(nullptr),
      m_nView(kViewAxis),
      m_downloads(*this)
{
}

CRecordResultsPanel::~CRecordResultsPanel()
{
    // Destroying the window here lets OnDestroy run while the members and this class's handlers
    // still exist. It leaves m_pAxis null, so the delete below then does nothing.
    if (m_hWnd)
        DestroyWindow();
    delete m_pAxis;
}

int CRecordResultsPanel::OnCreate(LPCREATESTRUCTW lpCreateStruct)
{
    int result = CDialog::OnCreate(lpCreateStruct);
    // The axis is optional: if it can't be allocated or created, the pointer stays null, and the
    // rest of the panel tests for that and works without it. The 100 by 100 rectangle only lasts
    // until Layout places the axis.
    m_pAxis = new (std::nothrow) CRecordTimeAxis;
    RECT r = {0, 0, 100, 100};
    if (m_pAxis && !m_pAxis->Create(this, IDC_RECRES_AXIS, r)) {
        delete m_pAxis;
        m_pAxis = nullptr;
    }
    return result;
}

BOOL CRecordResultsPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CString skin = GetSkinPath();
    for (int i = 0; i < 3; ++i) {
        m_tabs[i].SubclassDlgItem(kTabIds[i], this);
        m_tabs[i].SetImages(skin + L"playback_tab.jpg", skin + L"playback_tab_over.jpg", skin + L"playback_tab_over.jpg");
        ::SetWindowTextW(m_tabs[i].GetSafeHwnd(), LangText(kTabTextIds[i]));
        m_tabs[i].SetTextColor(0x808080);
        m_tabs[i].SetHotTextColor(0x050505);
    }
    m_files.SetUp(this, IDC_RECRES_FILES, kTimerListPaint);
    m_listDownloads.SubclassDlgItem(IDC_RECRES_DOWNLOADS, this);
    ListView_SetExtendedListViewStyle(m_listDownloads.GetSafeHwnd(), LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int i = 0; i < 9; ++i)
        m_listDownloads.AddColumn(i, LangText(kDownloadColumns[i].textId), LVCFMT_LEFT, kDownloadColumns[i].width);
    // Columns 9 and 10 have no width, so the operator doesn't see them; they are registered below
    // as the list's id and state columns.
    m_listDownloads.AddColumn(9, L"Relation", LVCFMT_LEFT, 0);
    m_listDownloads.AddColumn(10, L"Status", LVCFMT_LEFT, 0);
    m_listDownloads.SetIdAndStateColumns(9, 10);
    ShowTab(kViewAxis);
    Layout();
    return TRUE;
}

void CRecordResultsPanel::OnDestroy()
{
    // The order matters: the download is closed while the window and its list still exist for
    // callbacks, and the records are cleared while the axis, which ClearRecords also empties, is
    // still alive.
    m_downloads.CloseCurrent(true);
    m_files.ReleasePaint();
    ClearRecords();
    if (m_pAxis) {
        m_pAxis->DestroyWindow();
        delete m_pAxis;
        m_pAxis = nullptr;
    }
    CDialog::OnDestroy();
}

// Switches the visible view. The three windows occupy the same rectangle, so exactly the one
// belonging to the view is shown and the others are hidden; hidden lists keep their content and
// selection.
void CRecordResultsPanel::ShowTab(int view)
{
    m_nView = view;
    for (auto& tab : m_tabs)
        tab.SetToggled(FALSE);
    // A view that is neither files nor downloads marks the axis tab.
    const int marked = view == kViewFiles ? 1 : view == kViewDownloads ? 2 : 0;
    m_tabs[marked].SetToggled(TRUE);
    ::ShowWindow(m_files.GetHwnd(), view == kViewFiles ? SW_SHOW : SW_HIDE);
    ::ShowWindow(m_listDownloads.GetSafeHwnd(), view == kViewDownloads ? SW_SHOW : SW_HIDE);
    if (m_pAxis)
        ::ShowWindow(m_pAxis->GetSafeHwnd(), view == kViewAxis ? SW_SHOW : SW_HIDE);
    for (auto& tab : m_tabs)
        ::InvalidateRect(tab.GetSafeHwnd(), nullptr, FALSE);
}

void CRecordResultsPanel::Layout()
{
    // A size message can arrive before OnInitDialog has attached the list. Nothing is placed then,
    // and OnInitDialog calls Layout itself once the controls are there.
    if (!m_hWnd || !m_files.GetHwnd())
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The tabs keep their own size and are stacked downwards: with tabs 80 wide and 30 high they
    // stand at y 1, 31 and 61. The views then start at x 81, and a client area 500 wide leaves
    // them 419.
    int y = client.top + 1, tabWidth = 0;
    for (auto& tab : m_tabs) {
        RECT r;
        ::GetWindowRect(tab.GetSafeHwnd(), &r);
        ::SetWindowPos(tab.GetSafeHwnd(), nullptr, 1, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        y += r.bottom - r.top;
        tabWidth = r.right - r.left;
    }
    const int x = client.left + tabWidth + 1;
    // A panel narrower than its tabs would give a negative width, so both sizes stop at zero.
    const int w = std::max(0, static_cast<int>(client.right) - x);
    const int h = std::max(0, static_cast<int>(client.bottom - client.top) - 1);
    for (HWND hWnd : {m_files.GetHwnd(), m_listDownloads.GetSafeHwnd(), m_pAxis ? m_pAxis->GetSafeHwnd() : nullptr})
        if (hWnd)
            ::SetWindowPos(hWnd, nullptr, x, client.top + 1, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    // Done after the resize, since the fit depends on the new width. For the downloads the last
    // visible column is 8, as 9 and 10 have no width.
    FitLastListColumn(m_files.GetHwnd(), 6);
    FitLastListColumn(m_listDownloads.GetSafeHwnd(), 8);
}

void CRecordResultsPanel::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    Layout();
}

void CRecordResultsPanel::OnPaint()
{
    CPaintDC dc(this);
    CUiColorStore::GetInstance().PaintRecordSearchBack(dc.GetSafeHdc(), m_hWnd);
}

// Takes ownership of the heap row: it is freed when the method returns. That is possible because
// the list keeps its own copy and the axis is given only numbers.
void CRecordResultsPanel::AddRecord(RecordRow* row)
{
    if (!row)
        return;
    std::unique_ptr<RecordRow> taken(row);
    m_files.Add(*row);
    // Pictures stay off the axis, which agrees with FindAxisRecord passing over them when a double
    // click is resolved.
    if (row->dwFileType != RECORD_FILE_PICTURE && m_pAxis)
        m_pAxis->AddRecord(static_cast<int>(row->info.dwChannel), row->info.dwStart, row->info.dwEnd,
                           row->info.dwRecordType);
}

void CRecordResultsPanel::OnTimer(UINT_PTR id)
{
    if (id == kTimerListPaint)
        m_files.ReleasePaint();
    else if (id == kTimerSpeed)
        m_downloads.OnSpeedTimer();
    else
        CDialog::OnTimer(id);
}

// List and axis are emptied together, because a double click on the axis is answered from the rows
// of the list.
void CRecordResultsPanel::ClearRecords()
{
    m_files.Clear();
    if (m_pAxis)
        m_pAxis->ClearRecords();
}

std::optional<RecordRow> CRecordResultsPanel::GetSelectedRecord() const
{
    // The file list keeps its selection while hidden. Without this test a command given on another
    // tab would act on a row the operator can't see.
    if (m_nView != kViewFiles)
        return std::nullopt;
    return m_files.GetSelected();
}

// Asks the parent page to play a record from startMs, in milliseconds from the start of the file.
// The request block is borrowed from m_pool and points to a local copy of the row, so the message
// has to be sent, not posted: both are gone or given back when this method ends. If the pool has
// no block, nothing is played.
void CRecordResultsPanel::RequestPlay(const RecordRow* row, int channel, int startMs)
{
    if (!row)
        return;
    PlayRequest* block = m_pool.Take();
    if (!block)
        return;
    // The page hands the record on before the send returns.
    RecordRow record = *row;
    block->pRecord = &record;
    block->nChannel = channel;
    block->nStartMs = startMs;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_RECORD_PLAY, reinterpret_cast<WPARAM>(block), 0);
    m_pool.Give(block);
}

// Opens a record that lies on the server: a video is played from its beginning, a picture is
// downloaded and then shown. Other file types, such as logs, are ignored.
void CRecordResultsPanel::OpenRecord(const RecordRow* row)
{
    if (!row)
        return;
    if (row->dwFileType == RECORD_FILE_PICTURE) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_RECORD_STOP_PLAY, 0, 0);
        // This queues the whole selection of the file list, not just the row passed in.
        AddDownloads(true);
    } else if (row->dwFileType == RECORD_FILE_VIDEO) {
        RequestPlay(row, static_cast<int>(row->info.dwChannel), 0);
    }
}

// Builds the context menu for the selected row, or returns null without one; the caller destroys
// the menu. The channels are cleared before the early returns, so a channel command can't pick up
// entries from an earlier menu.
HMENU CRecordResultsPanel::BuildRowMenu()
{
    const std::optional<RecordRow> row = GetSelectedRecord();
    m_menuChannels.clear();
    if (!row)
        return nullptr;
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return nullptr;
    int position = 0;
    auto add = [&](UINT command, int textId) {
        ::InsertMenuW(menu, static_cast<UINT>(position++), MF_BYPOSITION | MF_STRING, command, LangText(textId));
    };
    // A local file needs no download and isn't played through the page, so its menu ends after
    // these two entries.
    if (row->dwLocation == RECORD_LOCATION_LOCAL) {
        add(ID_RECORD_OPEN, 27051);
        add(ID_RECORD_SHOW_IN_FOLDER, 27041);
        return menu;
    }
    add(ID_RECORD_DOWNLOAD, 27052);
    // The names and m_menuChannels are filled by the same call, and their order ties a menu entry
    // to its channel. For anything but a video the names stay empty.
    std::vector<CString> names;
    if (row->dwFileType == RECORD_FILE_VIDEO)
        CollectRecordChannels(row->info, m_menuChannels, names);
    CVideoServices::Get().AddFileActions(menu, position, names);
    return menu;
}

void CRecordResultsPanel::ShowRowMenu()
{
    HMENU menu = BuildRowMenu();
    if (!menu)
        return;
    // The chosen entry isn't returned here but arrives as WM_COMMAND with a zero lParam and ends
    // up in RunCommand. That is why the collected channels live in a member and outlast the menu.
    POINT cursor;
    ::GetCursorPos(&cursor);
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(menu);
}

void CRecordResultsPanel::OnRowDoubleClick()
{
    const std::optional<RecordRow> row = GetSelectedRecord();
    if (!row)
        return;
    if (row->dwLocation == RECORD_LOCATION_LOCAL)
        OpenResultFile(row->szWidePath, static_cast<int>(row->dwFileType));
    else
        OpenRecord(&*row);
}

// Carries out a menu command on whatever is selected when it arrives. A known command returns TRUE
// even if there was nothing to act on, so it isn't passed on to the base dialog.
BOOL CRecordResultsPanel::RunCommand(UINT command)
{
    const std::optional<RecordRow> row = GetSelectedRecord();
    if (command >= ID_RECORD_PLAY_CHANNEL_FIRST && command <= ID_RECORD_PLAY_CHANNEL_LAST) {
        // The k-th entry names the k-th channel collected for the menu, not channel k.
        const size_t k = command - ID_RECORD_PLAY_CHANNEL_FIRST;
        // With channels 2 and 5 collected, the second entry has k = 1 and plays channel 5. The
        // bounds test rejects commands beyond the collected channels.
        if (row && k < m_menuChannels.size())
            RequestPlay(&*row, m_menuChannels[k], 0);
        return TRUE;
    }
    switch (command) {
    case ID_RECORD_PLAY:
        OpenRecord(row ? &*row : nullptr);
        return TRUE;
    case ID_RECORD_SHOW_IN_FOLDER:
        ShowSelectedInExplorer();
        return TRUE;
    case ID_RECORD_OPEN:
        OpenSelected();
        return TRUE;
    case ID_RECORD_DOWNLOAD:
        // One command with two meanings: on the downloads tab it resumes the selected items,
        // elsewhere it queues the rows selected in the file list.
        if (m_nView == kViewDownloads)
            m_downloads.Continue(SelectedDownloads());
        else
            AddDownloads(false);
        return TRUE;
    case ID_RECORD_DOWNLOAD_STOP:
        m_downloads.Stop(SelectedDownloads());
        return TRUE;
    case ID_RECORD_DOWNLOAD_CONTINUE:
        m_downloads.Continue(SelectedDownloads());
        return TRUE;
    case ID_RECORD_DELETE:
        DeleteSelected();
        return TRUE;
    case ID_RECORD_DOWNLOAD_FOLDER:
        ChooseDownloadFolder();
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CRecordResultsPanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && lParam) {
        for (int i = 0; i < 3; ++i)
            if (static_cast<int>(id) == kTabIds[i]) {
                ShowTab(i == 0 ? kViewAxis : i == 1 ? kViewFiles : kViewDownloads);
                return TRUE;
            }
    }
    // Menu commands have a zero lParam, while controls send their window handle. Testing it keeps
    // a control's notification from being taken for a menu command with the same number.
    if (!lParam && RunCommand(id))
        return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CRecordResultsPanel::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The file list gets its notices first and on any tab, since it must answer for texts and
    // column clicks itself. The mouse notices it declines are handled below, and only for the list
    // whose tab is showing.
    if (header && header->idFrom == IDC_RECRES_FILES && m_files.OnNotify(header, pResult))
        return TRUE;
    if (header && header->idFrom == IDC_RECRES_FILES && m_nView == kViewFiles) {
        if (header->code == NM_DBLCLK) {
            OnRowDoubleClick();
            return TRUE;
        }
        if (header->code == NM_RCLICK) {
            ShowRowMenu();
            return TRUE;
        }
    }
    if (header && header->idFrom == IDC_RECRES_DOWNLOADS && m_nView == kViewDownloads) {
        if (header->code == NM_CLICK) {
            m_downloads.OnRowClick(reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem);
            return TRUE;
        }
        if (header->code == NM_DBLCLK) {
            OpenSelected();
            return TRUE;
        }
        if (header->code == NM_RCLICK) {
            ShowDownloadMenu();
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CRecordResultsPanel::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_RECORD_FOUND:
        // The message hands over the heap row, so the sender must not touch it afterwards.
        AddRecord(reinterpret_cast<RecordRow*>(wParam));
        *pResult = 1;
        return TRUE;
    case WM_RECORD_DOWNLOAD_STATUS:
        m_downloads.OnStatus(static_cast<int>(wParam), static_cast<int>(lParam));
        *pResult = 0;
        return TRUE;
    case WM_RECORD_VEHICLE:
        if (m_pAxis)
            m_pAxis->SetDevice(static_cast<int>(wParam));
        *pResult = 0;
        return TRUE;
    case WM_RECORD_SEARCH_STARTED:
        // Rows of the previous search go before new ones arrive. A picture search also switches to
        // the file tab, because its results never appear on the axis.
        ClearRecords();
        if (wParam == RECORD_FILE_PICTURE)
            ShowTab(kViewFiles);
        *pResult = 0;
        return TRUE;
    case WM_RECORD_AXIS_DBLCLK: {
        // lParam serves as both the axis row and the channel to play. The offset is the clicked
        // second less the file's start: second 3700 in a file starting at 3600 gives 100 * 1000 =
        // 100000 ms. The subtraction is done in 64 bits so that it stays signed.
        const std::optional<RecordRow> row = m_files.FindAxisRecord(static_cast<int>(wParam), static_cast<int>(lParam));
        // Only the server's recordings play remotely, from the position in the file; a local one
        // opens as the list opens it; a device log plays nowhere.
        if (row && row->dwLocation == RECORD_LOCATION_LOCAL)
            OpenResultFile(row->szWidePath, static_cast<int>(row->dwFileType));
        else if (row && row->dwFileType == RECORD_FILE_VIDEO)
            RequestPlay(&*row, static_cast<int>(lParam),
                        static_cast<int>((static_cast<int64_t>(wParam) - row->info.dwStart) * 1000));
        *pResult = 0;
        return TRUE;
    }
    default:
        return CDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
}

// Downloads.

namespace {
// Writes seconds of the day as clock times: 3725 becomes 01:02:05. The end is added only if the
// span is longer than zero seconds.
CString DownloadTimeText(const RecordFileInfo& info)
{
    CString text;
    text.Format(L"%02u:%02u:%02u", info.dwStart / 3600, info.dwStart % 3600 / 60, info.dwStart % 60);
    if (RecordSpanSeconds(info.dwStart, info.dwEnd) > 0) {
        CString end;
        end.Format(L"%02u:%02u:%02u", info.dwEnd / 3600, info.dwEnd % 3600 / 60, info.dwEnd % 60);
        text += L" - " + end;
    }
    return text;
}

}

// Queues the selected rows of the file list. Rows already in the queue are left out and named
// together in a single notice; the rest are added, and the tab changes only if there was something
// to add.
void CRecordResultsPanel::AddDownloads(bool showAfter)
{
    std::vector<RecordRow> listed, fresh;
    for (RecordRow& row : m_files.GetAllSelected())
        (m_downloads.IsListed(row) ? listed : fresh).push_back(row);
    if (!listed.empty()) {
        std::vector<CString> names;
        for (const RecordRow& row : listed)
            names.push_back(CDownloadQueue::FileNameText(row.info));
        // One notice covers all the repeated rows, under the vehicle name of the first.
        ShowNotice(LangText(27069), CDownloadQueue::BuildListedNotice(GetVehicleName(listed.front().info), names));
    }
    if (fresh.empty())
        return;
    const CString folder = CVideoServices::Get().GetDownloadPath();
    for (const RecordRow& row : fresh) {
        const CString path = CDownloadQueue::MakeLocalPath(folder, row.info);
        // The queue is told at once whether the file is already on disk, judged by its path and
        // the record's size.
        m_downloads.Add(row, path, showAfter, CDownloadQueue::IsAlreadyDownloaded(path, row.info.dwSize));
    }
    ShowTab(kViewDownloads);
}

// Creates the transfer object for the queue and returns null when memory runs out. Its status
// messages come to this window, where OnAppMessage passes them to m_downloads.OnStatus, which
// closes the circle.
CDownloadTask* CRecordResultsPanel::MakeDownload(int fileType)
{
    auto* download = new (std::nothrow) CFileDownload(fileType);
    if (download)
        download->SetOwner(m_hWnd, WM_RECORD_DOWNLOAD_STATUS);
    return download;
}

// Rewrites the whole line from the queue's item, so one method serves both new and changed items.
// An index without an item is ignored.
void CRecordResultsPanel::FillDownloadRow(int index)
{
    const DownloadItem* item = m_downloads.GetItem(index);
    if (!item || !m_listDownloads.GetSafeHwnd())
        return;
    const RecordFileInfo& info = item->row.info;
    const CString texts[9] = {LangText(item->nStateTextId),
                              DownloadTimeText(info),
                              GetVehicleName(info),
                              MakeRecordChannelText(info),
                              item->strProgress,
                              item->strSpeed,
                              FormatRecordSizeText(info.dwSize),
                              LangText(GetRecordLocationTextId(info.dwLocation)),
                              item->strLocalPath};
    for (int c = 0; c < 9; ++c)
        m_listDownloads.SetItemText(index, c, texts[c]);
    // Records of type 1 get the list's warning state, all others the normal one.
    m_listDownloads.SetItemState(index, info.dwRecordType == 1 ? CStatusListCtrl::StateWarning
                                                               : CStatusListCtrl::StateNormal);
}

// The item must already be in the queue under this index, because FillDownloadRow reads it back
// from there. The line is then scrolled into view.
void CRecordResultsPanel::OnItemAdded(int index)
{
    if (!m_listDownloads.GetSafeHwnd())
        return;
    m_listDownloads.InsertItem(index, L"");
    FillDownloadRow(index);
    m_listDownloads.EnsureVisible(index, FALSE);
}

void CRecordResultsPanel::OnItemChanged(int index) { FillDownloadRow(index); }

void CRecordResultsPanel::OnItemRemoved(int index)
{
    // The list moves the later lines up by one, which keeps their indices equal to those of the
    // queue.
    if (m_listDownloads.GetSafeHwnd())
        m_listDownloads.DeleteItem(index);
}

void CRecordResultsPanel::SetSpeedTimer(bool on)
{
    if (!m_hWnd)
        return;
    // Ticks once a second. Setting the timer again under the same id replaces it, so repeated
    // calls don't add timers.
    if (on)
        ::SetTimer(m_hWnd, kTimerSpeed, 1000, nullptr);
    else
        ::KillTimer(m_hWnd, kTimerSpeed);
}

void CRecordResultsPanel::ShowNotice(const CString& title, const CString& text)
{
    // The service takes the text before the title, the reverse of this method's parameters.
    CVideoServices::Get().ShowPopupNotice(text, title);
}

void CRecordResultsPanel::AddSystemEvent(int kind, const CString& text) { AddSystemEventToPanel(kind, text, false); }

// Passes a picture to the parent page by a posted message, so this returns before the picture is
// shown. The data is therefore a heap copy that the receiver takes over; only when posting fails
// is it deleted here.
void CRecordResultsPanel::ShowPicture(const CString& path, const RecordFileInfo& record)
{
    CWnd* parent = GetParent();
    if (!parent)
        return;
    auto* show = new (std::nothrow) RecordPictureShow;
    if (!show)
        return;
    show->path = path.GetString();
    show->info = record;
    if (!::PostMessageW(parent->GetSafeHwnd(), WM_RECORD_SHOW_PICTURE, reinterpret_cast<WPARAM>(show), 0))
        delete show;
}

CString CRecordResultsPanel::GetVehicleName(const RecordFileInfo& info) { return CRecordFileList::VehicleName(info); }

int CRecordResultsPanel::AskMessage(int textId, int type) { return ShowMessageById(textId, type); }

bool CRecordResultsPanel::ShellOpen(LPCWSTR file, LPCWSTR parameters)
{
    // ShellExecuteW signals success by a value above 32; smaller values are error codes.
    return reinterpret_cast<INT_PTR>(::ShellExecuteW(m_hWnd, L"open", file, parameters, nullptr, SW_SHOWNORMAL)) > 32;
}

bool CRecordResultsPanel::RunPlayer(const CString& player, const CString& commandLine)
{
    // The process gets a writable copy of the command line, as CreateProcessW may modify the
    // buffer it is given. The + 1 includes the terminating zero.
    std::vector<wchar_t> line(commandLine.GetString(), commandLine.GetString() + commandLine.GetLength() + 1);
    return StartProcess(player, line.data());
}

CString CRecordResultsPanel::LocatePlayer() { return FindRecordPlayer(GetProgramFolder()); }

std::vector<int> CRecordResultsPanel::SelectedDownloads() const
{
    std::vector<int> rows;
    if (!m_listDownloads.GetSafeHwnd())
        return rows;
    // Starting from -1 finds the first selected line, and each further search begins after the
    // last hit. The indices therefore come out ascending, and front() is the topmost line.
    for (int item = -1; (item = ListView_GetNextItem(m_listDownloads.GetSafeHwnd(), item, LVNI_SELECTED)) >= 0;)
        rows.push_back(item);
    return rows;
}

// Opens a file on this computer by its type: videos in the external player, pictures through the
// shell. If no player is found, the operator is asked and, on OK, taken to the download page.
// Other types do nothing.
void CRecordResultsPanel::OpenResultFile(const CString& path, int fileType)
{
    if (fileType == RECORD_FILE_VIDEO && !path.IsEmpty()) {
        const CString player = LocatePlayer();
        if (!player.IsEmpty()) {
            RunPlayer(player, MakePlayerCommandLine(player, path));
        } else if (AskMessage(27079, 1) == IDOK) {
            ShellOpen(CVideoServices::Get().GetServerWebRoot() + L"download.html", nullptr);
        }
    } else if (fileType == RECORD_FILE_PICTURE && IsOpenablePicture(path)) {
        // A file the server named is opened only as the picture it claims to be.
        ShellOpen(path, nullptr);
    }
}

// Opens the topmost selected download or the selected record. With nothing selected, Explorer
// shows the download folder instead; a download that hasn't finished is left alone.
void CRecordResultsPanel::OpenSelected()
{
    if (m_nView == kViewDownloads) {
        const std::vector<int> rows = SelectedDownloads();
        const DownloadItem* item = rows.empty() ? nullptr : m_downloads.GetItem(rows.front());
        if (!item) {
            ShellOpen(L"Explorer.exe", CVideoServices::Get().GetDownloadPath());
            return;
        }
        if (item->nState == DOWNLOAD_FINISHED)
            OpenResultFile(item->strLocalPath, static_cast<int>(item->row.dwFileType));
        return;
    }
    const std::optional<RecordRow> row = GetSelectedRecord();
    if (!row) {
        ShellOpen(L"Explorer.exe", CVideoServices::Get().GetDownloadPath());
        return;
    }
    OpenResultFile(CRecordFileList::PathText(*row), static_cast<int>(row->dwFileType));
}

// Only files on this computer can be shown: finished downloads and local records. For anything
// else the path stays empty and nothing happens.
void CRecordResultsPanel::ShowSelectedInExplorer()
{
    CString path;
    if (m_nView == kViewDownloads) {
        const std::vector<int> rows = SelectedDownloads();
        const DownloadItem* item = rows.empty() ? nullptr : m_downloads.GetItem(rows.front());
        if (item && item->nState == DOWNLOAD_FINISHED)
            path = item->strLocalPath;
    } else if (const std::optional<RecordRow> row = GetSelectedRecord()) {
        if (row->dwLocation == RECORD_LOCATION_LOCAL)
            path = row->szWidePath;
    }
    // The quotes keep a path with blanks or commas together after the /select switch.
    if (!path.IsEmpty())
        ShellOpen(L"Explorer.exe", CString(L" /select,\"") + path + L"\"");
}

void CRecordResultsPanel::DeleteSelected()
{
    const std::vector<int> rows = SelectedDownloads();
    if (rows.empty())
        return;
    // Cancel keeps everything. Yes and No both delete the items and differ only in the flag passed
    // to the queue.
    const int answer = AskMessage(27046, 3);
    if (answer == IDCANCEL)
        return;
    m_downloads.Delete(rows, answer == IDYES);
}

void CRecordResultsPanel::ShowDownloadMenu()
{
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return;
    // The entry with command 0 becomes the separator; the others return through OnCommand to
    // RunCommand.
    const struct {
        UINT command;
        int textId;
    } entries[] = {{ID_RECORD_DOWNLOAD_STOP, 27026}, {ID_RECORD_DOWNLOAD_CONTINUE, 27042}, {ID_RECORD_DELETE, 27043},
                   {ID_RECORD_OPEN, 27044}, {ID_RECORD_SHOW_IN_FOLDER, 27041}, {0, 0}, {ID_RECORD_DOWNLOAD_FOLDER, 27045}};
    for (const auto& e : entries)
        ::AppendMenuW(menu, e.command ? MF_STRING : MF_SEPARATOR, e.command,
                      e.command ? LangText(e.textId).GetString() : nullptr);
    POINT cursor;
    ::GetCursorPos(&cursor);
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(menu);
}

namespace {
// Serves the folder dialog. The data value is the pointer ChooseFolder put into lParam, so that
// string must stay unchanged while the dialog is open. It is preselected only if it names an
// existing folder.
int CALLBACK BrowseCallback(HWND hWnd, UINT message, LPARAM lParam, LPARAM data)
{
    if (message == BFFM_INITIALIZED) {
        const auto* start = reinterpret_cast<const wchar_t*>(data);
        const DWORD attributes = start && start[0] ? ::GetFileAttributesW(start) : INVALID_FILE_ATTRIBUTES;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            ::SendMessageW(hWnd, BFFM_SETSELECTIONW, TRUE, data);
    } else if (message == BFFM_SELCHANGED) {
        // Items without a file system path fail the conversion and leave the status text as it
        // was.
        wchar_t path[MAX_PATH] = {0};
        if (::SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lParam), path))
            ::SendMessageW(hWnd, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}
}

// The folder is both the starting point and the result; it is changed only when this returns true.
bool CRecordResultsPanel::ChooseFolder(CString& folder)
{
    const CString title = LangText(10013);
    BROWSEINFOW info = {};
    info.hwndOwner = m_hWnd;
    info.lpszTitle = title.GetString();
    // The callback's status text is shown only because of BIF_STATUSTEXT.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_STATUSTEXT;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(folder.GetString());
    LPITEMIDLIST list = ::SHBrowseForFolderW(&info);
    if (!list)
        return false;
    wchar_t path[MAX_PATH] = {0};
    // The item list belongs to the caller, so it is freed before the result is tested and no exit
    // leaks it.
    const bool got = ::SHGetPathFromIDListW(list, path) != FALSE;
    ::CoTaskMemFree(list);
    if (!got)
        return false;
    folder = path;
    return true;
}

void CRecordResultsPanel::ChooseDownloadFolder()
{
    CString folder = CVideoServices::Get().GetDownloadPath();
    if (!ChooseFolder(folder))
        return;
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'\\')
        folder += L"\\";
    if (!folder.IsEmpty())
        CVideoServices::Get().SetDownloadPath(folder);
}
