/*
 * Keeps the registered device trees and lists in step with the device store: a rebuild makes a
 * tree's items anew, a device change touches just that device's row. Each tree listener carries an
 * index from ids to items, which lookups use in place of a walk through the control. Items left
 * for later are made by a timer in slices, or at once when an expansion or a lookup needs them.
 * Between BeginBatch and EndBatch sorts are collected and run once per parent. The index and the
 * pending sorts hold item handles, so a rebuild drops both along with the items.
 */
#include "devices/devlistenerregistry.h"
#include <algorithm>
#include <memory>
#include <cstddef>
#include <unordered_set>
#include "devices/devbase.h"
#include "devices/devgroup.h"
#include "devices/devstore.h"
#include "devices/devtreebuilder.h"
#include "devices/devtreectrl.h"
#include "devices/devtreefill.h"
#include "devices/devtreeitems.h"

namespace {
// Depth first, each item before what lies below it and that before its next sibling, never below a
// device; its own stack, for groups thousands deep. `visit` answers true to stop at the item.
template <class Visit>
HTREEITEM WalkTreeItems(const CTreeCtrl* tree, HTREEITEM first, Visit visit)
{
    std::vector<HTREEITEM> stack;
    if (first)
        stack.push_back(first);
    while (!stack.empty()) {
        HTREEITEM item = stack.back();
        stack.pop_back();
        // Pushed before the child, so the whole subtree comes off the stack ahead of the sibling.
        // The stack thus holds at most one item per level.
        if (HTREEITEM next = tree->GetNextSiblingItem(item))
            stack.push_back(next);
        if (visit(item))
            return item;
        if (CDevListenerRegistry::IsDeviceTreeItem(tree, item))
            continue;
        if (HTREEITEM child = tree->GetChildItem(item))
            stack.push_back(child);
    }
    return nullptr;
}

const int kRootImage = DevTreeImage::kRoot;
const int kGroupImage = DevTreeImage::kGroup;
const int kPlainChannelImage = DevTreeImage::kPlainChannel;

bool HasCheckBoxes(const CTreeCtrl* tree) { return DevTreeHasCheckBoxes(tree); }

// The tree control passes the items' data here, not their handles, so the comparison works on the
// objects behind the items.
int CALLBACK SortCallback(LPARAM a, LPARAM b, LPARAM) { return CDevListenerRegistry::CompareTreeItems(a, b); }
}

// Counts start switched off; ShowTreeCounts turns them on after registration. A null root text is
// kept as an empty one.
CDevTreeListener::CDevTreeListener(CTreeCtrl* pTree, LPCWSTR rootText, int showChannels, int showAlarmIcons,
                                   CWnd* pOwner, int alarmOnly)
    : CDevListener(pTree, pOwner), m_strRootText(rootText ? rootText : L""), m_nShowAlarmIcons(showAlarmIcons),
      m_nAlarmOnly(alarmOnly), m_nShowChannels(showChannels), m_nShowCounts(0)
{
}

// An alarm change adds or removes the device in an alarm-only tree and refreshes its icon in
// another; a tree without alarm icons ignores it. The refresh passes status 0, which lets a
// changed icon re-sort the siblings.
void CDevTreeListener::OnDeviceChanged(CDevListenerRegistry& registry, CDevBase* device, int alarmChange, int status)
{
    if (!m_pControl || !m_pOwner)
        return;
    if (alarmChange) {
        if (!m_nShowAlarmIcons)
            return;
        if (m_nAlarmOnly)
            registry.ShowAlarmDevice(this, device);
        else
            registry.UpdateDeviceItem(GetTree(), device, 0);
        return;
    }
    // An alarm-only tree that does not hold the device finds no item for it, and nothing changes.
    registry.UpdateDeviceItem(GetTree(), device, status);
}

void CDevTreeListener::Rebuild(CDevListenerRegistry& registry)
{
    registry.RebuildTree(GetTree(), m_strRootText, m_nShowChannels, m_nShowAlarmIcons, m_nAlarmOnly);
}

void CDevListListener::OnDeviceChanged(CDevListenerRegistry&, CDevBase* device, int alarmChange, int)
{
    if (!m_pControl || !m_pOwner || alarmChange || !device)
        return;
    LVFINDINFOW find = {};
    find.flags = LVFI_PARAM;
    // A row's data is the device id, the same key by which Rebuild looks the row up in the store.
    find.lParam = device->GetId();
    int row = GetList()->FindItem(&find);
    if (row < 0)
        return;
    LVITEMW item = {};
    // Only the image is set; the row keeps its text and its place.
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = CDevListenerRegistry::GetDeviceIconIndex(device, 1);
    GetList()->SetItem(&item);
}

