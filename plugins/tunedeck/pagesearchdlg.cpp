/*
 * Runs the part of a device search that the search pages share. A search starts in BeginRefresh,
 * which stops the list from drawing and turns the controls into criteria inside m_search. Replies
 * then come in as window messages, and each entry of a reply is handed to the derived page, which
 * makes a row of it. NextBatch is asked between reads whether to go on, and ShowParams ends the
 * search by letting the list draw again. BeginRefresh and ShowParams therefore belong together:
 * without the second, the list stays frozen.
 */
#include "pagesearchdlg.h"
#include <commctrl.h>
#include "configpagetable.h"
#include "pagehost.h"
#include "tunedeckres.h"

CPageSearchDlg::CPageSearchDlg(UINT idd, int index, uint32_t command, UINT resultMessage, uint8_t kind,
                               size_t entrySize)
    : CConfigPage(idd, index), m_search(kind, entrySize), m_nCommand(command), m_nResultMessage(resultMessage)
{
}

// Hands out the criteria held inside m_search, not a copy, so what BuildCriteria last wrote is
// what the caller reads. Other commands get null.
void* CPageSearchDlg::GetBlock(uint32_t command) { return command == m_nCommand ? &m_search.GetCriteria() : nullptr; }

BOOL CPageSearchDlg::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    Translate();
    ::SendDlgItemMessageW(m_hWnd, IDC_SEARCH_DAY, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"yyy-MM-dd"));
    ::SendDlgItemMessageW(m_hWnd, IDC_SEARCH_START, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"HH:mm:ss"));
    ::SendDlgItemMessageW(m_hWnd, IDC_SEARCH_END, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"HH:mm:ss"));
    SYSTEMTIME time = {};
    ::GetLocalTime(&time);
    ::SendDlgItemMessageW(m_hWnd, IDC_SEARCH_DAY, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    // The same SYSTEMTIME is reused, so today's date stays in it while the clock part changes: the
    // range starts as 00:00:00 to 23:59:59, the whole of today.
    time.wHour = time.wMinute = time.wSecond = time.wMilliseconds = 0;
    ::SendDlgItemMessageW(m_hWnd, IDC_SEARCH_START, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    time.wHour = 23;
    time.wMinute = time.wSecond = 59;
    ::SendDlgItemMessageW(m_hWnd, IDC_SEARCH_END, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    HWND list = ::GetDlgItem(m_hWnd, IDC_SEARCH_RESULTS);
    // Deletes column 0 until the call fails, which it does once no column is left. SetUpLists may
    // then add its columns from index 0.
    while (ListView_DeleteColumn(list, 0)) {
    }
    SetUpLists();
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES);
    // Ties this window to the page's command at the host. OnDestroy withdraws it with null, so
    // that the host does not keep a handle to a destroyed window.
    if (m_pHost)
        m_pHost->SetSearchWindow(m_nCommand, m_hWnd);
    return TRUE;
}

void CPageSearchDlg::OnDestroy()
{
    if (m_pHost)
        m_pHost->SetSearchWindow(m_nCommand, nullptr);
    CConfigPage::OnDestroy();
}

void CPageSearchDlg::OnShowWindow(BOOL show, UINT status)
{
    // A search page asks the device only when told to, not when it is first shown.
    CDialog::OnShowWindow(show, status);
}

void CPageSearchDlg::FillChannelList()
{
    ::SendDlgItemMessageW(m_hWnd, IDC_SEARCH_CHANNEL, CB_RESETCONTENT, 0, 0);
    // Without a host the count is 0 and the box stays empty. CB_GETCURSEL then gives CB_ERR (-1),
    // which BuildCriteria passes on as the channel.
    const int count = m_pHost ? m_pHost->GetSysInfo().byVideoIn : 0;
    const std::string word = GetLangText(IDS_CHANNEL);
    for (int n = 1; n <= count; ++n) {
        // Labels count from 1 but the box's index counts from 0: with 4 channels, "1" to "4"
        // follow the word and the first has index 0.
        const std::string item = word + " " + std::to_string(n);
        ::SendDlgItemMessageA(m_hWnd, IDC_SEARCH_CHANNEL, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    ::SendDlgItemMessageW(m_hWnd, IDC_SEARCH_CHANNEL, CB_SETCURSEL, 0, 0);
}

// Both arrays must hold count entries. The columns go in at 0 to count - 1, so the list should
// have none left when this runs.
void CPageSearchDlg::AddColumns(const int* headingKeys, const int* adjust, int count)
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_SEARCH_RESULTS);
    RECT client = {};
    ::GetClientRect(list, &client);
    const int width = client.right - client.left;
    for (int i = 0; i < count; ++i) {
        std::string heading = GetLangText(headingKeys[i]);
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        // An equal share less one pixel, then the column's own correction: a client width of 400
        // with 4 columns and an adjustment of 20 gives 400 / 4 - 1 + 20 = 119.
        column.cx = width / count - 1 + adjust[i];
        column.pszText = const_cast<char*>(heading.c_str());
        ::SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
}

// Needs at least one cell, since cells[0] is read whatever count says. The row is added at the
// end.
void CPageSearchDlg::AppendRow(const std::string* cells, int count)
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_SEARCH_RESULTS);
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<char*>(cells[0].c_str());
    const int at = static_cast<int>(::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    // The index the list returned is used for the other cells. If the insertion failed it is -1
    // and the loop does not run.
    for (int i = 1; i < count && at >= 0; ++i) {
        LVITEMA cell = {};
        cell.iSubItem = i;
        cell.pszText = const_cast<char*>(cells[i].c_str());
        ::SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&cell));
    }
}

