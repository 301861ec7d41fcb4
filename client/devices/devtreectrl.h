#pragma once
#include <windows.h>
#include <unordered_map>
#include <vector>
#include "dragchecktreectrl.h"

// The device tree panel's tree: a drag-and-check tree that keeps the check box (state image index) of
// every item it has seen given one, and answers a read of that state itself. Under Wine each call of
// the tree control that names an item scans every item of the tree; a fleet's status batch reads a box
// per record and every child of every parent it touched. A write that gives an item the box it has
// already is not passed on either. Every write goes through this window's procedure (inserts, sets,
// deletes), so what is kept is what the control holds; while the tree has TVS_CHECKBOXES the control
// changes boxes by itself, and nothing is kept.
class CDevTreeCtrl : public CDragCheckTreeCtrl {
public:
    // Between these (nested), a set of an item's icon or box alone waits, merged with whatever else
    // waits for the item, until the last Release or until any other message reaches the tree (which
    // then sees every waiting set made first): a batch that changes an item's icon and box costs the
    // control one call for the item, not one per set.
    void HoldItemLooks() { ++m_nHold; }
    void ReleaseItemLooks();
    // The item's check box (state image index), as a read of TVM_GETITEMSTATE answers it, without a
    // message when it is kept (a fleet's batch reads one per record).
    int GetItemBox(HTREEITEM item);
    // Sets it as a TVM_SETITEMW of the box alone does; while looks are held, without a message.
    void SetItemBox(HTREEITEM item, int index);
    // Sets the item's icon (and its selected icon) as SetItemImage does; held, without a message.
    void SetItemIcon(HTREEITEM item, int icon);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Looks {
        UINT mask;
        int image;
        int selectedImage;
        int box;
    };
    bool Keeps();
    // The set of an icon or a box alone, kept to wait: false when it is not one or nothing holds.
    bool Wait(const TVITEMW& item);
    void SetLooks(TVITEMW& item);
    void SetWaitingLooks();
    std::unordered_map<HTREEITEM, int> m_checks;
    int m_nHold = 0;
    std::vector<HTREEITEM> m_waitingOrder;
    std::unordered_map<HTREEITEM, Looks> m_waiting;
};
