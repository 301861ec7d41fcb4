/*
 * Shows a device tree kept by the picker, with check boxes if asked for, and lets the owner read
 * the checked device ids through WalkTree. The two flags take effect in OnInitDialog and must be
 * set before it.
 */
#include "devices/dlgvehiclepicker.h"
#include <commctrl.h>
#include "devices/devbase.h"
#include "devices/devlistenerregistry.h"
#include "devices/devres.h"

CDlgVehiclePicker::CDlgVehiclePicker() : CDialog(IDD, nullptr), m_bCheckBoxes(FALSE), m_bCheckAll(TRUE) {}

BOOL CDlgVehiclePicker::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_tree.SubclassDlgItem(IDC_VEHICLEPICKER_TREE, this);
    // No search box is passed, and channels are switched off.
    m_picker.Attach(this, &m_tree, nullptr, {m_bCheckBoxes != FALSE, 0, CLR_NONE});
    // Has to follow Attach, as the root item is looked up in the tree it sets up. Only the first
    // root item is addressed.
    if (m_bCheckBoxes && m_bCheckAll) {
        if (HTREEITEM top = m_tree.GetRootItem())
            m_tree.SetItemCheckState(top, INDEXTOSTATEIMAGEMASK(kTreeChecked), TVIS_STATEIMAGEMASK, TRUE);
    }
    RECT client;
    GetClientRect(&client);
    m_tree.MoveWindow(client);
    return TRUE;
}

void CDlgVehiclePicker::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (m_tree.GetSafeHwnd())
        m_tree.MoveWindow(0, 0, cx, cy);
}

BOOL CDlgVehiclePicker::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (m_picker.OnNotify(reinterpret_cast<const NMHDR*>(lParam), pResult))
        return TRUE;
    return CDialog::OnNotify(wParam, lParam, pResult);
}

// Appends to ids without clearing it, in tree order.
void CDlgVehiclePicker::WalkTree(std::vector<int>& ids) const
{
    for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item))
        WalkItem(item, ids);
}

// Descends through items that are not devices, whose own check marks are ignored, and stops at
// each device, so nothing below a device is visited.
void CDlgVehiclePicker::WalkItem(HTREEITEM item, std::vector<int>& ids) const
{
    if (CDevListenerRegistry::IsDeviceTreeItem(&m_tree, item)) {
        if (m_tree.IsItemChecked(item))
            ids.push_back(reinterpret_cast<CDevBase*>(m_tree.GetItemData(item))->GetId());
        return;
    }
    for (HTREEITEM child = m_tree.GetChildItem(item); child; child = m_tree.GetNextSiblingItem(child))
        WalkItem(child, ids);
}

void CDlgVehiclePicker::OnDestroy()
{
    // Detached while the tree window still exists.
    m_picker.Detach();
    CDialog::OnDestroy();
}
