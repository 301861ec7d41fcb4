#pragma once
#include <windows.h>
#include <unordered_map>
#include <unordered_set>
#include "ctreectrl.h"

// What a registered device tree keeps of its items so that a lookup is no walk over the tree: filled
// by each rebuild (and the slices of a large one) and kept by the alarm-only inserts and removals.
struct DevTreeIndex {
    // Id -> item of every device and group item of the tree.
    std::unordered_map<int, HTREEITEM> m_deviceItems;
    std::unordered_map<int, HTREEITEM> m_groupItems;
    // Device id -> the item its item was made below (device items never move), so that a status
    // change reaches the parent without asking the tree control.
    std::unordered_map<int, HTREEITEM> m_deviceParents;
    // Group id -> the id of the group whose item it hangs below (0: the root). Not always the
    // group's own parent: a group whose parents never lead to the root hangs below the root.
    std::unordered_map<int, int> m_groupParents;
    // What the registry last gave the items, so that a device change that alters nothing costs the
    // tree control no call (under Wine every call with an item scans the whole item list): the icon
    // of each device item, and the devices whose channel items all show the plain channel icon 7.
    // A device missing from either is read from the tree.
    std::unordered_map<int, int> m_deviceIcons;
    std::unordered_set<int> m_plainChannels;
};
