/*
 * Shows the poll groups as a two-level tree and turns gestures on it into calls on the tour grid,
 * the device tree panel and the store. Root items are groups, addressed by their text; child items
 * are entries, resolved by GetEntryOfItem. Menu commands arrive in OnCommand and double-clicks in
 * OnNotify, while drags and right-clicks come as two messages of the tree's own in OnAppMessage.
 * The tour grid is fetched anew for each action and may be null. The tree stays empty until
 * LoadAndFill or Refill runs on the created window.
 */
#include "devices/dlgpollgrouptree.h"
#include <algorithm>
#include <cstring>
#include "buffereddc.h"
#include "cdc.h"
#include "cpaintdc.h"
#include "devices/devbase.h"
#include "devices/devres.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "devices/devtreeimages.h"
#include "devices/dlgdevtree.h"
#include "devices/dlgpollgroupedit.h"
#include "core/dragdata.h"
#include "core/langtext.h"
#include "devices/leftpanehost.h"
#include "messageboxdlg.h"
#include "devices/pollgroupstore.h"
#include "uicolorstore.h"

namespace {
const int kNoGroupSelected = 66011;
const int kNoFreeWindow = 66020;
}

// The device tree panel is null until SetDeviceTreePanel; until then a double-click on an entry
// opens nothing.
CDlgPollGroupTree::CDlgPollGroupTree(CWnd* pParent, CPollGroupStore* pStore)
    : CDialog(IDD, pParent), m_pStore(pStore ? pStore : &CPollGroupStore::GetInstance()), m_pDevTree(nullptr)
{
}

CDlgPollGroupTree::~CDlgPollGroupTree() = default;

BOOL CDlgPollGroupTree::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_POLLTREE_TITLE, LangText(66004));
    m_tree.SubclassDlgItem(IDC_POLLTREE_TREE, this);
    m_tree.SetBkColor(CUiColorStore::GetInstance().GetColor(1));
    LoadDeviceIcons(m_imgNormal);
    m_tree.SetImageList(m_imgNormal.GetSafeHandle(), TVSIL_NORMAL);
    // OnAppMessage answers these two ids; drags and the context menu depend on their being set
    // here.
    m_tree.m_uBeginDragMessage = WM_DEVTREE_BEGIN_DRAG;
    m_tree.m_uRightClickMessage = WM_DEVTREE_RIGHT_CLICK;
    SetDlgItemText(IDC_POLLTREE_HINT, LangText(66019));
    return TRUE;
}

void CDlgPollGroupTree::LoadAndFill()
{
    m_pStore->Load();
    Refill();
}

void CDlgPollGroupTree::Refill()
{
    // Before the window exists this does nothing, and OnInitDialog does not make up for it, so
    // Refill has to be called again later.
    if (m_tree.GetSafeHwnd())
        m_pStore->FillTree(m_tree);
}

// Appends to names without clearing it. Only root items are visited, so entries never appear in
// the result.
void CDlgPollGroupTree::ListGroupNames(std::vector<CString>& names) const
{
    if (!m_tree.GetSafeHwnd())
        return;
    for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item))
        names.push_back(m_tree.GetItemText(item));
}

PollEntry CDlgPollGroupTree::GetEntryOfItem(HTREEITEM groupItem, HTREEITEM entryItem) const
{
    return GetPollEntryOfItem(*m_pStore, m_tree, groupItem, entryItem);
}

void CDlgPollGroupTree::ShowMessage(int textId) { ShowMessageById(textId, 0); }

bool CDlgPollGroupTree::AskQuestion(int textId) { return ShowMessageText(LangText(textId), 1) == IDOK; }

int CDlgPollGroupTree::RunEditor()
{
    // The editor works on the same store, so its changes are already there when it closes and only
    // the tree here needs refilling. The DoModal result is ignored: leaving by Cancel does not
    // undo edits.
    CDlgPollGroupEdit editor(this, m_pStore);
    editor.DoModal();
    return editor.m_nModified;
}