void CPageSearchDlg::BuildCriteria(bool newSearch)
{
    SYSTEMTIME start = {}, end = {};
    ::SendDlgItemMessageW(m_hWnd, IDC_SEARCH_START, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&start));
    ::SendDlgItemMessageW(m_hWnd, IDC_SEARCH_END, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&end));
    // This is the index from 0 in the box, not the channel number in its label.
    const int channel = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_SEARCH_CHANNEL, CB_GETCURSEL, 0, 0));
    // Only a new search drops the rows. A following batch must leave them, as its entries are
    // added below them.
    if (newSearch)
        ListView_DeleteAllItems(::GetDlgItem(m_hWnd, IDC_SEARCH_RESULTS));
    // The day is passed as the text the control shows, so the format set in OnInitDialog is part
    // of what m_search receives. The times go as SYSTEMTIME values.
    m_search.BuildCriteria(newSearch, channel, GetItemTextA(IDC_SEARCH_DAY).c_str(), start, end);
}

void CPageSearchDlg::BeginRefresh(int newSearch)
{
    // The list is drawn once the search is over: redrawn row by row (or batch by batch) a long search
    // spends most of its time painting.
    ::SendDlgItemMessageW(m_hWnd, IDC_SEARCH_RESULTS, WM_SETREDRAW, FALSE, 0);
    BuildCriteria(newSearch != 0);
}

void CPageSearchDlg::ShowParams()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_SEARCH_RESULTS);
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
    // A device that kept sending under a larger total was asked no further: the operator learns that
    // the list is not all the device holds.
    if (m_search.WasCapped()) {
        // The number is put in by plain replacement, not by a printf call, so a translation
        // without "%u" is shown unchanged. With 500 entries received, "%u" becomes "500".
        std::wstring text = TableTextW(IDS_SEARCH_CAPPED);
        const size_t at = text.find(L"%u");
        if (at != std::wstring::npos)
            text.replace(at, 2, std::to_wstring(m_search.GetReceived()));
        ::MessageBoxW(m_hWnd, text.c_str(), TableTextW(IDS_PROMPT_CAPTION).c_str(), MB_OK);
    }
}

bool CPageSearchDlg::NextBatch()
{
    if (!m_search.WantsMore())
        return false;
    // The wish for more is cleared before the next criteria are built, so that only a later reply
    // can raise it again. True tells the caller that the criteria are ready for another read.
    m_search.ClearMore();
    BuildCriteria(false);
    return true;
}

void CPageSearchDlg::OnSearchResult(const uint8_t* payload)
{
    // The size comes from the host and not with the message, so this must run while the reply is
    // still the host's last one. Without a host it is 0.
    const int bytes = m_pHost ? m_pHost->GetReplyPayloadSize() : 0;
    CDeviceSearch::Batch batch = m_search.TakeReply(payload, bytes);
    // Entries lie back to back: with an entry size of 32, entry 2 starts 64 bytes after pFirst.
    // Each must be used up within AddResult, because the payload does not outlive the call.
    for (int i = 0; i < batch.nCount; ++i)
        AddResult(batch.pFirst + static_cast<size_t>(i) * m_search.GetEntrySize());
}

BOOL CPageSearchDlg::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The message's lParam is the payload's address, so it has to be sent and not posted: the
    // bytes must still be there when it is handled.
    if (message == m_nResultMessage) {
        OnSearchResult(reinterpret_cast<const uint8_t*>(lParam));
        *pResult = 0;
        return TRUE;
    }
    return CConfigPage::OnAppMessage(message, wParam, lParam, pResult);
}
