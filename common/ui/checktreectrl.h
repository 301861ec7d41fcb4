#pragma once
#include <windows.h>
#include "ctreectrl.h"

// Check states are the tree's state image index: 0 no check box, 1 unchecked, 2 mixed, 3 checked.
// The tree needs a state image list of four images and no TVS_CHECKBOXES style.
enum { kTreeNoCheck = 0, kTreeUnchecked = 1, kTreeMixed = 2, kTreeChecked = 3 };

int GetTreeCheckIndex(const CTreeCtrl& tree, HTREEITEM item);
void SetTreeCheckIndex(CTreeCtrl& tree, HTREEITEM item, int index);
// Every descendant that has a check box gets the index; items without one are passed through.
void PushTreeCheckIndex(CTreeCtrl& tree, HTREEITEM item, int index);
// A parent follows its children: the same index when all children with a check box agree,
// else it and every ancestor with a check box become mixed.
void UpdateTreeCheckParents(CTreeCtrl& tree, HTREEITEM item, int index);
// 3 becomes 1, anything else 3.
int ToggledTreeCheckIndex(int index);

// A tree of three-state check boxes. The owner's change message (wParam 0, lParam 0) follows
// every check-state operation.
class CCheckTreeCtrl : public CTreeCtrl {
public:
    CCheckTreeCtrl();

    void SetItemCheckStateEx(HTREEITEM item, UINT state, UINT mask, BOOL push);
    BOOL IsItemChecked(HTREEITEM item) const { return GetTreeCheckIndex(*this, item) == kTreeChecked; }

    UINT m_uHitFlags;
    UINT m_uChangeMessage;

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
