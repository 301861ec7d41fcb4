#pragma once
#include <windows.h>
#include "checktreectrl.h"

class COleDropSource;

// What the parent gives for a drag: bytes it allocated with new[] (the tree frees them with
// delete[]), their count and the clipboard format they are offered under.
struct TreeDragData {
    BYTE* pData;
    UINT32 nSize;
    UINT32 nFormat;
};

// A check tree whose items are dragged to other windows through OLE, telling its parent about
// clicks, right clicks and check changes with message numbers the parent chooses (0: none).
class CDragCheckTreeCtrl : public CTreeCtrl {
public:
    CDragCheckTreeCtrl();

    void SetItemCheckState(HTREEITEM item, UINT state, UINT mask, BOOL push);
    BOOL IsItemChecked(HTREEITEM item) const { return GetTreeCheckIndex(*this, item) == kTreeChecked; }

    UINT m_uHitFlags;
    // wParam the item, lParam a TreeDragData*; a non-zero answer cancels the drag.
    UINT m_uBeginDragMessage;
    UINT m_uRightClickMessage;
    BYTE m_bDragging;
    // wParam the item, lParam its new index.
    UINT m_uCheckMessage;
    // wParam the item (may be null), lParam 1 when the click toggled its check box.
    UINT m_uClickMessage;
    // The drag's source; null: the layer's own (follows the mouse buttons).
    COleDropSource* m_pDropSource;

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void ToParent(UINT message, WPARAM wParam, LPARAM lParam);
    void BeginDrag(HTREEITEM item);
};
