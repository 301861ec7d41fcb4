/*
 * Turns the store's flat maps into tree items, all groups first and then the devices below them.
 * The calls have an order: Collect gathers and places everything, RootText computes the counts
 * that the group texts read, AddChildren (or BeginChildren and repeated AddGroupItems) makes the
 * items, and Finish adds channels and expands. For a large tree with an index, the devices go to a
 * CDevTreeFill instead of becoming items here, and MakeGroupsLater hands it the making of the
 * groups as well. The builder works on the store's own objects, so no merge may delete them while
 * it runs.
 */
#include "devices/devtreebuilder.h"
#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include "devices/devbase.h"
#include "devices/devgroup.h"
#include "devices/devtreeindex.h"
#include "devices/devtreeitems.h"

namespace {
// Order below one parent: groups, then online devices, then offline ones, with the lower type
// first and the name last. An online device of type 3 thus precedes an offline one of type 1.
// AddGroupItems relies on the groups coming first.
int CompareEntries(const DevTreeEntry& a, const DevTreeEntry& b)
{
    if (a.group && b.device)
        return -1;
    if (a.device && b.group)
        return 1;
    if (a.device) {
        if (a.online != b.online)
            return a.online ? -1 : 1;
        if (a.type != b.type)
            return a.type < b.type ? -1 : 1;
    }
    return CompareDevTreeNames(a.name, b.name);
}
}

CDevTreeBuilder::CDevTreeBuilder(CTreeCtrl* tree, DevTreeIndex* index, int showChannels, int showAlarmIcons, bool counts)
    : m_pTree(tree), m_pIndex(index), m_nShowChannels(showChannels), m_nShowAlarmIcons(showAlarmIcons),
      m_nCheck(DevTreeHasCheckBoxes(tree) ? 1 : 0), m_bCounts(counts)
{
}

CString CDevTreeBuilder::RootText(const CString& name)
{
    if (!m_bCounts)
        return name;
    // CountAll also fills m_groupCounts, so with counts on this must run after Collect and before
    // the group items are made.
    Counts all = CountAll();
    return DevTreeCountText(name, all.online, all.total);
}

void CDevTreeBuilder::Collect(CDevStore& store, int alarmOnly)
{
    GroupObjectMap groups;
    DevObjectMap devices;
    store.Lock();
    store.CopyGroupMap(groups);
    store.CollectDeviceObjects(devices, DEV_ONLINE_MASK_ONLINE | DEV_ONLINE_MASK_OFFLINE, DEV_MASK_ALL,
                               DEV_MASK_ALL);
    store.Unlock();
    // The root item stands for this id; left in, the group could appear again below it.
    groups.erase(kRootGroup);
    // From here on m_parentOf tells where a group stands, which can differ from the parent in its
    // record.
    PlaceGroups(groups);
    for (const auto& g : groups)
        m_childGroups[m_parentOf[g.first]].push_back(g.second);
    for (const auto& d : devices) {
        CDevBase* device = d.second;
        if (alarmOnly && device->GetAlarmFlag() == 0)
            continue;
        if (!CDevStore::PassesFilter(device, DEV_ONLINE_MASK_ONLINE | DEV_ONLINE_MASK_OFFLINE, DEV_MASK_ALL,
                                     DEV_MASK_ALL))
            continue;
        int parent = device->GetParentGroupId();
        // A device whose group is not in the map goes directly below the root instead of being
        // lost.
        m_childDevices[groups.count(parent) ? parent : kRootGroup].push_back(device);
        ++m_nDevices;
    }
    // Counted after the filters, so an alarm-only tree of a large fleet can still be built as a
    // small one.
    m_bLarge = m_nDevices > kLargeTreeDevices;
    m_bLazyChannels = m_nShowChannels && m_bLarge;
    // A tree nobody registered has nobody to ask for its waiting items: it is made at once.
    m_bFillLater = m_bLarge && m_pIndex;
}

