#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>
#include "ctreectrl.h"
#include "cstring.h"

class CDevBase;
class CDevGroup;
struct DevTreeIndex;

// One child of a device tree item, with what its sort reads computed once: a group or a device.
struct DevTreeEntry {
    CDevGroup* group;
    CDevBase* device;
    int online;
    int type;
    CString name;
};

// How a rebuild makes the device items of one tree.
struct DevItemStyle {
    CTreeCtrl* tree;
    DevTreeIndex* index;  // the registered tree's; null: a tree nobody registered
    int showChannels;
    int showAlarmIcons;
    int checkIndex;     // the check box state image of a new item (0: the tree has none)
    bool lazyChannels;  // the channel items wait until the device first expands
};

// A tree item at the end of `parent`'s children; `children` 1 shows the expand button before the item
// has children, -1 leaves it to them.
HTREEITEM InsertDevTreeItem(CTreeCtrl* tree, HTREEITEM parent, LPCWSTR text, int image, LPARAM data, int checkIndex,
                            int children = -1);
// A device's item (without channels), noted in the tree's index.
HTREEITEM MakeDeviceItem(const DevItemStyle& style, HTREEITEM parent, CDevBase* device, const CString& name);

// The items a rebuild of a large tree leaves for later: first, where the rebuild left them, the group
// items (all at once when a device or a group is asked for, or a group expands, before they are all
// made), then the device items, group by group in the order the tree control deletes them: made a
// slice at a time from the message loop, and a group's all at once when one of its devices is asked
// for or the group expands. Until made, a device has a null item in its tree's index, so that
// whatever counts the tree's devices counts it. Main thread only; the groups' items must live as
// long as the object.
class CDevTreeFill {
public:
    explicit CDevTreeFill(const DevItemStyle& style) : m_style(style) {}

    // `makeGroups` makes up to the count it is given of the group items left, answering true once
    // none is left (it has then given every group's devices to AddGroup); called before any device.
    void MakeGroupsFirst(std::function<bool(size_t)> makeGroups) { m_makeGroups = std::move(makeGroups); }
    // Makes every group item left; false when none was left.
    bool MakeAllGroups();
    // The devices of one group item, in their order below it.
    void AddGroup(HTREEITEM item, std::vector<DevTreeEntry> devices);
    bool IsDone() const { return !m_makeGroups && m_nNext >= m_groups.size(); }
    bool AreGroupsWaiting() const { return static_cast<bool>(m_makeGroups); }
    // Makes devices until `ms` milliseconds have gone by (at least one step's worth); true when none is
    // left. Drawing is held once for the whole slice.
    bool MakeFor(uint32_t ms);
    // Devices made between two looks at the clock.
    static const size_t kClockStep = 64;
    // The rest of the group of a waiting device, or of a group item; false when none waits there.
    bool MakeGroupOf(int deviceId);
    bool MakeGroup(HTREEITEM item);

private:
    struct Group {
        HTREEITEM item;
        std::vector<DevTreeEntry> devices;
        size_t made;
        bool done;
    };
    // Makes up to `count` devices of group `index`; how many it made. Drawing is the caller's to hold.
    size_t Make(size_t index, size_t count);
    // Makes up to `count` devices in group order; drawing is the caller's to hold.
    void MakeNext(size_t count);
    // Makes what is left of group `index`; true.
    bool MakeRest(size_t index);

    // Up to `count` group items; true when none is left. Drawing is the caller's to hold.
    bool MakeGroups(size_t count);

    DevItemStyle m_style;
    std::function<bool(size_t)> m_makeGroups;
    bool m_bMakingGroups = false;
    std::vector<Group> m_groups;
    size_t m_nNext = 0;
    std::unordered_map<int, size_t> m_groupOfDevice;
    std::unordered_map<HTREEITEM, size_t> m_groupOfItem;
};
