/*
 * Keeps three-state check boxes consistent through a tree. A click on the box or the space key
 * works out the new index and hands it to one routine, which sets the item, pushes the index down
 * to the descendants, brings the ancestors into line and then tells the parent window. The state
 * lives in the tree's own item states, so no separate copy has to be kept in step.
 */
#include "checktreectrl.h"

int GetTreeCheckIndex(const CTreeCtrl& tree, HTREEITEM item)
{
    // The state image index sits in bits 12 to 15: 0x3000 gives 3. A null item reads as having no
    // check box.
    return item ? static_cast<int>((tree.GetItemState(item, TVIS_STATEIMAGEMASK) & 0xF000) >> 12) : 0;
}

void SetTreeCheckIndex(CTreeCtrl& tree, HTREEITEM item, int index)
{
    tree.SetItemState(item, INDEXTOSTATEIMAGEMASK(index), TVIS_STATEIMAGEMASK);
}

void PushTreeCheckIndex(CTreeCtrl& tree, HTREEITEM item, int index)
{
    for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child)) {
        if (GetTreeCheckIndex(tree, child) > 0)
            SetTreeCheckIndex(tree, child, index);
        // The descent also goes below items without a box, since their children may have one.
        PushTreeCheckIndex(tree, child, index);
    }
}

void UpdateTreeCheckParents(CTreeCtrl& tree, HTREEITEM item, int index)
{
    // Climbs one level per round. The item's own index is taken from the parameter, so only its
    // siblings on both sides are read.
    for (HTREEITEM parent = tree.GetParentItem(item); parent; item = parent, parent = tree.GetParentItem(item)) {
        auto disagrees = [&](HTREEITEM sibling) {
            int other = GetTreeCheckIndex(tree, sibling);
            return other != index && other != 0;
        };
        bool disagreeing = false;
        for (HTREEITEM s = tree.GetNextSiblingItem(item); s && !disagreeing; s = tree.GetNextSiblingItem(s))
            disagreeing = disagrees(s);
        for (HTREEITEM s = tree.GetNextItem(item, TVGN_PREVIOUS); s && !disagreeing;
             s = tree.GetNextItem(s, TVGN_PREVIOUS))
            disagreeing = disagrees(s);
        if (disagreeing) {
            // One differing child settles it for the whole chain: an ancestor above a mixed item
            // cannot be uniform, so no further siblings need checking.
            for (HTREEITEM a = parent; a; a = tree.GetParentItem(a))
                if (GetTreeCheckIndex(tree, a) > 0)
                    SetTreeCheckIndex(tree, a, kTreeMixed);
            return;
        }
        if (GetTreeCheckIndex(tree, parent) > 0)
            SetTreeCheckIndex(tree, parent, index);
    }
}

int ToggledTreeCheckIndex(int index) { return index == kTreeChecked ? kTreeUnchecked : kTreeChecked; }

CCheckTreeCtrl::CCheckTreeCtrl() : m_uHitFlags(0), m_uChangeMessage(0) {}

void CCheckTreeCtrl::SetItemCheckStateEx(HTREEITEM item, UINT state, UINT mask, BOOL push)
{
    SetItemState(item, state, mask);
    int index = static_cast<int>((state & 0xF000) >> 12);
    // Index 0 means the state carries no check box, so there is nothing to spread; the parent
    // window is still told.
    if (index != 0) {
        // Only items that have a check box take the pushed state: giving a first child a box it
        // never had would change what the tree offers.
        if (push)
            PushTreeCheckIndex(*this, item, index);
        UpdateTreeCheckParents(*this, item, index);
    }
    HWND parent = ::GetParent(m_hWnd);
    if (m_uChangeMessage && parent)
        ::SendMessageW(parent, m_uChangeMessage, 0, 0);
}

void CCheckTreeCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    // The hit flags are kept in the member because OnChildNotify needs them when the click
    // notification arrives.
    HTREEITEM item = HitTest(point, &m_uHitFlags);
    if (item && (m_uHitFlags & TVHT_ONITEMSTATEICON))
        SetItemCheckStateEx(item, INDEXTOSTATEIMAGEMASK(ToggledTreeCheckIndex(GetTreeCheckIndex(*this, item))),
                            TVIS_STATEIMAGEMASK, TRUE);
    if (item)
        SelectItem(item);
    CTreeCtrl::OnLButtonDown(flags, point);
}

void CCheckTreeCtrl::OnKeyDown(UINT ch, UINT repeat, UINT flags)
{
    // Space is not passed on, even when the selected item has no box to toggle.
    if (ch != VK_SPACE) {
        CTreeCtrl::OnKeyDown(ch, repeat, flags);
        return;
    }
    HTREEITEM item = GetSelectedItem();
    int index = GetTreeCheckIndex(*this, item);
    if (index > 0)
        SetItemCheckStateEx(item, INDEXTOSTATEIMAGEMASK(ToggledTreeCheckIndex(index)), TVIS_STATEIMAGEMASK, TRUE);
}

BOOL CCheckTreeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // A result of 1 makes the tree skip its default click handling, which is wanted only when the
    // press was on the check box.
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == NM_CLICK) {
        *pResult = (m_uHitFlags & TVHT_ONITEMSTATEICON) ? 1 : 0;
        return TRUE;
    }
    return CTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
}
