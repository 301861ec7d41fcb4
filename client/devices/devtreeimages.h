#pragma once
#include <windows.h>
#include "cimagelist.h"
#include <vector>
#include "clistctrl.h"
#include "ctreectrl.h"

// The device trees' image lists: the 19 item icons (18 x 16, white transparent) and the four
// check-box states (13 x 13, `mask` transparent). False when the bitmap resource is missing.
bool LoadDeviceIcons(CImageList& icons);
bool LoadCheckStates(CImageList& states, COLORREF mask);
// A list of device rows given its own list of the item icons (small images): the list view owns it
// and destroys it with itself, so no window keeps or destroys it a second time. False when the
// bitmap resource is missing.
bool GiveDeviceIcons(CListCtrl& list);

// Gives a tree our check boxes, or takes them away: the system's own check-box style goes first
// (with it the tree would toggle items itself), then the state image list is set or cleared.
void SetTreeCheckBoxes(CTreeCtrl& tree, CImageList* states);

// The ids of the checked device items (state image 3) in tree order, from the root's children;
// other items are searched below, device items are not (their channels have no boxes).
void CollectCheckedDevices(const CTreeCtrl& tree, std::vector<int>& ids);
// Deletes the list entries of a drop-down combo one by one: resetting would also empty its text.
void ClearComboList(HWND combo);
