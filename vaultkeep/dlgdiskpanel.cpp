/*
 * Shows the disk table's drives in a checkbox list, with the reserve and the choice for short
 * space, and writes the operator's changes back. OnInitDialog fills the controls once and starts a
 * timer that renews only the space figures. Save checks all input before it stores anything, then
 * updates both the settings file and the table. Handles of existing panels sit in a locked set,
 * through which a caller's handle is matched to its object.
 */
#include "dlgdiskpanel.h"
#include <commctrl.h>
#include <algorithm>
#include <cwchar>
#include <set>
#include "cdc.h"
#include "civaultkeepapp.h"
#include "diskconfig.h"
#include "dlgnetdisk.h"
#include "langtable.h"
#include "lock.h"
#include "vaultkeepres.h"
#include "vaultmessage.h"

namespace {
const UINT_PTR kRefreshTimer = 1;
const UINT kRefreshMs = 5000;

CLock& LiveLock()
{
    static CLock lock;
    return lock;
}
std::set<HWND>& LivePanels()
{
    static std::set<HWND> panels;
    return panels;
}

// The largest 64-bit value has 20 digits, so the 31 characters are never filled.
std::wstring Number(unsigned long long value)
{
    wchar_t text[32];
    _snwprintf(text, 31, L"%llu", value);
    text[31] = 0;
    return text;
}

// The panel's controls and their language texts. The template's own captions are Chinese and show
// as boxes under another code page's fonts.
const struct {
    int id;
    int textId;
} kTexts[] = {{IDC_RESERVE_LABEL, IDS_RESERVE},
              {IDC_SHORT_LABEL, IDS_SPACE_SHORT},
              {IDC_RESERVE_UNIT, IDS_MEGABYTES},
              {IDC_PANEL_GROUP, IDS_DISK_MANAGE},
              {IDC_ADD_NET_DISK, IDS_ADD_NET_DISK}};
}  // namespace

CDlgDiskPanel::CDlgDiskPanel()
    : CDialog(IDD_DISK_PANEL), m_bAutoDelete(false), m_hWhite(::CreateSolidBrush(RGB(255, 255, 255)))
{
}

CDlgDiskPanel::~CDlgDiskPanel()
{
    // PostNcDestroy clears m_hWhite after deleting the brush, so this frees it only for a panel
    // that did not get that far.
    if (m_hWhite)
        ::DeleteObject(m_hWhite);
}

CDlgDiskPanel* CDlgDiskPanel::FromLiveHandle(HWND panel)
{
    CAutoLock guard(&LiveLock());
    // Looking the handle up in the set first keeps a window of another class from being cast to a
    // panel. The lock ends on return and does not keep the panel alive, so the caller must use the
    // result on the panel's own thread.
    if (!panel || !LivePanels().count(panel))
        return nullptr;
    return static_cast<CDlgDiskPanel*>(CWnd::FromHandlePermanent(panel));
}

void CDlgDiskPanel::SetTexts()
{
    for (const auto& text : kTexts)
        ::SetDlgItemTextW(m_hWnd, text.id, CLangTable::GetInstance()->GetString(text.textId).c_str());
}