void CDevListListener::Rebuild(CDevListenerRegistry&)
{
    if (!m_pControl)
        return;
    CListCtrl* list = GetList();
    CDevStore& store = CDevStore::GetInstance();
    // From the last row up, because a deletion shifts the rows after it, and those have been
    // checked by then. Rows are only removed here: a new device gets none.
    for (int row = list->GetItemCount() - 1; row >= 0; --row)
        if (!store.FindById(static_cast<int>(list->GetItemData(row))))
            list->DeleteItem(row);
}

// A timer callback gets no pointer of ours, so it finds the registry here. StartFillTimer sets it
// and the destructor clears it.
CDevListenerRegistry* CDevListenerRegistry::s_pFilling = nullptr;

// Defined here, where devtreefill.h makes the type behind m_pFill complete.
CDevTreeListener::~CDevTreeListener() = default;

CDevListenerRegistry::~CDevListenerRegistry()
{
    // Killing a timer leaves a tick already in the message queue; with s_pFilling null as well,
    // such a tick does nothing.
    if (m_uFillTimer)
        ::KillTimer(nullptr, m_uFillTimer);
    if (s_pFilling == this)
        s_pFilling = nullptr;
    // The registry owns the listeners, not the controls they point to.
    for (CDevListener* l : m_listeners)
        delete l;
}

CDevListenerRegistry& CDevListenerRegistry::GetInstance()
{
    static CDevListenerRegistry registry;
    return registry;
}

void CDevListenerRegistry::RegisterTree(CTreeCtrl* tree, LPCWSTR rootText, int showChannels, int showAlarmIcons,
                                        CWnd* owner, int alarmOnly)
{
    auto* listener = new CDevTreeListener(tree, rootText, showChannels, showAlarmIcons, owner, alarmOnly);
    // A tree that has items already is indexed at once, so lookups work before its first rebuild.
    // Device parents and icons are not kept by this; they are read from the control while missing.
    if (tree && tree->GetSafeHwnd())
        IndexItems(tree, tree->GetRootItem(), listener);
    m_listeners.push_back(listener);
}

void CDevListenerRegistry::ShowTreeCounts(CTreeCtrl* tree)
{
    // Sets the flag alone: RebuildTree hands it to the builder, so the items keep their present
    // text until then.
    if (CDevTreeListener* listener = FindTreeListener(tree))
        listener->m_nShowCounts = 1;
}

CString CDevListenerRegistry::CountText(const CString& name, int online, int total)
{
    return DevTreeCountText(name, online, total);
}

void CDevListenerRegistry::RegisterList(CListCtrl* list, CWnd* owner)
{
    m_listeners.push_back(new CDevListListener(list, owner));
}

// Needed before a tree's items go, or EndBatch would sort below handles that no longer exist. The
// list keeps the order and the set rejects duplicates; both hold the same keys and are cleaned
// together.
void CDevListenerRegistry::DropPendingSorts(const CWnd* tree)
{
    auto gone = [tree](const std::pair<CTreeCtrl*, HTREEITEM>& key) { return key.first == tree; };
    m_pendingSorts.erase(std::remove_if(m_pendingSorts.begin(), m_pendingSorts.end(), gone), m_pendingSorts.end());
    for (auto it = m_pendingSortKeys.begin(); it != m_pendingSortKeys.end();)
        it = gone(*it) ? m_pendingSortKeys.erase(it) : std::next(it);
}

void CDevListenerRegistry::Unregister(CWnd* control)
{
    DropPendingSorts(control);
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if ((*it)->GetControl() == control) {
            // The window going next deletes its items: a deep chain is cut first.
            auto* listener = dynamic_cast<CDevTreeListener*>(*it);
            if (listener && listener->GetTree() && listener->GetTree()->GetSafeHwnd()) {
                // The fill goes before the cut, so that nothing is left that could make items in a
                // tree being taken apart.
                listener->m_pFill.reset();
                CutDeepChains(listener->GetTree(), *listener);
            }
            delete *it;
            m_listeners.erase(it);
            // The erase has made the iterator invalid, so the loop must end here. A control
            // registered twice loses its first listener only.
            return;
        }
    }
}

// Null for an unregistered control, and also for one registered as a list, where the cast fails.
CDevTreeListener* CDevListenerRegistry::FindTreeListener(const CTreeCtrl* tree) const
{
    for (CDevListener* l : m_listeners)
        if (l->GetControl() == tree)
            return dynamic_cast<CDevTreeListener*>(l);
    return nullptr;
}

