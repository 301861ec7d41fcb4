#pragma once
#include <windows.h>
#include <cstddef>
#include <unordered_map>
#include "dragchecktreectrl.h"

// The device tree panel's tree: a drag-and-check tree that keeps the check box (state image index) of
// every item it has seen given one, and answers a read of that state itself. Under Wine each call of
// the tree control that names an item scans every item of the tree; a fleet's status batch reads a box
// per record and every child of every parent it touched. A write that gives an item the box it has
// already is not passed on either. Every write goes through this window's procedure (inserts, sets,
// deletes), so what is kept is what the items hold; while the tree has TVS_CHECKBOXES the control
// changes boxes by itself, and nothing is kept.
//
// The icons and boxes a batch sets (between HoldItemLooks and ReleaseItemLooks) reach the control only
// for the items it shows, or whose box comes or goes (the item's layout changes): the others wait
// here until the control shows them (they are given it before each paint), they are read (a read of
// an item's image or state, a drag image) or set again. A fleet's batch costs the control a call per
// shown row, not one per changed vehicle.
class CDevTreeCtrl : public CDragCheckTreeCtrl {
public:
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
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    struct Looks {
        UINT mask;
        int image;
        int selectedImage;
        int box;
        int shownBox;  // the box the control holds (-1: not known)
    };
    bool Keeps();
    // The set of an icon or a box alone, kept to wait: false when it is not one or nothing holds.
    bool Wait(const TVITEMW& item);
    void SetLooks(TVITEMW& item);
    // A box that comes or goes moves the item's icon and text: the control must know it at once.
    static bool MovesLayout(const Looks& looks);
    // Gives the control what waits for one item, for the items it shows, for those whose layout
    // changes, or for all.
    void SetWaitingLooks(HTREEITEM handle);
    void SetShownLooks();
    void SetLayoutLooks();
    void SetWaitingLooksWhere(bool layoutOnly);
    void Forget(HTREEITEM handle);
    std::unordered_map<HTREEITEM, int> m_checks;
    int m_nHold = 0;
    std::unordered_map<HTREEITEM, Looks> m_waiting;
    size_t m_nLayoutWaiting = 0;
};
