/*
 * Adapts the shared search page to recordings by giving the base class its commands, kind and
 * entry size. The base calls back through the overrides to set up the columns and turn raw entries
 * into rows. The query button starts a search by asking the host to refresh this page.
 */
#include "pagequeryrecorddlg.h"
#include <string.h>
#include "configpagetable.h"
#include "pagehost.h"
#include "tunedeckres.h"

namespace {
const uint8_t kKindRecordings = 0x7F;
}  // namespace

CPageQueryRecordDlg::CPageQueryRecordDlg()
    : CPageSearchDlg(IDD_PAGE_QUERY_RECORD, kPageRecordSearch, kCmdSearchRecords, kMsgRecordResults, kKindRecordings,
                     sizeof(RecordSearchEntry)),
      m_bListFilled(false)
{
}

void CPageQueryRecordDlg::SetUpLists()
{
    // Headings and adjustments pair by index, and AddResult must supply its cells in the same
    // order.
    const int headingKeys[] = {IDS_SEARCH_FILE, IDS_SEARCH_START, IDS_SEARCH_END, IDS_SEARCH_SIZE};
    const int adjust[] = {30, 0, 0, -35};
    AddColumns(headingKeys, adjust, 4);
    const std::string types[] = {GetLangText(IDS_SEARCH_TYPE_ALL), GetLangText(IDS_SEARCH_TYPE_NORMAL),
                                 GetLangText(IDS_SEARCH_TYPE_ALARM)};
    FillList(IDC_SEARCH_TYPE, types, 3);
    ::SendDlgItemMessageW(m_hWnd, IDC_SEARCH_TYPE, CB_SETCURSEL, 0, 0);
}

void CPageQueryRecordDlg::OnShowWindow(BOOL show, UINT status)
{
    // The channel list is filled once, at the first show and before the base handler runs.
    if (show && !m_bListFilled) {
        FillChannelList();
        m_bListFilled = true;
    }
    CPageSearchDlg::OnShowWindow(show, status);
}

void CPageQueryRecordDlg::AddResult(const uint8_t* entry)
{
    RecordSearchEntry found;
    // Copying into a local entry avoids reading the raw bytes through a pointer that may not be
    // aligned for the structure.
    memcpy(&found, entry, sizeof(found));
    const std::string cells[4] = {CDeviceSearch::ShownName(found.szPath, sizeof(found.szPath)),
                                  CDeviceSearch::ShownTime(found.start), CDeviceSearch::ShownTime(found.end),
                                  std::to_string(found.nSize)};
    AppendRow(cells, 4);
}

BOOL CPageQueryRecordDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_SEARCH_QUERY && HIWORD(wParam) == BN_CLICKED) {
        if (m_pHost)
            m_pHost->RefreshPage(GetIndex(), 1);
        return TRUE;
    }
    return CPageSearchDlg::OnCommand(wParam, lParam);
}