// An item's image decides how its data is read: as a device, as a group, or not at all. The
// visitor answers false throughout, so the walk reaches every group and device, and emplace keeps
// the first item where an id occurs twice.
void CDevListenerRegistry::IndexItems(CTreeCtrl* tree, HTREEITEM first, CDevTreeListener* listener)
{
    WalkTreeItems(tree, first, [&](HTREEITEM item) {
        if (IsDeviceTreeItem(tree, item)) {
            auto* device = reinterpret_cast<CDevBase*>(tree->GetItemData(item));
            if (device)
                listener->m_deviceItems.emplace(device->GetId(), item);
            return false;
        }
        if (IsGroupItem(tree, item)) {
            auto* group = reinterpret_cast<CDevGroup*>(tree->GetItemData(item));
            if (group) {
                listener->m_groupItems.emplace(group->GetId(), item);
                HTREEITEM parent = tree->GetParentItem(item);
                auto* above = parent && IsGroupItem(tree, parent) ? reinterpret_cast<CDevGroup*>(tree->GetItemData(parent))
                                                                 : nullptr;
                // Parent id 0 stands for "directly below the root"; CutDeepChains and
                // GetItemParents read it that way.
                listener->m_groupParents.emplace(group->GetId(), above ? above->GetId() : 0);
            }
        }
        return false;
    });
}

void CDevListenerRegistry::RebuildTree(CTreeCtrl* tree, LPCWSTR rootText, int showChannels, int showAlarmIcons,
                                       int alarmOnly)
{
    if (!tree || !tree->GetSafeHwnd())
        return;
    CAutoLock guard(&m_lock);
    DropPendingSorts(tree);
    CDevTreeListener* listener = FindTreeListener(tree);
    // Redrawing stays off until the new items stand, so the tree does not paint each deletion and
    // insertion.
    tree->SetRedraw(FALSE);
    if (listener) {
        listener->m_pFill.reset();
        // The cut works from the index and so comes before the maps are cleared. After
        // DeleteAllItems every handle in them would be dead.
        CutDeepChains(tree, *listener);
        listener->m_deviceItems.clear();
        listener->m_deviceParents.clear();
        listener->m_groupItems.clear();
        listener->m_groupParents.clear();
        listener->m_deviceIcons.clear();
        listener->m_plainChannels.clear();
    }
    tree->DeleteAllItems();
    std::unique_ptr<CDevTreeBuilder> builder(
        new CDevTreeBuilder(tree, listener, showChannels, showAlarmIcons, listener && listener->m_nShowCounts));
    builder->Collect(CDevStore::GetInstance(), alarmOnly);
    // A root whose groups are made later shows its button, and expands, before they are.
    const bool later = builder->FillsLater();
    HTREEITEM root = InsertDevTreeItem(tree, TVI_ROOT, builder->RootText(rootText ? rootText : L""), kRootImage, 0,
                                       HasCheckBoxes(tree) ? 1 : 0, later ? 1 : -1);
    if (later)
        builder->BeginChildren(root);
    else
        builder->AddChildren(root);
    builder->Finish(root);
    // Read now, because the next statement may move the builder away.
    const bool large = builder->IsLarge();
    std::unique_ptr<CDevTreeFill> fill =
        later ? CDevTreeBuilder::MakeGroupsLater(std::move(builder)) : builder->TakeFill();
    // The hook makes waiting groups and channels when their parent is expanded. A tree that is not
    // large gets null, which also takes off the hook of an earlier rebuild.
    tree->SetExpandingHook(large ? &CDevListenerRegistry::OnItemExpanding : nullptr, this);
    tree->SelectItem(root);
    tree->SetRedraw(TRUE);
    tree->Invalidate();
    if (listener) {
        listener->m_pFill = std::move(fill);
        if (listener->m_pFill)
            StartFillTimer();
    }
}

// False for an unregistered tree, and again once FillSlice has released the finished fill.
bool CDevListenerRegistry::IsFilling(const CTreeCtrl* tree) const
{
    const CDevTreeListener* listener = FindTreeListener(tree);
    return listener && listener->m_pFill && !listener->m_pFill->IsDone();
}

bool CDevListenerRegistry::AreGroupsWaiting(const CTreeCtrl* tree) const
{
    const CDevTreeListener* listener = FindTreeListener(tree);
    return listener && listener->m_pFill && listener->m_pFill->AreGroupsWaiting();
}

void CDevListenerRegistry::StartFillTimer()
{
    // One timer serves all filling trees; FillSlice stops it when none is waiting any more.
    if (m_uFillTimer)
        return;
    s_pFilling = this;
    // Without a window this is a thread timer: its callback runs from this thread's message loop,
    // so input is handled between slices. The system raises the period of 0 to its minimum.
    m_uFillTimer = ::SetTimer(nullptr, 0, 0, &CDevListenerRegistry::OnFillTimer);
}