void CDevTreeBuilder::AddChildren(HTREEITEM root)
{
    BeginChildren(root);
    // The largest size_t as the limit makes all the groups in one call.
    AddGroupItems(static_cast<size_t>(-1));
}

void CDevTreeBuilder::BeginChildren(HTREEITEM root)
{
    m_root = root;
    m_path.clear();
    m_deleteOrder.clear();
    m_path.push_back({root, kRootGroup, Entries(kRootGroup), 0});
    if (m_bFillLater) {
        m_pFill.reset(new CDevTreeFill(Style()));
        // Each group's parent now, its item as it is made: the counts reach the groups made first
        // through those still waiting.
        if (m_pIndex) {
            for (const auto& parent : m_parentOf)
                m_pIndex->m_groupParents[parent.first] = parent.second;
            // Each device is entered with a null item, which marks it as known but not made yet.
            // Reserving first avoids repeated rehashing.
            m_pIndex->m_deviceItems.reserve(m_pIndex->m_deviceItems.size() + m_nDevices);
            for (const auto& parent : m_childDevices)
                for (CDevBase* device : parent.second)
                    m_pIndex->m_deviceItems[device->GetId()] = nullptr;
        }
    }
}

// A depth-first walk on a stack of its own, m_path, so that it can stop after count items and
// resume at the next call; true means finished. With groups A (holding B) and C and a count of 2,
// the first call makes A and B and returns false; the second closes both, makes C and returns
// true.
bool CDevTreeBuilder::AddGroupItems(size_t count)
{
    if (m_path.empty())
        return true;
    for (size_t made = 0; !m_path.empty() && made < count;) {
        Level& level = m_path.back();
        // Groups are sorted first, so the first entry that is not a group means only devices are
        // left and the level can close. Closing does not use up any of count.
        if (level.next == level.entries.size() || !level.entries[level.next].group) {
            if (level.item != m_root)
                m_expand.push_back(level.item);
            // Levels close from the inside out: the example above gives B, A, C and then the root.
            m_deleteOrder.emplace_back(level.item, level.id);
            m_devicesOf[level.id].assign(level.entries.begin() + static_cast<std::ptrdiff_t>(level.next),
                                         level.entries.end());
            m_path.pop_back();
            continue;
        }
        // A copy, because level refers into m_path and the push that ends this pass may move its
        // elements.
        const DevTreeEntry e = level.entries[level.next++];
        CString text = e.name;
        if (m_bCounts) {
            const Counts& c = m_groupCounts[e.group->GetId()];
            text = DevTreeCountText(e.name, c.online, c.total);
        }
        // A group whose devices wait shows its button all the same.
        const int children = m_bFillLater && m_childDevices.count(e.group->GetId()) ? 1 : -1;
        HTREEITEM groupItem = InsertDevTreeItem(m_pTree, level.item, text, DevTreeImage::kGroup,
                                                reinterpret_cast<LPARAM>(e.group), m_nCheck, children);
        ++made;
        // A root expands only once it has a child: the groups show below it as they come.
        if (m_bFillLater && level.item == m_root && !m_bRootExpanded) {
            m_bRootExpanded = true;
            m_pTree->Expand(m_root, TVE_EXPAND);
        }
        if (m_pIndex) {
            m_pIndex->m_groupItems[e.group->GetId()] = groupItem;
            // The place given by PlaceGroups, not the record's parent, so that the index agrees
            // with the tree.
            m_pIndex->m_groupParents[e.group->GetId()] = m_parentOf[e.group->GetId()];
        }
        m_path.push_back({groupItem, e.group->GetId(), Entries(e.group->GetId()), 0});
    }
    if (!m_path.empty())
        return false;
    // Devices follow only when the last group item exists.
    HandOutDevices();
    return true;
}

