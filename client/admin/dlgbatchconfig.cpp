/*
 * Puts a window around a batch configuration run. Clicks and posted transfer states are handed to
 * m_run, which keeps the rows and calls back into this dialog to fill the list, the status line
 * and the buttons. The transfers report by messages to this window, so they are given its handle
 * before the run starts and lose it when the window is destroyed. The list of device ids belongs
 * to the caller and is shared by the run and the selection dialog.
 */
#include "admin/dlgbatchconfig.h"
#include <commctrl.h>
#include "cwinthread.h"
#include "devices/devtreeimages.h"
#include "devices/dlgdevselecttree.h"
#include "core/dlgtexts.h"
#include "core/langtext.h"
#include "messageboxdlg.h"

namespace {
const int kModeGroup = 1204;
const int kChangedMode = 1202;
const int kAllMode = 1203;
const int kDeviceList = 1104;
const int kDeleteButton = 1161;
const int kClearButton = 1090;
const int kSelectButton = 1092;
const int kStatusLine = 1170;
const int kConfigButton = 1199;
const wchar_t kSuccess[] = L"SUCCESS";

const DlgText kTexts[] = {{kModeGroup, 60028},   {kChangedMode, 60029},  {kAllMode, 60030},      {kDeleteButton, 26007},
                          {kClearButton, 39912}, {kSelectButton, 60020}, {kConfigButton, 60007}, {IDCANCEL, 10003}};

// Heading text, width.
const struct {
    int textId;
    int width;
} kColumns[] = {{39907, 90}, {39904, 110}, {60007, 100}, {39909, 570}};
}  // namespace

// Both pointers are kept, not copied, so what they point to must outlive the dialog. The two
// message numbers given to m_transfers are the ones OnAppMessage later tells apart.
CDlgBatchConfig::CDlgBatchConfig(CBatchConfigOps* ops, std::vector<int>* devices, CWnd* pParent)
    : CSkinDialog(IDD, pParent), m_pOps(ops), m_pDevices(devices), m_transfers(kUploadStateMessage, kSetStateMessage),
      m_run(m_transfers, *this)
{
}

// OnDestroy does this too; the call here covers a dialog whose window was never created.
CDlgBatchConfig::~CDlgBatchConfig() { m_run.DeletePathA(); }

BOOL CDlgBatchConfig::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(60014));
    ApplyDlgTexts(m_hWnd, kTexts);
    m_list.SubclassDlgItem(kDeviceList, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES |
                            LVS_EX_ONECLICKACTIVATE);
    GiveDeviceIcons(m_list);
    int column = 0;
    for (const auto& c : kColumns) {
        m_list.InsertColumn(column, LangText(c.textId), LVCFMT_LEFT, c.width);
        ++column;
    }
    // A fifth column of zero width: ShowRowCells keeps the success mark in it without the user
    // seeing it.
    m_list.InsertColumn(column, L"", LVCFMT_LEFT, 0);
    // The columns and the transfers' window are in place before Start, so whatever the run reports
    // finds them ready.
    m_transfers.SetWindow(m_hWnd);
    m_run.Start(m_pDevices);
    return TRUE;
}

// The index names both the list item and the run's row, so the list must keep the run's order and
// must not be sorted by itself. The name in column 0 is set only when the row is inserted.
void CDlgBatchConfig::ShowRowCells(int index)
{
    const BatchDeviceRow& row = m_run.Rows()[static_cast<size_t>(index)];
    m_list.SetItemText(index, 1, row.strType);
    m_list.SetItemText(index, 2, row.strProgress);
    m_list.SetItemText(index, 3, row.strState);
    m_list.SetItemText(index, 4, row.bSuccess ? kSuccess : L"");
}

void CDlgBatchConfig::RowsReset()
{
    // Without a list window nothing is drawn; the rows themselves stay in m_run.
    if (!m_list.GetSafeHwnd())
        return;
    m_list.SetRedraw(FALSE);
    m_list.DeleteAllItems();
    const std::vector<BatchDeviceRow>& rows = m_run.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int index = m_list.InsertItem(static_cast<int>(i), rows[i].strName, rows[i].nImage);
        // Going through UINT keeps a negative id from being sign-extended in 64 bits: -1 is stored
        // as 0xFFFFFFFF.
        m_list.SetItemData(index, static_cast<DWORD_PTR>(static_cast<UINT_PTR>(static_cast<UINT>(rows[i].nDeviceId))));
        ShowRowCells(index);
    }
    m_list.SetRedraw(TRUE);
    // Changes made while redraw was off were not painted, so the whole list is marked for
    // painting.
    m_list.Invalidate();
}

void CDlgBatchConfig::RowChanged(int index)
{
    // The run's index is checked against the items really in the list before a cell is written.
    if (m_list.GetSafeHwnd() && index >= 0 && index < m_list.GetItemCount())
        ShowRowCells(index);
}