void CALLBACK CDevListenerRegistry::OnFillTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (s_pFilling)
        s_pFilling->FillSlice();
}

// Every waiting tree gets its own slice of kFillSliceMs, so with three trees filling one tick may
// take three slices.
void CDevListenerRegistry::FillSlice()
{
    bool waiting = false;
    std::vector<std::function<void()>> filled;
    for (CDevListener* l : m_listeners) {
        auto* listener = dynamic_cast<CDevTreeListener*>(l);
        if (!listener || !listener->m_pFill)
            continue;
        if (listener->m_pFill->MakeFor(kFillSliceMs)) {
            listener->m_pFill.reset();
            // A copy, so the call still works if a handler run before it unregisters this tree and
            // deletes the listener.
            if (listener->m_onFilled)
                filled.push_back(listener->m_onFilled);
        } else {
            waiting = true;
        }
    }
    if (!waiting && m_uFillTimer) {
        ::KillTimer(nullptr, m_uFillTimer);
        // Zero before the handlers run: a rebuild in one of them can then start a new timer, which
        // StartFillTimer refuses while an id is set.
        m_uFillTimer = 0;
    }
    // Last: a handler may rebuild a tree and so change the listeners.
    for (const auto& call : filled)
        call();
}

// Does nothing for an unregistered tree. The handler outlives rebuilds and is called after each
// fill that the timer brings to its end.
void CDevListenerRegistry::SetFilledHandler(CTreeCtrl* tree, std::function<void()> filled)
{
    if (CDevTreeListener* listener = FindTreeListener(tree))
        listener->m_onFilled = std::move(filled);
}

// DeleteItem takes everything below an item with it, so a deep chain is removed in pieces from its
// lower end. The index still names the deleted items afterwards; Unregister and RebuildTree both
// discard it next.
void CDevListenerRegistry::CutDeepChains(CTreeCtrl* tree, const DevTreeIndex& index)
{
    // Each group's depth (1 below the root), from its kept parents: a walk up to a group already
    // measured, then down again; its own stack, and a bound on the walk against a ring of parents.
    std::unordered_map<int, int> depth;
    std::vector<int> walk;
    const size_t bound = index.m_groupItems.size() + 1;
    std::vector<std::pair<int, HTREEITEM>> cuts;
    // Each group is measured once. For a chain 1 > 2 > 3 met first at group 3, the walk collects
    // 3, 2, 1, and the way back gives them the depths 3, 2, 1.
    for (const auto& g : index.m_groupItems) {
        walk.clear();
        int id = g.first, base = 0;
        while (walk.size() < bound) {
            auto known = depth.find(id);
            if (known != depth.end()) {
                // A measured ancestor supplies the start: if it has depth 4, the group walked last
                // gets 5.
                base = known->second;
                break;
            }
            walk.push_back(id);
            auto up = index.m_groupParents.find(id);
            // A parent of 0, or one that has no entry, ends the walk with base 0, so the topmost
            // group reached gets depth 1.
            if (up == index.m_groupParents.end() || up->second == 0 || !index.m_groupItems.count(up->second))
                break;
            id = up->second;
        }
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            depth[*it] = ++base;
            // Were kDeleteDepth 100, a chain of 250 groups would be cut at 200 and then at 100,
            // leaving 99 groups to the final delete.
            if (base % kDeleteDepth == 0)
                cuts.emplace_back(base, index.m_groupItems.at(*it));
        }
    }
    if (cuts.empty())
        return;
    // Deepest first: each delete then reaches at most kDeleteDepth groups down.
    std::sort(cuts.begin(), cuts.end(), [](const std::pair<int, HTREEITEM>& a, const std::pair<int, HTREEITEM>& b) {
        return a.first > b.first;
    });
    for (const auto& cut : cuts)
        tree->DeleteItem(cut.second);
}

void CDevListenerRegistry::OnItemExpanding(CTreeCtrl* tree, HTREEITEM item, void* registry)
{
    if (!tree)
        return;
    CDevTreeListener* listener = registry ? static_cast<CDevListenerRegistry*>(registry)->FindTreeListener(tree) : nullptr;
    // Waiting groups come first. When MakeGroup answers false the item may still be a device whose
    // channels are to be made.
    if (listener && listener->m_pFill && listener->m_pFill->MakeGroup(item))
        return;
    MakeWaitingChannels(tree, item, registry);
}