BOOL CDlgDiskPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    {
        CAutoLock guard(&LiveLock());
        LivePanels().insert(m_hWnd);
    }
    SetTexts();
    HWND list = ::GetDlgItem(m_hWnd, IDC_DISK_LIST);
    // The new styles are added to those already set. Checkboxes must be on before FillRows sets
    // the check marks.
    ListView_SetExtendedListViewStyle(
        list, ListView_GetExtendedListViewStyle(list) | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    // The last column has no language text and a width of 0, so the use count that FillRows puts
    // there is stored but not visible.
    const struct {
        int textId;
        int width;
    } columns[] = {{IDS_COL_DISK, 140}, {IDS_COL_TOTAL, 100}, {IDS_COL_USED, 100}, {IDS_COL_FREE, 100}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        std::wstring heading = columns[i].textId ? CLangTable::GetInstance()->GetString(columns[i].textId)
                                                 : std::wstring(L"Record Count");
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<wchar_t*>(heading.c_str());
        column.cx = columns[i].width;
        column.iSubItem = i;
        ListView_InsertColumn(list, i, &column);
    }
    // The order of the two entries matters: index 0 stops and index 1 deletes. Save stores the
    // selected index directly as AUTODEL.
    HWND shortList = ::GetDlgItem(m_hWnd, IDC_SHORT_LIST);
    ::SendMessageW(shortList, CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(CLangTable::GetInstance()->GetString(IDS_SHORT_STOP).c_str()));
    ::SendMessageW(shortList, CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(CLangTable::GetInstance()->GetString(IDS_SHORT_DELETE).c_str()));
    FillRows();
    uint32_t reserve = 0;
    int autoDelete = 0;
    // These are the values in force in the table, not a fresh read of the file.
    CIDiskCtrl::Instance()->GetSpaceSettings(reserve, autoDelete);
    ::SendMessageW(shortList, CB_SETCURSEL, autoDelete ? 1 : 0, 0);
    ::SetDlgItemTextW(m_hWnd, IDC_RESERVE_EDIT, Number(reserve).c_str());
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_ADD_NET_DISK), SW_SHOW);
    SetTimer(kRefreshTimer, kRefreshMs);
    return TRUE;
}

void CDlgDiskPanel::FillRows()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_DISK_LIST);
    std::vector<DiskEntry> drives = CIDiskCtrl::Instance()->GetDiskList();
    int row = 0;
    for (const DiskEntry& drive : drives) {
        wchar_t letter[2] = {drive.cLetter, 0};
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = row;
        item.pszText = letter;
        // The row carries its drive letter as item data. RefreshSpace and Save identify the drive
        // by it and not by row position or text.
        item.lParam = drive.cLetter;
        int index = ListView_InsertItem(list, &item);
        // Used space is the total less the free space: 1000 and 300 show 700. A negative use count
        // is shown as 0.
        const std::wstring texts[] = {Number(drive.dwTotal), Number(drive.dwTotal - drive.dwFree), Number(drive.dwFree),
                                      Number(static_cast<unsigned>(std::max(drive.nUseCount, 0)))};
        for (int sub = 1; sub <= 4; ++sub)
            ListView_SetItemText(list, index, sub, const_cast<wchar_t*>(texts[sub - 1].c_str()));
        ListView_SetCheckState(list, index, drive.byEnabled != 0);
        ++row;
    }
}

// Renews columns 1 to 3 of the existing rows and leaves the check marks alone, so ticks not yet
// saved survive the timer. Rows are neither added nor removed here.
void CDlgDiskPanel::RefreshSpace()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_DISK_LIST);
    int rows = ListView_GetItemCount(list);
    for (int row = 0; row < rows; ++row) {
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        ListView_GetItem(list, &item);
        // Preset to zero, so figures that the call leaves unset show as 0.
        uint32_t total = 0, free = 0;
        int use = 0;
        CIDiskCtrl::Instance()->GetDiskState(static_cast<wchar_t>(item.lParam), total, free, use);
        const std::wstring texts[] = {Number(total), Number(total - free), Number(free)};
        for (int sub = 1; sub <= 3; ++sub)
            ListView_SetItemText(list, row, sub, const_cast<wchar_t*>(texts[sub - 1].c_str()));
    }
}

void CDlgDiskPanel::OnTimer(UINT_PTR id)
{
    if (id == kRefreshTimer)
        RefreshSpace();
    else
        CDialog::OnTimer(id);
}

