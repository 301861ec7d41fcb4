#pragma once
#include <windows.h>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>
#include "ctreectrl.h"
#include "cstring.h"
#include "devices/devstore.h"
#include "devices/devtreefill.h"

class CDevBase;
class CDevGroup;
struct DevTreeIndex;

// One rebuild: the store read once, its devices and groups handed out by the group item each will
// hang below. Every group and device gets an item: what no walk from the root reaches (a parent the
// list does not hold, a ring of parents, a device in an unknown group) hangs below the root, so the
// tree holds the devices the store counts. A group with the root's own id 0 gets no item: its devices
// and groups are the root's. Every walk keeps its own stack: a chain of groups thousands deep must
// not use up the thread's. `index` (null: a tree nobody registered) is filled as items are made;
// `counts`: root and group texts end with "(online/total)".
class CDevTreeBuilder {
public:
    CDevTreeBuilder(CTreeCtrl* tree, DevTreeIndex* index, int showChannels, int showAlarmIcons, bool counts);

    // The root's text: with counts, computed over what the tree will hold, so that no item's text
    // is set twice (setting a text costs the tree control a pass over every visible item).
    CString RootText(const CString& name);
    void Collect(CDevStore& store, int alarmOnly);
    bool IsLarge() const { return m_bLarge; }
    // Every item below the root, each item's children in their sorted order (groups before devices).
    // The tree control finds an item by a scan of every item made before it, on each call that names
    // one, and deletes a tree depth first, each item's children before it: the groups come first, so
    // that a device's parent is found among them, and the devices follow group by group in the order
    // they are deleted in, so that a rebuild's delete finds each of them among the first items left.
    // The result is the same tree. Channels and expansion wait for Finish.
    void AddChildren(HTREEITEM root);
    // A large registered tree makes its group items a slice at a time too, before its devices: the
    // walk of AddChildren, begun here and gone on with by the fill (MakeGroupsLater). Every device is
    // in the index from here on, with a null item until it is made, so that the counts count it.
    bool FillsLater() const { return m_bFillLater; }
    void BeginChildren(HTREEITEM root);
    // Makes up to `count` group items; true once every group has its item and the devices are
    // handed out (to the fill, or made at once when nothing fills later).
    bool AddGroupItems(size_t count);
    // What AddChildren left for later: the device items of a large registered tree.
    std::unique_ptr<CDevTreeFill> TakeFill() { return std::move(m_pFill); }
    // The fill of a builder begun with BeginChildren, owning the builder: it makes the group items
    // left, then the devices.
    static std::unique_ptr<CDevTreeFill> MakeGroupsLater(std::unique_ptr<CDevTreeBuilder> builder);
    // The channel items, then the groups and the root expanded. Channels made after all groups and
    // devices, and expanding once everything exists, keep a fleet's rebuild from growing with the
    // square of its items. In a large tree a device's channels are made when it first expands
    // (MakeWaitingChannels): each would cost a scan of every device made before it.
    void Finish(HTREEITEM root);

    // A large tree: more devices than this. Its channel items wait until their device expands, its
    // groups are not expanded by the rebuild and, registered, its group and then its device items are
    // made a slice at a time from the message loop (CDevTreeFill).
    static constexpr size_t kLargeTreeDevices = 4096;

private:
    static constexpr int kRootGroup = 0;

    struct Counts {
        int online = 0;
        int total = 0;
    };

    // The group item each group hangs below (m_parentOf). A walk from the root takes every group
    // whose chain of parents leads there; then each group whose parent the list does not hold
    // stands at the top with what hangs below it; what is left lies on (or below) a ring of parents,
    // and the ring's lowest id stands at the top for it. The walks go in group id order: the same
    // list gives the same tree.
    void PlaceGroups(const GroupObjectMap& groups);
    // The children of one parent id, each with what its sort reads computed once, sorted.
    std::vector<DevTreeEntry> Entries(int parentId);
    // The online and total devices below every group (m_groupCounts) and below the root: each
    // group's own devices, then, deepest groups first, each group's sums added to its parent's.
    Counts CountAll();
    DevItemStyle Style() const;
    // The devices of each group item made, in the order a delete of the tree reaches them.
    void HandOutDevices();

    struct Level {
        HTREEITEM item;
        int id;
        std::vector<DevTreeEntry> entries;
        size_t next;
    };
    HTREEITEM m_root = nullptr;
    bool m_bRootExpanded = false;
    std::vector<Level> m_path;
    std::vector<std::pair<HTREEITEM, int>> m_deleteOrder;

    CTreeCtrl* m_pTree;
    DevTreeIndex* m_pIndex;
    int m_nShowChannels;
    int m_nShowAlarmIcons;
    int m_nCheck;
    std::unordered_map<int, int> m_parentOf;
    std::unordered_map<int, std::vector<CDevGroup*>> m_childGroups;
    std::unordered_map<int, std::vector<CDevBase*>> m_childDevices;
    std::unordered_map<int, std::vector<DevTreeEntry>> m_devicesOf;
    std::vector<std::pair<HTREEITEM, CDevBase*>> m_devices;
    std::vector<HTREEITEM> m_expand;
    size_t m_nDevices = 0;
    bool m_bLarge = false;
    bool m_bLazyChannels = false;
    bool m_bFillLater = false;
    std::unique_ptr<CDevTreeFill> m_pFill;
    CDevTreeFill* m_pFillTarget = nullptr;  // the fill that owns this builder (MakeGroupsLater)
    bool m_bCounts;
    std::unordered_map<int, Counts> m_groupCounts;
};
