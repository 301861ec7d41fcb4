#pragma once
#include <windows.h>
#include "ctreectrl.h"

class CDevBase;
class CDevGroup;

// What an item of the device tree panel's tree stands for, and what its selection is: read by the
// panel, its menu and its commands.
class CDevTreeSelection {
public:
    explicit CDevTreeSelection(const CTreeCtrl& tree) : m_tree(tree) {}

    // The device of a device item; null for any other item.
    CDevBase* DeviceOf(HTREEITEM item) const;
    // The selected device (channel -1 for a device item) or group; null when the selection has none.
    CDevBase* Device(int& channel) const;
    CDevGroup* Group() const;
    bool IsRoot() const;
    HTREEITEM Item() const { return m_tree.GetSelectedItem(); }

private:
    const CTreeCtrl& m_tree;
};