// Checks run from the cheapest to the one that asks the operator, and each refusal returns before
// the first write.
bool CDlgDiskPanel::Save()
{
    wchar_t text[32] = {};
    ::GetDlgItemTextW(m_hWnd, IDC_RESERVE_EDIT, text, 31);
    if (!text[0]) {
        VaultMessage(m_hWnd, IDS_RESERVE_RANGE);
        return false;
    }
    wchar_t* end = nullptr;
    long long reserve = ::wcstoll(text, &end, 10);
    // The whole text must be a number: "500MB" stops at the M and is refused. A negative number
    // passes here and is left to the range check.
    if (*end || end == text) {
        VaultMessage(m_hWnd, IDS_RESERVE_RANGE);
        return false;
    }
    HWND list = ::GetDlgItem(m_hWnd, IDC_DISK_LIST);
    std::vector<DiskEntry> flags;
    bool anyChecked = false;
    for (int row = 0, rows = ListView_GetItemCount(list); row < rows; ++row) {
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        ListView_GetItem(list, &item);
        // Only the letter and the enabled flag are filled in; the other fields stay zero.
        DiskEntry entry = {};
        entry.cLetter = static_cast<wchar_t>(item.lParam);
        entry.byEnabled = ListView_GetCheckState(list, row) ? 1 : 0;
        anyChecked |= entry.byEnabled != 0;
        flags.push_back(entry);
    }
    if (!anyChecked) {
        VaultMessage(m_hWnd, IDS_NO_DISK_CHECKED);
        return false;
    }
    // The checked drives must be able to keep the reserve free with the spare floor above it.
    std::vector<wchar_t> checked;
    for (const DiskEntry& entry : flags)
        if (entry.byEnabled)
            checked.push_back(entry.cLetter);
    // The signed 64-bit value is checked before it is narrowed. Cast first, 4294967296 would turn
    // into 0.
    if (!CIDiskCtrl::Instance()->IsReserveInRange(reserve, &checked)) {
        VaultMessage(m_hWnd, IDS_RESERVE_RANGE);
        return false;
    }
    // A reserve that even the deletion of every old recording cannot make room for: the operator decides.
    uint64_t mostMB = 0;
    // The question appears only when CanFreeForReserve says no, and it quotes the mostMB value
    // handed to that call. Answering no leaves the file and the table as they were.
    if (!CIDiskCtrl::Instance()->CanFreeForReserve(static_cast<uint32_t>(reserve), &checked, &mostMB) &&
        !VaultAsk(m_hWnd, IDS_RESERVE_UNREACHABLE, Number(mostMB)))
        return false;
    // A checked drive D is stored as DISK_D=1 and DISKTYPE_D=0, an unchecked one as DISK_D=0. Keys
    // of letters missing from the list are not touched.
    for (const DiskEntry& entry : flags) {
        CDiskConfig::WriteInt(CDiskConfig::LetterKey(L"DISK_", entry.cLetter), entry.byEnabled);
        CDiskConfig::WriteInt(CDiskConfig::LetterKey(L"DISKTYPE_", entry.cLetter), 0);
    }
    CIDiskCtrl::Instance()->SetEnabledFlags(flags);
    int autoDelete = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_SHORT_LIST, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 when nothing is selected; that counts as entry 0, which deletes
    // nothing.
    if (autoDelete < 0)
        autoDelete = 0;
    CDiskConfig::WriteText(L"LEFTSIZE", Number(static_cast<unsigned long long>(reserve)));
    CDiskConfig::WriteInt(L"AUTODEL", autoDelete);
    CIDiskCtrl::Instance()->SetSpaceSettings(static_cast<uint32_t>(reserve), autoDelete);
    return true;
}

BOOL CDlgDiskPanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_ADD_NET_DISK && HIWORD(wParam) == BN_CLICKED) {
        // The dialog stores its own keys, so its result is not needed and the list stays as it is.
        CDlgNetDisk net(this);
        net.DoModal();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

HBRUSH CDlgDiskPanel::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor)
{
    // Windows paints the background with the returned brush but does not take it over, so the
    // panel must keep it until its window is gone. Transparent text lets the white show through.
    if (ctlColor == CTLCOLOR_DLG || ctlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(RGB(0, 0, 0));
        return m_hWhite;
    }
    return CDialog::OnCtlColor(pDC, pWnd, ctlColor);
}

void CDlgDiskPanel::OnDestroy()
{
    // The timer stops and the handle leaves the set before the base class tears down, so
    // FromLiveHandle already refuses this panel.
    KillTimer(kRefreshTimer);
    {
        CAutoLock guard(&LiveLock());
        LivePanels().erase(m_hWnd);
    }
    CDialog::OnDestroy();
}

void CDlgDiskPanel::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    if (m_hWhite) {
        ::DeleteObject(m_hWhite);
        m_hWhite = nullptr;
    }
    // This must stay the last step, since no member may be touched after it. It applies to panels
    // embedded through VAULTKEEP_ShowDiskManage; CDlgDiskManage deletes its own panel.
    if (m_bAutoDelete)
        delete this;
}