void CDevListenerRegistry::MakeWaitingChannels(CTreeCtrl* tree, HTREEITEM item, void* registry)
{
    if (!tree || !IsDeviceTreeItem(tree, item))
        return;
    auto* device = reinterpret_cast<CDevBase*>(tree->GetItemData(item));
    if (!device)
        return;
    const int count = device->GetChannelCount();
    // Collected first, since a deleted item can no longer be asked for its next sibling.
    std::vector<HTREEITEM> made;
    for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
        made.push_back(child);
    // As many children as channels means the set is complete, so expanding the device again costs
    // nothing more.
    if (static_cast<int>(made.size()) == count)
        return;
    // Items a channel change made piecemeal meanwhile give way to the whole set, in index order.
    for (HTREEITEM child : made)
        tree->DeleteItem(child);
    bool plain = true;
    for (int i = 0; i < count; ++i) {
        int icon = GetChannelIconIndex(device, i);
        plain = plain && icon == kPlainChannelImage;
        // A channel item's data is its index, which UpdateChannelIcons reads back to choose the
        // icon.
        InsertDevTreeItem(tree, item, device->GetChannelName(i), icon, i, 0);
    }
    CDevTreeListener* listener = registry ? static_cast<CDevListenerRegistry*>(registry)->FindTreeListener(tree) : nullptr;
    // The mark lets UpdateChannelIcons leave the items alone as long as every channel wants the
    // plain icon.
    if (listener && plain)
        listener->m_plainChannels.insert(device->GetId());
    else if (listener)
        listener->m_plainChannels.erase(device->GetId());
}

void CDevListenerRegistry::RebuildAll()
{
    // By index, with the size read each time: a listener added during a call would make iterators
    // invalid.
    for (size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->Rebuild(*this);
}

void CDevListenerRegistry::NotifyDeviceChanged(CDevBase* device, int alarmChange, int status)
{
    if (!device)
        return;
    for (size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->OnDeviceChanged(*this, device, alarmChange, status);
}

// Brings one device's icon up to date and, if it changed, re-sorts its siblings. A non-zero status
// skips that sort and is returned; in all other cases the result is 0.
int CDevListenerRegistry::UpdateDeviceItem(CTreeCtrl* tree, CDevBase* device, int status)
{
    if (!tree || !device)
        return 0;
    // A device whose item is not made yet shows what it is when it is made.
    HTREEITEM item = LookupDeviceItem(tree, device->GetId(), false);
    if (!item)
        return 0;
    CDevTreeListener* listener = FindTreeListener(tree);
    int icon = GetDeviceIconIndex(device, 1);
    int shown = -1;
    auto known = listener ? listener->m_deviceIcons.find(device->GetId()) : std::unordered_map<int, int>::iterator();
    // The kept icon saves a question to the control, which is asked only when the index has none
    // for this device.
    if (listener && known != listener->m_deviceIcons.end()) {
        shown = known->second;
    } else {
        int selected = 0;
        tree->GetItemImage(item, shown, selected);
    }
    bool changed = icon != shown;
    // The panel's tree keeps a batch's icons to set with its boxes, without a message per device.
    auto* devTree = dynamic_cast<CDevTreeCtrl*>(tree);
    if (changed && devTree)
        devTree->SetItemIcon(item, icon);
    else if (changed)
        tree->SetItemImage(item, icon, icon);
    // Kept even when unchanged, so an icon just read from the control need not be read again next
    // time.
    if (listener)
        listener->m_deviceIcons[device->GetId()] = icon;
    // Comes before the return for an unchanged icon, because a channel's icon can change while the
    // device's stays the same.
    UpdateChannelIcons(tree, listener, item, device);
    if (!changed)
        return 0;
    HTREEITEM parent = ParentOfDeviceItem(tree, device->GetId(), item);
    if (!parent)
        return 0;
    if (status != 0)
        return status;
    // Fifty changed devices in one group note their parent once and cost a single sort in
    // EndBatch.
    if (m_nBatch > 0) {
        std::pair<CTreeCtrl*, HTREEITEM> key(tree, parent);
        if (m_pendingSortKeys.insert(key).second)
            m_pendingSorts.push_back(key);
        return 0;
    }
    HTREEITEM remembered = tree->GetSelectedItem();
    tree->SelectItem(nullptr);
    SortChildren(tree, parent);
    tree->SelectItem(remembered);
    return 0;
}

void CDevListenerRegistry::UpdateChannelIcons(CTreeCtrl* tree, CDevTreeListener* listener, HTREEITEM item,
                                              CDevBase* device)
{
    int id = device->GetId();
    if (listener && listener->m_plainChannels.count(id)) {
        // Nothing to read or set while every channel still wants the plain icon.
        bool plain = true;
        for (int i = 0; plain && i < device->GetChannelCount(); ++i)
            plain = GetChannelIconIndex(device, i) == kPlainChannelImage;
        if (plain)
            return;
    }
    bool plain = true;
    // Covers just the channel items that exist. A device whose channels are not made yet passes as
    // plain, and MakeWaitingChannels judges it anew when it makes them.
    for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child)) {
        int channelIcon = GetChannelIconIndex(device, static_cast<int>(tree->GetItemData(child)));
        int image = 0, selected = 0;
        tree->GetItemImage(child, image, selected);
        if (channelIcon != image)
            tree->SetItemImage(child, channelIcon, channelIcon);
        plain = plain && channelIcon == kPlainChannelImage;
    }
    if (!listener)
        return;
    if (plain)
        listener->m_plainChannels.insert(id);
    else
        listener->m_plainChannels.erase(id);
}

