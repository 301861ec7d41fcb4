/*
 * Reads the tree's selection anew on each call and turns the item's data into a device, a group or
 * a channel number. The registry's item tests decide how that data is to be read, so they come
 * before each cast.
 */
#include "devices/devtreeselection.h"
#include "devices/devlistenerregistry.h"

CDevBase* CDevTreeSelection::DeviceOf(HTREEITEM item) const
{
    if (!CDevListenerRegistry::IsDeviceTreeItem(&m_tree, item))
        return nullptr;
    return reinterpret_cast<CDevBase*>(m_tree.GetItemData(item));
}

CDevBase* CDevTreeSelection::Device(int& channel) const
{
    channel = -1;
    HTREEITEM item = m_tree.GetSelectedItem();
    if (CDevListenerRegistry::IsChannelItem(&m_tree, item)) {
        channel = static_cast<int>(m_tree.GetItemData(item));
        // The channel item's data is just a number; the device pointer is in the parent item's
        // data.
        return DeviceOf(m_tree.GetParentItem(item));
    }
    return DeviceOf(item);
}

CDevGroup* CDevTreeSelection::Group() const
{
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!CDevListenerRegistry::IsGroupItem(&m_tree, item))
        return nullptr;
    return reinterpret_cast<CDevGroup*>(m_tree.GetItemData(item));
}

bool CDevTreeSelection::IsRoot() const
{
    return CDevListenerRegistry::IsRootItem(&m_tree, m_tree.GetSelectedItem());
}