void CDevTreeBuilder::HandOutDevices()
{
    // After MakeGroupsLater the fill is no longer held here and is reached through m_pFillTarget.
    // With neither pointer set, the items are made at once.
    CDevTreeFill* fill = m_pFill ? m_pFill.get() : m_pFillTarget;
    for (const auto& parent : m_deleteOrder) {
        std::vector<DevTreeEntry>& devices = m_devicesOf[parent.second];
        if (fill) {
            fill->AddGroup(parent.first, std::move(devices));
        } else {
            for (const DevTreeEntry& e : devices) {
                HTREEITEM item = MakeDeviceItem(Style(), parent.first, e.device, e.name);
                // Remembered for Finish, which adds the channel items. Lazy channels are not made
                // there, so nothing is kept for them.
                if (m_nShowChannels && !m_bLazyChannels && item)
                    m_devices.emplace_back(item, e.device);
            }
        }
        m_devicesOf.erase(parent.second);
    }
    m_deleteOrder.clear();
}

std::unique_ptr<CDevTreeFill> CDevTreeBuilder::MakeGroupsLater(std::unique_ptr<CDevTreeBuilder> builder)
{
    // Only BeginChildren makes a fill, and only for a large tree with an index. Without one, the
    // builder is destroyed when this call returns.
    std::unique_ptr<CDevTreeFill> fill = builder->TakeFill();
    if (!fill)
        return fill;
    // The fill gives the devices to itself as the builder hands them out: the builder keeps a
    // pointer to it, and the fill owns the builder until the last group is made.
    CDevTreeFill* target = fill.get();
    builder->m_pFillTarget = target;
    // A shared_ptr keeps the lambda copyable, which a captured unique_ptr would not.
    std::shared_ptr<CDevTreeBuilder> owned(builder.release());
    fill->MakeGroupsFirst([owned](size_t count) { return owned->AddGroupItems(count); });
    return fill;
}

void CDevTreeBuilder::Finish(HTREEITEM root)
{
    for (const auto& d : m_devices) {
        int count = d.second->GetChannelCount();
        // Stays true when there are no channels, so such a device is entered as plain too.
        bool plain = true;
        for (int i = 0; i < count; ++i) {
            int icon = DevTreeChannelIcon(d.second, i);
            plain = plain && icon == DevTreeImage::kPlainChannel;
            InsertDevTreeItem(m_pTree, d.first, d.second->GetChannelName(i), icon, i, 0);
        }
        if (plain && m_pIndex)
            m_pIndex->m_plainChannels.insert(d.second->GetId());
    }
    // Expanded, a large tree's every item would be measured (its text drawn to a memory DC) as
    // the tree shows: seconds for a fleet. Its groups stay closed until the operator opens them.
    if (!m_bLarge)
        for (HTREEITEM item : m_expand)
            m_pTree->Expand(item, TVE_EXPAND);
    m_pTree->Expand(root, TVE_EXPAND);
}