// Batches nest: each call needs its EndBatch, and only the outermost one sorts.
void CDevListenerRegistry::BeginBatch() { ++m_nBatch; }

void CDevListenerRegistry::EndBatch()
{
    // A call without a matching BeginBatch does nothing, so the count never falls below zero.
    if (m_nBatch == 0 || --m_nBatch > 0)
        return;
    std::vector<std::pair<CTreeCtrl*, HTREEITEM>> pending;
    // Taken out before the first selection notice, so sorts noted by a handler meanwhile go into a
    // fresh list and are not mixed into this loop.
    pending.swap(m_pendingSorts);
    m_pendingSortKeys.clear();
    // Trees unregistered meanwhile are skipped: their items are gone. Each tree's selection is taken
    // off before its first sort and put back after its last: one pair of selection notices per tree.
    struct TreeState {
        CTreeCtrl* tree;
        HTREEITEM selected;
        HTREEITEM root;
        bool rootCollapsed;
    };
    std::vector<TreeState> trees;
    for (const auto& entry : pending) {
        CTreeCtrl* tree = entry.first;
        if (!FindTreeListener(tree))
            continue;
        auto seen = std::find_if(trees.begin(), trees.end(), [&](const TreeState& t) { return t.tree == tree; });
        if (seen == trees.end()) {
            HTREEITEM root = tree->GetRootItem();
            trees.push_back({tree, tree->GetSelectedItem(), root,
                             root && !(tree->GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED)});
            tree->SelectItem(nullptr);
            seen = trees.end() - 1;
        }
        HTREEITEM parent = entry.second;
        // Nothing below a collapsed root shows. An expanded parent makes the tree control place
        // every item after it again on each sort; with the flag off for the sort it does not, and
        // expanding the root places them all once.
        bool unflag = seen->rootCollapsed && parent != seen->root &&
                      (tree->GetItemState(parent, TVIS_EXPANDED) & TVIS_EXPANDED);
        if (unflag)
            tree->SetItemState(parent, 0, TVIS_EXPANDED);
        SortChildren(tree, parent);
        // Put back right after the sort, so the group is still expanded when the root is opened.
        if (unflag)
            tree->SetItemState(parent, TVIS_EXPANDED, TVIS_EXPANDED);
    }
    // Looked up again, because a handler of the notices sent above could have unregistered the
    // tree.
    for (const TreeState& t : trees)
        if (FindTreeListener(t.tree))
            t.tree->SelectItem(t.selected);
}

// Makes the tree hold the device exactly while its alarm flag is non-zero. A repeated alarm leaves
// the item as it is, and clearing an alarm that was not shown does nothing.
void CDevListenerRegistry::ShowAlarmDevice(CDevTreeListener* listener, CDevBase* device)
{
    if (!listener || !device)
        return;
    CTreeCtrl* tree = listener->GetTree();
    HTREEITEM item = FindDeviceItem(tree, device->GetId());
    if (item) {
        if (device->GetAlarmFlag() == 0) {
            // The index entries go first, so a lookup made during the deletion does not return the
            // dying item.
            listener->m_deviceItems.erase(device->GetId());
            listener->m_deviceParents.erase(device->GetId());
            listener->m_deviceIcons.erase(device->GetId());
            listener->m_plainChannels.erase(device->GetId());
            tree->DeleteItem(item);
        }
        return;
    }
    if (device->GetAlarmFlag() == 0)
        return;
    // A parent group without an item puts the device directly below the root.
    HTREEITEM parent = FindGroupItem(tree, device->GetParentGroupId());
    if (!parent)
        parent = tree->GetRootItem();
    if (!parent)
        return;
    int icon = GetDeviceIconIndex(device, 1);
    item = InsertDevTreeItem(tree, parent, device->GetName(), icon, reinterpret_cast<LPARAM>(device),
                             HasCheckBoxes(tree) ? 1 : 0);
    if (item) {
        listener->m_deviceItems[device->GetId()] = item;
        listener->m_deviceParents[device->GetId()] = parent;
        listener->m_deviceIcons[device->GetId()] = icon;
        // The new item has no channel items, so none differs from the plain icon.
        listener->m_plainChannels.insert(device->GetId());
    }
    // Sorted at once, even inside a batch.
    SortChildren(tree, parent);
}

