/*
 * Shows vehicles as rows of a list, each carried in one fixed-size block of bytes. MakeRow packs
 * seven texts into such a block and AddRow unpacks them into a new row; both rely on the same
 * offset and width tables. AddRow and SetTitle work on the list control that OnInitDialog
 * attaches, so the window must exist first.
 */
#include "alarms/dlgrunvehicles.h"
#include <commctrl.h>
#include <algorithm>
#include <cstring>
#include <string>
#include "alarms/eventpanelres.h"
#include "core/langtext.h"

constexpr size_t CDlgRunVehicles::kFieldOffsets[7];
constexpr size_t CDlgRunVehicles::kFieldWidths[7];

CDlgRunVehicles::CDlgRunVehicles(CWnd* pParent) : CDialog(IDD, pParent) {}

void CDlgRunVehicles::MakeRow(const CString (&columns)[7], char (&block)[kRowBytes])
{
    // Clearing first leaves a zero after each text, since at most width - 1 bytes are copied: a
    // 40-byte text in a 32-byte field keeps 31.
    memset(block, 0, sizeof(block));
    for (int i = 0; i < 7; ++i) {
        CStringA narrow(columns[i].GetString());
        const size_t width = kFieldWidths[i];
        const size_t length = std::min<size_t>(strlen(narrow.GetString()), width - 1);
        memcpy(block + kFieldOffsets[i], narrow.GetString(), length);
    }
}

BOOL CDlgRunVehicles::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_RUNVEHICLES_LIST, this);
    m_list.RemeasureItems();
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const int columnTextIds[] = {20006, 20010, 27109, 20007, 26018, 20013, 20000};
    const int widths[] = {50, 130, 160, 80, 160, 360, 80};
    for (int i = 0; i < 7; ++i)
        m_list.AddColumn(i, LangText(columnTextIds[i]), i == 2 ? LVCFMT_CENTER : LVCFMT_LEFT, widths[i]);
    m_list.AddColumn(7, L"Relation", LVCFMT_LEFT, 0);
    m_list.AddColumn(8, L"Status", LVCFMT_LEFT, 0);
    // Id in column 8, state in column 7; both have zero width, so the user doesn't see them.
    m_list.SetIdAndStateColumns(8, 7);
    return TRUE;
}

void CDlgRunVehicles::AddRow(const char* block)
{
    const int row = m_list.InsertItem(m_list.GetItemCount(), L"");
    if (row < 0)
        return;
    for (int i = 0; i < 7; ++i) {
        const char* field = block + kFieldOffsets[i];
        const size_t width = kFieldWidths[i];
        // strnlen stops at the field's end, so a text that fills its field without a zero can't
        // run into the next one.
        m_list.SetItemText(row, i, CString(std::string(field, strnlen(field, width)).c_str()));
    }
}

void CDlgRunVehicles::SetTitle(const CString& stateText)
{
    CString title;
    // The count is read now, so call this after the rows are added.
    title.Format(L"%s:%d", stateText.GetString(), m_list.GetItemCount());
    SetWindowText(title);
    SetDlgItemText(IDC_RUNVEHICLES_TITLE, title);
}

void CDlgRunVehicles::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // WM_SIZE can arrive before OnInitDialog has attached the list.
    if (!m_list.GetSafeHwnd())
        return;
    RECT rc;
    m_list.GetWindowRect(&rc);
    ScreenToClient(&rc);
    // The left margin is reused on the right and below: cx 400 with left 10 gives width 380.
    m_list.MoveWindow(rc.left, rc.top, std::max<LONG>(cx - 2 * rc.left, 1), std::max<LONG>(cy - rc.top - rc.left, 1));
}
