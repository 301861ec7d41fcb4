#include "devices/devtreefill.h"
#include "devices/devbase.h"
#include "devices/devtreeindex.h"
#include "devices/devtreeitems.h"

HTREEITEM InsertDevTreeItem(CTreeCtrl* tree, HTREEITEM parent, LPCWSTR text, int image, LPARAM data, int checkIndex,
                            int children)
{
    TVINSERTSTRUCTW ins = {};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
    if (children >= 0) {
        ins.item.mask |= TVIF_CHILDREN;
        ins.item.cChildren = children;
    }
    ins.item.pszText = const_cast<LPWSTR>(text);
    ins.item.iImage = image;
    ins.item.iSelectedImage = image;
    ins.item.lParam = data;
    ins.item.state = INDEXTOSTATEIMAGEMASK(checkIndex);
    ins.item.stateMask = TVIS_STATEIMAGEMASK;
    return tree->InsertItem(&ins);
}

HTREEITEM MakeDeviceItem(const DevItemStyle& style, HTREEITEM parent, CDevBase* device, const CString& name)
{
    int icon = DevTreeDeviceIcon(device, style.showAlarmIcons);
    // A device whose channels wait shows its button all the same.
    const int children = style.lazyChannels && device->GetChannelCount() > 0 ? 1 : -1;
    HTREEITEM item = InsertDevTreeItem(style.tree, parent, name, icon, reinterpret_cast<LPARAM>(device),
                                       style.checkIndex, children);
    DevTreeIndex* index = style.index;
    if (!index || !item)
        return item;
    index->m_deviceItems[device->GetId()] = item;
    index->m_deviceParents[device->GetId()] = parent;
    index->m_deviceIcons[device->GetId()] = icon;
    bool plain = !style.showChannels;
    if (style.lazyChannels) {
        plain = true;
        for (int i = 0; plain && i < device->GetChannelCount(); ++i)
            plain = DevTreeChannelIcon(device, i) == DevTreeImage::kPlainChannel;
    }
    if (plain)
        index->m_plainChannels.insert(device->GetId());
    return item;
}

void CDevTreeFill::AddGroup(HTREEITEM item, std::vector<DevTreeEntry> devices)
{
    if (devices.empty())
        return;
    const size_t index = m_groups.size();
    for (const DevTreeEntry& e : devices) {
        m_groupOfDevice[e.device->GetId()] = index;
        if (m_style.index)
            m_style.index->m_deviceItems[e.device->GetId()] = nullptr;
    }
    m_groupOfItem[item] = index;
    m_groups.push_back({item, std::move(devices), 0, false});
}

size_t CDevTreeFill::Make(size_t index, size_t count)
{
    Group& group = m_groups[index];
    size_t made = 0;
    if (group.done)
        return 0;
    for (; made < count && group.made < group.devices.size(); ++made, ++group.made) {
        const DevTreeEntry& e = group.devices[group.made];
        MakeDeviceItem(m_style, group.item, e.device, e.name);
        m_groupOfDevice.erase(e.device->GetId());
    }
    if (group.made == group.devices.size()) {
        group.done = true;
        m_groupOfItem.erase(group.item);
        group.devices = std::vector<DevTreeEntry>();
    }
    return made;
}

void CDevTreeFill::MakeNext(size_t count)
{
    while (count > 0 && m_nNext < m_groups.size()) {
        count -= Make(m_nNext, count);
        if (m_groups[m_nNext].done)
            ++m_nNext;
    }
}

// Below an expanded parent that shows, every item made would have the tree control place again each
// item shown after it: with drawing off it places them once, when drawing comes back. Coming back,
// drawing costs a pass over the shown items, so it is held once per slice, not per group.
bool CDevTreeFill::MakeFor(uint32_t ms)
{
    const DWORD started = ::GetTickCount();
    m_style.tree->SetRedraw(FALSE);
    do {
        if (!MakeGroups(kClockStep))
            continue;
        MakeNext(kClockStep);
    } while (!IsDone() && ::GetTickCount() - started < ms);
    m_style.tree->SetRedraw(TRUE);
    return IsDone();
}

bool CDevTreeFill::MakeGroups(size_t count)
{
    // The control's notices while groups are made (an item expanding) may ask for more.
    if (!m_makeGroups || m_bMakingGroups)
        return !m_makeGroups;
    m_bMakingGroups = true;
    const bool done = m_makeGroups(count);
    m_bMakingGroups = false;
    if (!done)
        return false;
    // Let go only after the call: it runs in the object let go.
    m_makeGroups = nullptr;
    return true;
}

bool CDevTreeFill::MakeAllGroups()
{
    if (!m_makeGroups || m_bMakingGroups)
        return false;
    m_style.tree->SetRedraw(FALSE);
    MakeGroups(static_cast<size_t>(-1));
    m_style.tree->SetRedraw(TRUE);
    return true;
}

bool CDevTreeFill::MakeGroupOf(int deviceId)
{
    MakeAllGroups();
    auto found = m_groupOfDevice.find(deviceId);
    return found != m_groupOfDevice.end() && MakeRest(found->second);
}

bool CDevTreeFill::MakeGroup(HTREEITEM item)
{
    MakeAllGroups();
    auto found = m_groupOfItem.find(item);
    return found != m_groupOfItem.end() && MakeRest(found->second);
}

bool CDevTreeFill::MakeRest(size_t index)
{
    m_style.tree->SetRedraw(FALSE);
    Make(index, static_cast<size_t>(-1));
    m_style.tree->SetRedraw(TRUE);
    return true;
}
