/*
 * Shows the stored tracks in a modal list and either returns the chosen name or deletes a file.
 * OnInitDialog attaches the controls and lets CGpsDataFiles fill the rows. OK and a double click
 * both end in ChooseRow, which copies the text of column 0 to m_strFileName before it closes the
 * dialog. Delete reads the same column and leaves the dialog open.
 */
#include "map/dlgtracklist.h"
#include <commctrl.h>
#include "map/gpsdatafiles.h"
#include "core/langtext.h"
#include "map/mappanelsres.h"

namespace {
const int kTitleTextId = 39550;
const int kOkTextId = 10001;
const int kCancelTextId = 10003;
const int kDeleteTextId = 26007;
const int kFileColumnTextId = 39772;
const int kTimeColumnTextId = 39551;
}  // namespace

// The files object is held by reference, so one passed in must outlive the dialog.
CDlgTrackList::CDlgTrackList(CWnd* pParent, CGpsDataFiles* pFiles)
    : CSkinDialog(IDD, pParent), m_files(pFiles ? *pFiles : CGpsDataFiles::GetInstance())
{
}

CDlgTrackList::~CDlgTrackList()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDlgTrackList::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(kTitleTextId));
    const struct {
        CSkinButton& button;
        int id;
        int textId;
    } buttons[] = {{m_btnOK, IDOK, kOkTextId},
                   {m_btnCancel, IDCANCEL, kCancelTextId},
                   {m_btnDelete, IDC_TRACKLIST_DELETE, kDeleteTextId}};
    for (const auto& b : buttons) {
        // A button that cannot be attached is skipped and the others are still set up.
        if (!b.button.SubclassDlgItem(b.id, this))
            continue;
        b.button.SetImages(nullptr, nullptr);
        b.button.SetCaption(LangText(b.textId));
    }
    if (m_list.SubclassDlgItem(IDC_TRACKLIST_LIST, this)) {
        m_list.RemeasureItems();
        m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT |
                                LVS_EX_SUBITEMIMAGES | LVS_EX_GRIDLINES);
        m_list.AddColumn(0, LangText(kFileColumnTextId), LVCFMT_LEFT, 350);
        m_list.AddColumn(1, LangText(kTimeColumnTextId), LVCFMT_LEFT, 200);
        // The columns come first, and the name must land in column 0, because ChooseRow and
        // DeleteSelected read it back from there.
        m_files.ListFiles(m_list);
    }
    CenterWindow();
    return TRUE;
}

int CDlgTrackList::GetSelectedRow() const { return m_list.GetSafeHwnd() ? m_list.GetNextItem(-1, LVNI_SELECTED) : -1; }

void CDlgTrackList::ChooseRow(int row)
{
    // OK with no selection and a double click below the last row both give -1: the dialog stays
    // open and no name is set.
    if (row < 0)
        return;
    m_strFileName = m_list.GetItemText(row, 0);
    EndDialog(IDOK);
}

void CDlgTrackList::OnOK() { ChooseRow(GetSelectedRow()); }

void CDlgTrackList::DeleteSelected()
{
    const int row = GetSelectedRow();
    if (row < 0)
        return;
    const CString name = m_list.GetItemText(row, 0);
    // A row stays while its file is still there, so the list never shows a delete that failed.
    if (!m_files.Delete(name.GetString()) &&
        GetFileAttributesW((m_files.GetFolder() + name).GetString()) != INVALID_FILE_ATTRIBUTES)
        return;
    // Also reached when Delete fails but the file's attributes cannot be read either, for example
    // because the file was already gone.
    m_list.DeleteItem(row);
}

BOOL CDlgTrackList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_TRACKLIST_DELETE && HIWORD(wParam) == BN_CLICKED) {
        DeleteSelected();
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

BOOL CDlgTrackList::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_TRACKLIST_LIST && header->code == NM_DBLCLK) {
        // The cast holds only because the control and the code were checked first; other
        // notifications carry other structures.
        ChooseRow(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
        *pResult = 0;
        return TRUE;
    }
    return CSkinDialog::OnNotify(wParam, lParam, pResult);
}
