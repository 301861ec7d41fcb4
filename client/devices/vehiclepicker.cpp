/*
 * Connects a device tree to a search box and to the window that acts on the pick. Typing refills
 * the box with matching devices, each entry carrying its device id, and choosing an entry selects
 * that device's item in the tree. The resulting tree notifications, passed to OnNotify, let the
 * owner veto the move and then learn the device id, so a pick by search and a pick by mouse take
 * the same path. The device registry fills the tree and is told of it until Detach.
 */
#include "devices/vehiclepicker.h"
#include <commctrl.h>
#include "devices/devbase.h"
#include "devices/devlistenerregistry.h"
#include "devices/devstore.h"
#include "devices/devtreeimages.h"
#include "core/langtext.h"

void CVehicleSearch::Attach(CComboBox* box, CTreeCtrl* tree, bool withIdno, bool dropWhenEmpty)
{
    m_pBox = box;
    m_pTree = tree;
    m_bWithIdno = withIdno;
    m_bDropWhenEmpty = dropWhenEmpty;
}

bool CVehicleSearch::OnCommand(UINT code)
{
    if (!m_pBox)
        return false;
    switch (code) {
    case CBN_EDITCHANGE:
        OnEditChange();
        return true;
    case CBN_SELCHANGE:
        OnSelChange();
        return true;
    case CBN_KILLFOCUS:
        ClearList();
        return true;
    default:
        return false;
    }
}

void CVehicleSearch::ClearList()
{
    if (m_pBox)
        ClearComboList(m_pBox->GetSafeHwnd());
}

void CVehicleSearch::OnEditChange()
{
    CString text;
    m_pBox->GetWindowText(text);
    text.Trim();
    // The old matches go before the empty check, so clearing the text also removes them and closes
    // the list.
    ClearList();
    if (text.IsEmpty()) {
        m_pBox->ShowDropDown(FALSE);
        return;
    }
    CDevStore& store = CDevStore::GetInstance();
    DevRecordMap found;
    store.SearchDevices(text, found);
    for (const auto& entry : found) {
        // The name as the device decodes it (the record's bytes are UTF-8 in that mode).
        CDevBase* device = store.FindById(entry.first);
        if (!device)
            continue;
        const int index =
            m_pBox->AddString(m_bWithIdno ? device->GetName() + L"(" + device->GetIdno() + L")" : device->GetName());
        // AddString returns a negative value on failure. Otherwise its index is where the entry
        // landed, which in a sorted box need not be the end, so the id is stored by that index.
        if (index >= 0)
            m_pBox->SetItemData(index, static_cast<DWORD_PTR>(entry.first));
    }
    m_pBox->ShowDropDown(m_bDropWhenEmpty || m_pBox->GetCount() > 0);
}

void CVehicleSearch::OnSelChange()
{
    const int index = m_pBox->GetCurSel();
    if (index < 0 || !m_pTree)
        return;
    HTREEITEM item =
        CDevListenerRegistry::GetInstance().FindDeviceItem(m_pTree, static_cast<int>(m_pBox->GetItemData(index)));
    // The device may have no item in this tree, and then the selection stays where it is.
    if (!item)
        return;
    m_pTree->SelectItem(item);
    m_pTree->EnsureVisible(item);
}

void CVehiclePicker::Attach(CWnd* host, CTreeCtrl* tree, CComboBox* search, const Style& style)
{
    m_pTree = tree;
    if (search)
        m_search.Attach(search, tree, false, false);
    LoadDeviceIcons(m_imgNormal);
    // A tree view does not own its normal image list, so m_imgNormal must live as long as the tree
    // uses it.
    tree->SetImageList(m_imgNormal.GetSafeHandle(), TVSIL_NORMAL);
    COLORREF mask = style.checkMask;
    // TVM_GETBKCOLOR answers -1, the same bits as CLR_NONE, when the tree uses the system window
    // colour, so the real colour is then fetched from GetSysColor.
    if (mask == CLR_NONE) {
        mask = static_cast<COLORREF>(tree->SendMessage(TVM_GETBKCOLOR));
        if (mask == CLR_NONE)
            mask = ::GetSysColor(COLOR_WINDOW);
    }
    if (style.checkBoxes && LoadCheckStates(m_imgState, mask))
        SetTreeCheckBoxes(*tree, &m_imgState);
    else
        SetTreeCheckBoxes(*tree, nullptr);
    const CString root = LangText(11003);
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    registry.RebuildTree(tree, root, style.showChannels, 0, 0);
    registry.RegisterTree(tree, root, style.showChannels, 0, host, 0);
}

void CVehiclePicker::Detach()
{
    if (m_pTree)
        CDevListenerRegistry::GetInstance().Unregister(m_pTree);
}

int CVehiclePicker::DeviceIdOf(HTREEITEM item) const
{
    // Item data is read as a device pointer only after the registry confirms a device item; other
    // items must not reach the cast.
    if (!m_pTree || !item || !CDevListenerRegistry::IsDeviceTreeItem(m_pTree, item))
        return -1;
    return reinterpret_cast<CDevBase*>(m_pTree->GetItemData(item))->GetId();
}

bool CVehiclePicker::OnNotify(const NMHDR* hdr, LRESULT* pResult)
{
    if (!hdr || !m_pTree || !m_pOwner || hdr->hwndFrom != m_pTree->GetSafeHwnd())
        return false;
    // A nonzero result makes the tree view cancel the selection change, hence the inverted answer.
    if (hdr->code == TVN_SELCHANGINGW) {
        *pResult = m_pOwner->CanLeaveVehicle() ? FALSE : TRUE;
        return true;
    }
    if (hdr->code == TVN_SELCHANGEDW) {
        m_pOwner->OnVehiclePicked(DeviceIdOf(reinterpret_cast<const NMTREEVIEWW*>(hdr)->itemNew.hItem));
        *pResult = 0;
        return true;
    }
    return false;
}
