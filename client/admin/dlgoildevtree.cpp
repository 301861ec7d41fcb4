/*
 * Fills a dialog with a device tree and passes the operator's choice on to an owner panel. The
 * device registry builds the tree when the dialog opens and holds it from then until the dialog is
 * destroyed. A selection change reaches the owner twice: first as a question it may refuse, then
 * as the id to show. With check boxes on, a recursive walk gathers the ids of the checked devices.
 */
#include "dlgoildevtree.h"
#include <commctrl.h>
#include "devbase.h"
#include "devlistenerregistry.h"
#include "devtreeimages.h"
#include "dlgoilstat.h"
#include "langtext.h"

CDlgOilDevTree::CDlgOilDevTree() : CDialog(IDD, nullptr), m_bCheckBoxes(FALSE), m_bCheckAll(TRUE), m_pOwner(nullptr) {}

BOOL CDlgOilDevTree::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_tree.SubclassDlgItem(1025, this);
    LoadDeviceIcons(m_imgNormal);
    m_tree.SetImageList(m_imgNormal.GetSafeHandle(), TVSIL_NORMAL);
    COLORREF back = static_cast<COLORREF>(m_tree.SendMessage(TVM_GETBKCOLOR));
    // The tree answers -1, the same value as CLR_NONE, while it uses the system window colour, so
    // the real colour is looked up for the check images.
    if (back == CLR_NONE)
        back = ::GetSysColor(COLOR_WINDOW);
    if (m_bCheckBoxes && LoadCheckStates(m_imgState, back))
        SetTreeCheckBoxes(m_tree, &m_imgState);
    else
        SetTreeCheckBoxes(m_tree, nullptr);
    const CString root = LangText(11003);
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    registry.RebuildTree(&m_tree, root, 0, 0, 0);
    registry.RegisterTree(&m_tree, root, 0, 0, this, 0);
    if (m_bCheckBoxes && m_bCheckAll) {
        if (HTREEITEM top = m_tree.GetRootItem())
            m_tree.SetItemCheckState(top, INDEXTOSTATEIMAGEMASK(kTreeChecked), TVIS_STATEIMAGEMASK, TRUE);
    }
    RECT client;
    GetClientRect(&client);
    m_tree.MoveWindow(client);
    return TRUE;
}

void CDlgOilDevTree::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // WM_SIZE can arrive before the tree is subclassed; OnInitDialog therefore sizes the tree once
    // itself.
    if (m_tree.GetSafeHwnd())
        m_tree.MoveWindow(0, 0, cx, cy);
}

BOOL CDlgOilDevTree::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->hwndFrom == m_tree.GetSafeHwnd() && m_pOwner) {
        // A TRUE result stops the tree from changing its selection, so the owner's yes is turned
        // into FALSE.
        if (hdr->code == TVN_SELCHANGINGW) {
            *pResult = m_pOwner->CanLeaveDevice(m_pOwner->GetDeviceId()) ? FALSE : TRUE;
            return TRUE;
        }
        if (hdr->code == TVN_SELCHANGEDW) {
            const HTREEITEM item = reinterpret_cast<const NMTREEVIEWW*>(lParam)->itemNew.hItem;
            // The id stays -1 when nothing is selected or the item is not a device; item data is
            // read as a CDevBase only after that check.
            int id = -1;
            if (item && CDevListenerRegistry::IsDeviceTreeItem(&m_tree, item))
                id = reinterpret_cast<CDevBase*>(m_tree.GetItemData(item))->GetId();
            m_pOwner->SelectDevice(id);
            *pResult = 0;
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

void CDlgOilDevTree::WalkTree(std::vector<int>& ids) const
{
    for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item))
        WalkItem(item, ids);
}

// A check on an item that is not a device adds nothing itself; only the devices found below it
// count.
void CDlgOilDevTree::WalkItem(HTREEITEM item, std::vector<int>& ids) const
{
    if (CDevListenerRegistry::IsDeviceTreeItem(&m_tree, item)) {
        if (m_tree.IsItemChecked(item))
            ids.push_back(reinterpret_cast<CDevBase*>(m_tree.GetItemData(item))->GetId());
        return;
    }
    for (HTREEITEM child = m_tree.GetChildItem(item); child; child = m_tree.GetNextSiblingItem(child))
        WalkItem(child, ids);
}

void CDlgOilDevTree::OnDestroy()
{
    // The registry was given the address of m_tree, a member of this panel, so it must let go
    // before the panel does.
    CDevListenerRegistry::GetInstance().Unregister(&m_tree);
    CDialog::OnDestroy();
}