void CDlgBatchConfig::SetStatus(const CString& text)
{
    if (m_hWnd)
        SetDlgItemText(kStatusLine, text);
}

void CDlgBatchConfig::SetConfigCaption(const CString& text)
{
    if (m_hWnd)
        SetDlgItemText(kConfigButton, text);
}

void CDlgBatchConfig::EnableControls(bool enable)
{
    if (!m_hWnd)
        return;
    // The configuration button is not among these, so it stays usable while the others are
    // disabled.
    for (int id : {kSelectButton, kDeleteButton, kClearButton, kAllMode})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
    // When the changed mode is impossible its button is left as it is; otherwise enabling the rest
    // would offer that mode again.
    if (!m_run.ChangedImpossible())
        ::EnableWindow(::GetDlgItem(m_hWnd, kChangedMode), enable);
}

void CDlgBatchConfig::CheckMode(int mode)
{
    // CheckRadioButton clears the ids from 1202 to 1203 and checks one, so the two must stay
    // neighbours. Any mode but kChanged checks the second.
    if (m_hWnd)
        ::CheckRadioButton(m_hWnd, kChangedMode, kAllMode, mode == CBatchConfigRun::kChanged ? kChangedMode : kAllMode);
}

void CDlgBatchConfig::EnableChangedMode(bool enable)
{
    if (m_hWnd)
        ::EnableWindow(::GetDlgItem(m_hWnd, kChangedMode), enable);
}

int CDlgBatchConfig::Alert(const CString& text, int style) { return ShowMessageText(text, style); }

void CDlgBatchConfig::RestoreWindows()
{
    // A minimized main window comes back maximized, the dialog at its earlier size; windows that
    // are not minimized are left alone.
    CWnd* main = AfxGetMainWnd();
    if (main && main->GetSafeHwnd() && ::IsIconic(main->GetSafeHwnd()))
        ::ShowWindow(main->GetSafeHwnd(), SW_SHOWMAXIMIZED);
    if (m_hWnd && ::IsIconic(m_hWnd))
        ::ShowWindow(m_hWnd, SW_RESTORE);
}

int CDlgBatchConfig::SaveLocalCfgFile(LPCWSTR path, int flag)
{
    return m_pOps ? m_pOps->SaveLocalCfgFile(path, flag) : 0;
}

bool CDlgBatchConfig::SelectDevices()
{
    CDlgDevSelectTree tree(this);
    tree.m_pPlugin = m_pOps;
    // The tree gets the caller's own list, not a copy, so the run sees the ids it adds.
    tree.m_pOutsideList = m_pDevices;
    return tree.DoModal() == IDOK;
}

void CDlgBatchConfig::DeleteSelected()
{
    std::vector<int> selected;
    // The search starts after the given item, so -1 begins at row 0 and the indices come in
    // ascending order. They are gathered first because deleting a row would shift those behind it.
    for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED))
        selected.push_back(i);
    m_run.DeleteRows(selected);
}

BOOL CDlgBatchConfig::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return CSkinDialog::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case kConfigButton:
        m_run.OnConfig();
        return TRUE;
    case kDeleteButton:
        DeleteSelected();
        return TRUE;
    case kClearButton:
        m_run.Clear();
        return TRUE;
    case kSelectButton:
        // The run is told of a cancelled selection too, as false, and only once the selection
        // dialog has closed.
        m_run.AfterSelect(SelectDevices());
        return TRUE;
    case kChangedMode:
        m_run.ChooseMode(CBatchConfigRun::kChanged);
        return TRUE;
    case kAllMode:
        m_run.ChooseMode(CBatchConfigRun::kAll);
        return TRUE;
    default:
        // IDCANCEL has no case here and reaches the base class this way.
        return CSkinDialog::OnCommand(wParam, lParam);
    }
}

BOOL CDlgBatchConfig::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case kUploadStateMessage:
        m_run.OnUploadState(static_cast<int>(wParam), static_cast<int>(lParam));
        break;
    case kSetStateMessage:
        m_run.OnSetState(static_cast<int>(wParam), static_cast<int>(lParam));
        break;
    case kDevicesAddedMessage:
        // The list is ours (the selection was given it); its new ids get rows.
        m_run.OnDevicesAdded();
        break;
    default:
        return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
    *pResult = 0;
    return TRUE;
}

void CDlgBatchConfig::OnCancel()
{
    // While the run refuses to close, the request is dropped and the dialog stays open.
    if (m_run.CanClose())
        CSkinDialog::OnCancel();
}

void CDlgBatchConfig::OnDestroy()
{
    // Whatever runs still goes with the window: nothing may post into a window that is gone.
    m_transfers.StopUpload();
    m_transfers.StopSet();
    // The handle is taken away only after both stops, and before the base class finishes the
    // destruction.
    m_transfers.SetWindow(nullptr);
    m_run.DeletePathA();
    CSkinDialog::OnDestroy();
}