namespace {
// The search for trees without an index. `device` says which kind the id belongs to, so a group
// and a device with equal ids are not mixed up.
HTREEITEM WalkFor(const CTreeCtrl* tree, HTREEITEM first, int id, bool device)
{
    return WalkTreeItems(tree, first, [&](HTREEITEM item) {
        if (CDevListenerRegistry::IsDeviceTreeItem(tree, item)) {
            auto* d = reinterpret_cast<CDevBase*>(tree->GetItemData(item));
            return device && d && d->GetId() == id;
        }
        if (!device && CDevListenerRegistry::IsGroupItem(tree, item)) {
            auto* g = reinterpret_cast<CDevGroup*>(tree->GetItemData(item));
            return g && g->GetId() == id;
        }
        return false;
    });
}
}

HTREEITEM CDevListenerRegistry::FindDeviceItem(CTreeCtrl* tree, int deviceId)
{
    return LookupDeviceItem(tree, deviceId, true);
}

HTREEITEM CDevListenerRegistry::LookupDeviceItem(CTreeCtrl* tree, int deviceId, bool make)
{
    if (!tree || !tree->GetSafeHwnd())
        return nullptr;
    if (CDevTreeListener* listener = FindTreeListener(tree)) {
        // No entry means the device is not in this tree, and the control is not searched. An entry
        // with a null handle is a device whose item still waits; it is made only when `make` is
        // set, and then looked up afresh.
        auto it = listener->m_deviceItems.find(deviceId);
        if (it == listener->m_deviceItems.end())
            return nullptr;
        // A device still waiting to be made is made now, with the rest of its group.
        if (!it->second && make && listener->m_pFill && listener->m_pFill->MakeGroupOf(deviceId))
            it = listener->m_deviceItems.find(deviceId);
        return it == listener->m_deviceItems.end() ? nullptr : it->second;
    }
    HTREEITEM root = tree->GetRootItem();
    return root ? WalkFor(tree, tree->GetChildItem(root), deviceId, true) : nullptr;
}

// The kept parent counts only if the index knows the device by this very item; otherwise the
// control is asked.
HTREEITEM CDevListenerRegistry::ParentOfDeviceItem(CTreeCtrl* tree, int deviceId, HTREEITEM item)
{
    if (!tree || !item)
        return nullptr;
    if (CDevTreeListener* listener = FindTreeListener(tree)) {
        auto known = listener->m_deviceParents.find(deviceId);
        auto made = listener->m_deviceItems.find(deviceId);
        if (known != listener->m_deviceParents.end() && made != listener->m_deviceItems.end() && made->second == item)
            return known->second;
    }
    return tree->GetParentItem(item);
}

// Answers from the index, without asking the control about each item. False means an entry lacked
// its parent; the map may then be partly filled and must not be used.
bool CDevListenerRegistry::GetItemParents(CTreeCtrl* tree, std::unordered_map<HTREEITEM, HTREEITEM>& parents) const
{
    parents.clear();
    const CDevTreeListener* listener = tree && tree->GetSafeHwnd() ? FindTreeListener(tree) : nullptr;
    if (!listener)
        return false;
    const HTREEITEM root = tree->GetRootItem();
    parents.reserve(listener->m_groupItems.size() + listener->m_deviceItems.size());
    for (const auto& g : listener->m_groupItems) {
        if (!g.second)
            continue;
        auto above = listener->m_groupParents.find(g.first);
        if (above == listener->m_groupParents.end())
            return false;
        HTREEITEM parent = root;
        // If group 7 has parent 3, its item maps to the item of group 3; with parent 0 it maps to
        // the root.
        if (above->second != 0) {
            auto item = listener->m_groupItems.find(above->second);
            if (item == listener->m_groupItems.end() || !item->second)
                return false;
            parent = item->second;
        }
        if (!parent)
            return false;
        parents[g.second] = parent;
    }
    for (const auto& d : listener->m_deviceItems) {
        // A device whose item waits to be made is no child yet.
        if (!d.second)
            continue;
        auto parent = listener->m_deviceParents.find(d.first);
        if (parent == listener->m_deviceParents.end() || !parent->second)
            return false;
        parents[d.second] = parent->second;
    }
    return true;
}