// Gives each group one place below the root, without cycles, even when the parent ids are broken.
// Groups reachable from the root come first, then those whose parent is missing, then rings. A
// walk from the root alone would never meet the last two kinds, and their items and counts would
// be missing.
void CDevTreeBuilder::PlaceGroups(const GroupObjectMap& groups)
{
    std::unordered_map<int, std::vector<int>> byParent;
    for (const auto& g : groups)
        byParent[g.second->GetParentId()].push_back(g.first);
    std::unordered_set<int> reached;
    auto walkFrom = [&](int top) {
        std::vector<int> stack(1, top);
        while (!stack.empty()) {
            int id = stack.back();
            stack.pop_back();
            auto children = byParent.find(id);
            if (children == byParent.end())
                continue;
            for (int child : children->second) {
                // Already placed: a ring leads back to its start, and the first place holds.
                if (!reached.insert(child).second)
                    continue;
                m_parentOf[child] = id;
                stack.push_back(child);
            }
        }
    };
    auto standAtTop = [&](int id) {
        // Marked before the walk, so a ring that leads back here cannot put the group below its
        // own descendant.
        reached.insert(id);
        m_parentOf[id] = kRootGroup;
        walkFrom(id);
    };
    walkFrom(kRootGroup);
    // With its parent absent, the group moves to the top and takes its whole subtree along.
    for (const auto& g : groups)
        if (!reached.count(g.first) && !groups.count(g.second->GetParentId()))
            standAtTop(g.first);
    for (const auto& g : groups) {
        if (reached.count(g.first))
            continue;
        // Up the parents until one repeats: that one is on the ring. (Every parent up there is a
        // group not reached yet, or this one would have been.)
        auto parentOf = [&](int id) {
            auto found = groups.find(id);
            return found == groups.end() ? kRootGroup : found->second->GetParentId();
        };
        std::unordered_set<int> seen;
        int id = g.first;
        while (seen.insert(id).second)
            id = parentOf(id);
        if (id == kRootGroup) {
            standAtTop(g.first);
            continue;
        }
        // Cutting the ring at its lowest id makes the result independent of where the search
        // began. With 5 below 7, 7 below 9 and 9 below 7, the search from 5 stops at 7; 7 is also
        // the lowest, so it moves to the top with 5 and 9 below it.
        int lowest = id;
        for (int on = parentOf(id); on != id && on != kRootGroup; on = parentOf(on))
            lowest = std::min(lowest, on);
        standAtTop(lowest);
    }
}

std::vector<DevTreeEntry> CDevTreeBuilder::Entries(int parentId)
{
    std::vector<DevTreeEntry> entries;
    auto groups = m_childGroups.find(parentId);
    if (groups != m_childGroups.end())
        for (CDevGroup* g : groups->second)
            entries.push_back({g, nullptr, 0, 0, g->GetDisplayName()});
    // The online value is reduced to 0 or 1, so that two different nonzero values do not separate
    // devices in the sort.
    auto devices = m_childDevices.find(parentId);
    if (devices != m_childDevices.end())
        for (CDevBase* d : devices->second)
            entries.push_back({nullptr, d, d->GetOnline() ? 1 : 0, d->GetType(), d->GetName()});
    // Stable, so entries that compare equal keep the order they were collected in, which is by id.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DevTreeEntry& a, const DevTreeEntry& b) { return CompareEntries(a, b) < 0; });
    return entries;
}

// The list holds each group after its parent, so going through it backwards completes a group
// before it is added to the one above. A child with 2 of 3 devices online below a group with 1 of
// 2 of its own gives that group 3 of 5.
CDevTreeBuilder::Counts CDevTreeBuilder::CountAll()
{
    std::vector<int> order;
    std::vector<int> stack(1, kRootGroup);
    while (!stack.empty()) {
        int id = stack.back();
        stack.pop_back();
        order.push_back(id);
        auto groups = m_childGroups.find(id);
        if (groups != m_childGroups.end())
            for (CDevGroup* g : groups->second)
                stack.push_back(g->GetId());
    }
    std::unordered_map<int, Counts> sums;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Counts& own = sums[*it];
        auto devices = m_childDevices.find(*it);
        if (devices != m_childDevices.end()) {
            for (CDevBase* d : devices->second) {
                ++own.total;
                own.online += d->GetOnline() ? 1 : 0;
            }
        }
        if (*it == kRootGroup)
            continue;
        m_groupCounts[*it] = own;
        // This may insert and rehash, but an unordered_map does not move its elements, so own
        // stays valid.
        Counts& parent = sums[m_parentOf[*it]];
        parent.online += own.online;
        parent.total += own.total;
    }
    return sums[kRootGroup];
}

// The fill and the items made at once get their settings from here, so both kinds are made alike.
DevItemStyle CDevTreeBuilder::Style() const
{
    return {m_pTree, m_pIndex, m_nShowChannels, m_nShowAlarmIcons, m_nCheck, m_bLazyChannels};
}