void CDlgPollGroupTree::BuildMenu(CMenu& menu)
{
    menu.AppendMenu(MF_STRING, ID_POLLGROUP_EDIT, LangText(66005));
    HTREEITEM item = m_tree.GetSelectedItem();
    // With an entry or nothing selected the menu ends here, as the commands below act on a whole
    // group.
    if (!item || m_tree.GetParentItem(item))
        return;
    menu.AppendMenu(MF_STRING, ID_POLLGROUP_DELETE, LangText(66012));
    menu.AppendMenu(MF_SEPARATOR);
    CTourGridOps* grid = CLeftPaneHost::Get().GetTourGrid();
    // The caption follows the state when the menu is built: 16010 for a running group, 16009 for a
    // stopped one or when there is no grid.
    bool running = grid && grid->IsGroupRunning(m_tree.GetItemText(item));
    menu.AppendMenu(MF_STRING, ID_POLLGROUP_TOGGLE, LangText(running ? 16010 : 16009));
}

void CDlgPollGroupTree::OnRightClick()
{
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    BuildMenu(menu);
    POINT cursor;
    ::GetCursorPos(&cursor);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
}

void CDlgPollGroupTree::OnToggleGroup()
{
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item || m_tree.GetParentItem(item))
        return;
    CString name = m_tree.GetItemText(item);
    CTourGridOps* grid = CLeftPaneHost::Get().GetTourGrid();
    // The state is asked again here instead of being taken from the menu, so the command follows
    // what the group is doing now.
    if (grid && grid->IsGroupRunning(name)) {
        grid->StopGroup(name);
        return;
    }
    // A missing grid and a refused start give the operator the same message.
    if (!grid || !grid->StartGroup(name))
        ShowMessage(kNoFreeWindow);
}

void CDlgPollGroupTree::OnDeleteGroup()
{
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item) {
        ShowMessage(kNoGroupSelected);
        return;
    }
    // A selected entry is passed over silently; entries are removed in the editor.
    if (m_tree.GetParentItem(item))
        return;
    DeletePollGroupItem(*m_pStore, m_tree, item, [this](int textId) { return AskQuestion(textId); });
}

void CDlgPollGroupTree::OnEditGroups()
{
    if (!RunEditor())
        return;
    Refill();
    // Comes after the edit because groups may have been changed or deleted while the grid was
    // running them.
    if (CTourGridOps* grid = CLeftPaneHost::Get().GetTourGrid())
        grid->StopFinishedGroups();
}

void CDlgPollGroupTree::OnDoubleClick()
{
    // The same right guards dragging in OnBeginDrag, so both ways to a picture are closed without
    // it.
    if (!CDevTreeSettings::Get().CheckRight(kRightPreview))
        return;
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item)
        return;
    if (HTREEITEM group = m_tree.GetParentItem(item)) {
        PollEntry entry = GetEntryOfItem(group, item);
        if (m_pDevTree)
            m_pDevTree->OpenChannel(entry.first, entry.second, 0);
        return;
    }
    CPollGroup* group = m_pStore->FindByName(m_tree.GetItemText(item));
    CTourGridOps* grid = CLeftPaneHost::Get().GetTourGrid();
    // Leaves before CloseActivePane, so an empty group does not disturb the active pane.
    if (!group || group->GetCount() == 0 || !grid)
        return;
    std::vector<PollEntry> online;
    group->GetOnlineEntries(online);
    grid->CloseActivePane();
    const int split = grid->GetActiveSplitCount();
    // Bounded by both counts: 6 online entries in a split of 4 fill offsets 0 to 3 and the last
    // two are not opened, while 2 entries in a split of 9 use offsets 0 and 1.
    for (int i = 0; i < split && i < static_cast<int>(online.size()); ++i)
        grid->OpenAtOffset(i, online[i].first, online[i].second, 0);
}

