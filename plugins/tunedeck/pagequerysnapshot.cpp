/*
 * Adapts the shared search page to pictures, supplying the base class with the commands, kind,
 * entry size and columns, and turning each raw entry into a three-cell row.
 */
#include "pagequerysnapshot.h"
#include <string.h>
#include "configpagetable.h"
#include "pagehost.h"
#include "tunedeckres.h"

namespace {
const uint8_t kKindPictures = 0x1F;
}  // namespace

CPageQuerySnapshot::CPageQuerySnapshot()
    : CPageSearchDlg(IDD_PAGE_QUERY_SNAPSHOT, kPageSnapshotSearch, kCmdSearchSnapshots, kMsgSnapshotResults,
                     kKindPictures, sizeof(SnapshotSearchEntry))
{
}

// The three columns set the cell order for AddResult. The type list has a single entry, selected
// at once so that a choice exists without the operator's help.
void CPageQuerySnapshot::SetUpLists()
{
    const int headingKeys[] = {IDS_SEARCH_FILE, IDS_SEARCH_TIME, IDS_SEARCH_SIZE};
    const int adjust[] = {20, 0, -20};
    AddColumns(headingKeys, adjust, 3);
    const std::string types[] = {GetLangText(IDS_SEARCH_TYPE_PICTURE)};
    FillList(IDC_SEARCH_TYPE, types, 1);
    ::SendDlgItemMessageW(m_hWnd, IDC_SEARCH_TYPE, CB_SETCURSEL, 0, 0);
}

void CPageQuerySnapshot::OnShowWindow(BOOL show, UINT status)
{
    // Every visit starts again from the first channel.
    if (show)
        FillChannelList();
    CPageSearchDlg::OnShowWindow(show, status);
}

void CPageQuerySnapshot::AddResult(const uint8_t* entry)
{
    SnapshotSearchEntry found;
    // The entry is copied because a byte pointer promises no alignment for the structure's
    // members.
    memcpy(&found, entry, sizeof(found));
    const std::string cells[3] = {CDeviceSearch::ShownName(found.szPath, sizeof(found.szPath)),
                                  CDeviceSearch::ShownTime(found.time), std::to_string(found.nSize)};
    AppendRow(cells, 3);
}
