#pragma once
#include <windows.h>
#include <unordered_map>
#include "dragchecktreectrl.h"

// The device tree panel's tree: a drag-and-check tree that keeps the check box (state image index) of
// every item it has seen given one, and answers a read of that state itself. Under Wine each call of
// the tree control that names an item scans every item of the tree; a fleet's status batch reads a box
// per record and every child of every parent it touched. A write that gives an item the box it has
// already is not passed on either. Every write goes through this window's procedure (inserts, sets,
// deletes), so what is kept is what the control holds; while the tree has TVS_CHECKBOXES the control
// changes boxes by itself, and nothing is kept.
class CDevTreeCtrl : public CDragCheckTreeCtrl {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool Keeps();
    std::unordered_map<HTREEITEM, int> m_checks;
};