// Describes the dragged item in drag and returns 0, or returns -1 to refuse. The buffer comes from
// new[] and is not freed here; it passes on with drag. nFormat tells the receiver whether the
// bytes are one channel or a whole group.
LRESULT CDlgPollGroupTree::OnBeginDrag(HTREEITEM item, TreeDragData* drag)
{
    const CDevTreeSettings& settings = CDevTreeSettings::Get();
    if (!drag || !item || !settings.CheckRight(kRightPreview))
        return -1;
    if (HTREEITEM group = m_tree.GetParentItem(item)) {
        PollEntry entry = GetEntryOfItem(group, item);
        const std::string record = DragData::EncodeDevChn(entry.first, entry.second);
        drag->pData = new BYTE[record.size()];
        // Copies exactly size() bytes; no terminating zero is added, so the receiver must go by
        // nSize.
        memcpy(drag->pData, record.data(), record.size());
        drag->nSize = static_cast<UINT32>(record.size());
        drag->nFormat = settings.GetDevChnDragFormat();
    } else {
        drag->pData = new BYTE[DragData::kChnGroupSize];
        MakeGroupDragData(m_tree.GetItemText(item), drag->pData);
        drag->nSize = DragData::kChnGroupSize;
        drag->nFormat = CDragFormats::GetInstance().GetChnGroupDragFormat();
    }
    RECT rect = {};
    memcpy(&rect, &item, sizeof(item));  // TVM_GETITEMRECT takes the item in the rectangle
    // The message fails for an item that is not visible, and then there is nothing to redraw.
    // Otherwise RDW_UPDATENOW repaints the row at once, before this method returns to the tree.
    if (m_tree.SendMessage(TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&rect)))
        m_tree.RedrawWindow(&rect, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    return 0;
}

void CDlgPollGroupTree::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // A size message can come before OnInitDialog has subclassed the tree.
    if (!m_tree.GetSafeHwnd())
        return;
    // Below the hint, which takes two lines in the wider fonts.
    int top = 41;
    RECT hint = {};
    if (HWND label = ::GetDlgItem(m_hWnd, IDC_POLLTREE_HINT); label && ::GetWindowRect(label, &hint)) {
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&hint), 2);
        // The hint can only push the tree down: a bottom edge at 52 gives 54, one at 30 would give
        // 32 and the 41 stands.
        top = std::max<int>(top, hint.bottom + 2);
    }
    // Leaves one pixel free at the left and at the bottom: for 200 by 300 and a top of 41 the tree
    // is 199 wide and 258 high, ending at 299.
    m_tree.MoveWindow(1, top, cx - 1, cy - top - 1);
}

void CDlgPollGroupTree::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CBufferedDC buffer(&dc, client);
    CUiColorStore::GetInstance().PaintChannelGroupPane(buffer.GetSafeHdc(), m_hWnd);
}

// Reports the background as erased, since OnPaint covers the client area; a separate erase would
// flicker.
BOOL CDlgPollGroupTree::OnEraseBkgnd(CDC*) { return TRUE; }

// Draws the same pane as OnPaint, but straight into the caller's DC.
void CDlgPollGroupTree::OnPrintClient(CDC* pDC, UINT)
{
    CUiColorStore::GetInstance().PaintChannelGroupPane(pDC->GetSafeHdc(), m_hWnd);
}

HBRUSH CDlgPollGroupTree::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor)
{
    // Transparent text and a hollow brush let the painted pane show through behind the labels.
    if (ctlColor == CTLCOLOR_STATIC) {
        ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    return CDialog::OnCtlColor(pDC, pWnd, ctlColor);
}

BOOL CDlgPollGroupTree::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case ID_POLLGROUP_TOGGLE:
        OnToggleGroup();
        return TRUE;
    case ID_POLLGROUP_DELETE:
        OnDeleteGroup();
        return TRUE;
    case ID_POLLGROUP_EDIT:
        OnEditGroups();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

BOOL CDlgPollGroupTree::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->idFrom == IDC_POLLTREE_TREE) {
        if (header->code == NM_DBLCLK) {
            OnDoubleClick();
            *pResult = 0;
            return TRUE;
        }
        // Only swallowed here: the menu is opened by WM_DEVTREE_RIGHT_CLICK.
        if (header->code == NM_RCLICK) {
            *pResult = 0;
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CDlgPollGroupTree::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_DEVTREE_BEGIN_DRAG:
        *pResult = OnBeginDrag(reinterpret_cast<HTREEITEM>(wParam), reinterpret_cast<TreeDragData*>(lParam));
        return TRUE;
    case WM_DEVTREE_RIGHT_CLICK:
        OnRightClick();
        *pResult = 0;
        return TRUE;
    default:
        return CDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
}
