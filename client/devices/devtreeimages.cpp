/*
 * Loads icon and check box strips from bitmap resources into image lists, hands those lists to
 * list and tree controls, and reads the checked devices back out of a tree. Reading relies on the
 * state images for the check and on the listener registry to tell devices from groups.
 */
#include "devices/devtreeimages.h"
#include "cbitmap.h"
#include "checktreectrl.h"
#include "devices/devbase.h"
#include "devices/devlistenerregistry.h"
#include "devices/devres.h"

namespace {
bool AddStrip(CImageList& list, UINT bitmapId, int cx, int cy, COLORREF mask)
{
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(bitmapId))
        return false;
    // Emptied only once the bitmap has loaded, so a missing resource leaves the old list intact,
    // while a later failure does not.
    list.DeleteImageList();
    if (!list.Create(cx, cy, ILC_COLOR24 | ILC_MASK, 32, 32))
        return false;
    return list.Add(&bitmap, mask) >= 0;
}
}

bool LoadDeviceIcons(CImageList& icons) { return AddStrip(icons, IDB_DEVICE_ICONS, 18, 16, RGB(255, 255, 255)); }

bool LoadCheckStates(CImageList& states, COLORREF mask) { return AddStrip(states, IDB_CHECK_STATES, 13, 13, mask); }

bool GiveDeviceIcons(CListCtrl& list)
{
    CImageList icons;
    if (!list.GetSafeHwnd() || !LoadDeviceIcons(icons))
        return false;
    // Only a list view that does not share its image lists destroys them.
    if (list.GetStyle() & LVS_SHAREIMAGELISTS)
        list.ModifyStyle(LVS_SHAREIMAGELISTS, 0);
    // Detached so that the local wrapper no longer holds the list that the control now owns.
    list.SetImageList(icons.Detach(), LVSIL_SMALL);
    return true;
}

void SetTreeCheckBoxes(CTreeCtrl& tree, CImageList* states)
{
    if (tree.GetStyle() & TVS_CHECKBOXES)
        tree.ModifyStyle(TVS_CHECKBOXES, 0);
    // The tree does not take this list over, so `states` must outlive its use there.
    tree.SetImageList(states ? states->GetSafeHandle() : static_cast<HIMAGELIST>(nullptr), TVSIL_STATE);
}

namespace {
void CollectBelow(const CTreeCtrl& tree, HTREEITEM first, std::vector<int>& ids)
{
    for (HTREEITEM item = first; item; item = tree.GetNextSiblingItem(item)) {
        if (CDevListenerRegistry::IsDeviceTreeItem(&tree, item)) {
            auto* device = reinterpret_cast<CDevBase*>(tree.GetItemData(item));
            if (device && GetTreeCheckIndex(tree, item) == kTreeChecked)
                ids.push_back(device->GetId());
            // Channel items below a device are not visited.
            continue;
        }
        CollectBelow(tree, tree.GetChildItem(item), ids);
    }
}
}

void CollectCheckedDevices(const CTreeCtrl& tree, std::vector<int>& ids)
{
    HTREEITEM root = tree.GetRootItem();
    if (root)
        CollectBelow(tree, tree.GetChildItem(root), ids);
}

void ClearComboList(HWND combo)
{
    // Deleting from the end keeps the remaining indexes valid; an error count of -1 starts at -2
    // and skips the loop.
    for (LRESULT i = ::SendMessageW(combo, CB_GETCOUNT, 0, 0) - 1; i >= 0; --i)
        ::SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
}