// For an id that does not exist, a registered tree first makes all its waiting groups; only then
// is the answer null.
HTREEITEM CDevListenerRegistry::FindGroupItem(CTreeCtrl* tree, int groupId)
{
    if (!tree || !tree->GetSafeHwnd())
        return nullptr;
    if (CDevTreeListener* listener = FindTreeListener(tree)) {
        auto it = listener->m_groupItems.find(groupId);
        // Groups still waiting to be made are made now.
        if (it == listener->m_groupItems.end() && listener->m_pFill && listener->m_pFill->MakeAllGroups())
            it = listener->m_groupItems.find(groupId);
        return it == listener->m_groupItems.end() ? nullptr : it->second;
    }
    HTREEITEM root = tree->GetRootItem();
    return root ? WalkFor(tree, tree->GetChildItem(root), groupId, false) : nullptr;
}

// An item's kind is told by its image alone. A device icon outside these ranges would hide the
// item from indexing and searches, and one from 7 to 11 would pass for a channel.
bool CDevListenerRegistry::IsDeviceImage(int image)
{
    return (image >= 2 && image <= 5) || (image >= 12 && image <= 14) || (image >= 16 && image <= 18);
}

bool CDevListenerRegistry::IsRootItem(const CTreeCtrl* tree, HTREEITEM item)
{
    int image = -1, selected = -1;
    return item && tree->GetItemImage(item, image, selected) && image == kRootImage && selected == kRootImage;
}

bool CDevListenerRegistry::IsDeviceTreeItem(const CTreeCtrl* tree, HTREEITEM item)
{
    int image = -1, selected = -1;
    return item && tree->GetItemImage(item, image, selected) && IsDeviceImage(image);
}

bool CDevListenerRegistry::IsGroupItem(const CTreeCtrl* tree, HTREEITEM item)
{
    int image = -1, selected = -1;
    return item && tree->GetItemImage(item, image, selected) && image == kGroupImage && selected == kGroupImage;
}

bool CDevListenerRegistry::IsChannelItem(const CTreeCtrl* tree, HTREEITEM item)
{
    int image = -1, selected = -1;
    return item && tree->GetItemImage(item, image, selected) && image >= 7 && image <= 11 && selected == image;
}

int CDevListenerRegistry::GetDeviceIconIndex(const CDevBase* device, int showAlarm)
{
    return DevTreeDeviceIcon(device, showAlarm);
}

int CDevListenerRegistry::GetChannelIconIndex(const CDevBase* device, int channel)
{
    return DevTreeChannelIcon(device, channel);
}

// Order among siblings: groups before devices, then online before offline, lower type first, and
// last the name. An online type 2 device thus precedes an offline type 1. The data must be null or
// an object pointer; channel items hold an index and must not be sorted with this.
int CDevListenerRegistry::CompareTreeItems(LPARAM a, LPARAM b)
{
    auto* objectA = reinterpret_cast<const CObject*>(a);
    auto* objectB = reinterpret_cast<const CObject*>(b);
    if (!objectA || !objectB)
        return 0;
    bool groupA = objectA->IsKindOf(RUNTIME_CLASS(CDevGroup));
    bool groupB = objectB->IsKindOf(RUNTIME_CLASS(CDevGroup));
    bool deviceA = objectA->IsKindOf(RUNTIME_CLASS(CDevBase));
    bool deviceB = objectB->IsKindOf(RUNTIME_CLASS(CDevBase));
    if (groupA && deviceB)
        return -1;
    if (deviceA && groupB)
        return 1;
    if (deviceA && deviceB) {
        auto* da = static_cast<const CDevBase*>(objectA);
        auto* db = static_cast<const CDevBase*>(objectB);
        // The names (decoded on every read) only when online state and type tie.
        int onlineA = da->GetOnline() ? 1 : 0, onlineB = db->GetOnline() ? 1 : 0;
        // Any non-zero online value has become 1, so the values 1 and 2 tie here.
        if (onlineA != onlineB)
            return onlineA ? -1 : 1;
        if (da->GetType() != db->GetType())
            return da->GetType() < db->GetType() ? -1 : 1;
        return CompareDevTreeNames(da->GetName(), db->GetName());
    }
    if (groupA && groupB)
        return CompareDevTreeNames(static_cast<const CDevGroup*>(objectA)->GetDisplayName(),
                            static_cast<const CDevGroup*>(objectB)->GetDisplayName());
    return 0;
}

// Sorts the direct children only; what lies below each of them moves along in its own order.
void CDevListenerRegistry::SortChildren(CTreeCtrl* tree, HTREEITEM parent)
{
    TVSORTCB sort = {};
    sort.hParent = parent;
    sort.lpfnCompare = SortCallback;
    tree->SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
}
