/*
 * Edits poll groups while keeping the store, the group tree and, when there is one, the tour grid
 * in step. Entry items carry their index within the group as item data, and removal uses that
 * index to address both store and grid. Buttons and menu commands meet in OnCommand, which calls
 * the add, remove and new-group handlers. These work on the current selection of the two trees and
 * set m_nModified for the caller. The device tree is filled through the listener registry, so it
 * is registered in OnInitDialog and unregistered in OnDestroy.
 */
#include "devices/dlgpollgroupedit.h"
#include "devices/devbase.h"
#include "devices/devlistenerregistry.h"
#include "devices/devres.h"
#include "devices/devtreeimages.h"
#include "devices/dlggroupname.h"
#include "core/langtext.h"
#include "devices/leftpanehost.h"
#include "messageboxdlg.h"
#include "devices/pollgroupitems.h"
#include "devices/pollgroupstore.h"

namespace {
// Index into the list filled by LoadDeviceIcons, used for both the normal and the selected state
// of an entry.
const int kEntryImage = 7;
// Text ids for ShowMessage, one for each reason a command is refused.
const int kNoGroups = 66008;
const int kNotDeviceOrChannel = 66009;
const int kNothingToRemove = 66010;
const int kNoGroupSelected = 66011;
}

// The store is borrowed, not owned, so it must outlive the dialog.
CDlgPollGroupEdit::CDlgPollGroupEdit(CWnd* pParent, CPollGroupStore* pStore)
    : CSkinDialog(IDD, pParent), m_nModified(0), m_pStore(pStore ? pStore : &CPollGroupStore::GetInstance())
{
}

CDlgPollGroupEdit::~CDlgPollGroupEdit() = default;

BOOL CDlgPollGroupEdit::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(66005));
    SetDlgItemText(IDC_POLLEDIT_DEVICES_LABEL, LangText(66006));
    SetDlgItemText(IDC_POLLEDIT_GROUPS_LABEL, LangText(66007));
    SetDlgItemText(IDC_POLLEDIT_HINT, LangText(66017));
    // Holds a reference, so the loop subclasses the member buttons themselves and not copies.
    struct Button {
        CSkinButton& button;
        int id;
        CString caption;
    } buttons[] = {{m_btnAdd, IDC_POLLEDIT_ADD, L">>"},
                   {m_btnRemove, IDC_POLLEDIT_REMOVE, L"<<"},
                   {m_btnNewGroup, IDC_POLLEDIT_NEWGROUP, LangText(66002)}};
    for (Button& b : buttons) {
        if (b.button.SubclassDlgItem(b.id, this)) {
            b.button.SetImages(nullptr, nullptr);
            b.button.SetCaption(b.caption);
        }
    }
    m_treeGroups.SubclassDlgItem(IDC_POLLEDIT_GROUPS, this);
    // A tree control does not take over its normal image list, so the list is a member that lives
    // as long as the dialog.
    LoadDeviceIcons(m_imgGroups);
    m_treeGroups.SetImageList(m_imgGroups.GetSafeHandle(), TVSIL_NORMAL);
    m_treeDev.SubclassDlgItem(IDC_POLLEDIT_DEVICES, this);
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    // Registration comes first so that the rebuild after it covers this tree too.
    registry.RegisterTree(&m_treeDev, LangText(11003), 1, 1, this, 0);
    registry.RebuildAll();
    LoadDeviceIcons(m_imgDev);
    m_treeDev.SetImageList(m_imgDev.GetSafeHandle(), TVSIL_NORMAL);
    m_pStore->FillTree(m_treeGroups);
    return TRUE;
}

void CDlgPollGroupEdit::OnDestroy()
{
    // The registry was given the address of a member tree; it has to let go before that member is
    // destroyed.
    CDevListenerRegistry::GetInstance().Unregister(&m_treeDev);
    CSkinDialog::OnDestroy();
}

void CDlgPollGroupEdit::ShowMessage(int textId) { ShowMessageById(textId, 0); }

// Any result but OK, closing the box included, counts as a no.
bool CDlgPollGroupEdit::AskQuestion(int textId) { return ShowMessageText(LangText(textId), 1) == IDOK; }

CString CDlgPollGroupEdit::RunGroupNameDialog()
{
    CDlgGroupName dialog(this, m_pStore);
    return dialog.DoModal() == IDOK ? dialog.m_strName : CString();
}

HTREEITEM CDlgPollGroupEdit::SelectedGroupItem() const
{
    HTREEITEM item = m_treeGroups.GetSelectedItem();
    if (!item)
        return nullptr;
    // The tree has two levels: an item with a parent is an entry and the parent is its group,
    // while an item without one is a group itself.
    HTREEITEM parent = m_treeGroups.GetParentItem(item);
    return parent ? parent : item;
}

// The store decides first: if it refuses the entry, tree and grid stay untouched and the result is
// false. The label comes from the device tree's selection and not from deviceId, so the caller
// must pass the device that is selected there or that owns the selected channel.
bool CDlgPollGroupEdit::AddEntryItem(HTREEITEM groupItem, int deviceId, int channel)
{
    CString name = m_treeGroups.GetItemText(groupItem);
    if (!m_pStore->AddEntry(name, deviceId, channel))
        return false;
    // Looked up after the addition, so GetCount below includes the new entry.
    CPollGroup* group = m_pStore->FindByName(name);
    CDevBase* device = nullptr;
    // Climbs from the selection to the nearest device item: a selected device is found at once, a
    // selected channel one step up.
    for (HTREEITEM item = m_treeDev.GetSelectedItem(); item && !device; item = m_treeDev.GetParentItem(item)) {
        if (CDevListenerRegistry::IsDeviceTreeItem(&m_treeDev, item))
            device = reinterpret_cast<CDevBase*>(m_treeDev.GetItemData(item));
    }
    CString text = device ? device->GetName() : CString();
    CString channelName = device ? device->GetChannelName(channel) : CString();
    if (!channelName.IsEmpty())
        text += L" - " + channelName;
    HTREEITEM item = m_treeGroups.InsertItem(text, kEntryImage, kEntryImage, groupItem, TVI_LAST);
    // The new entry is the last one, so its index is the count less one: a group that now holds 3
    // entries gives 2.
    m_treeGroups.SetItemData(item, static_cast<DWORD_PTR>(group ? group->GetCount() - 1 : 0));
    if (CTourGridOps* grid = CLeftPaneHost::Get().GetTourGrid())
        grid->AddGroupEntry(name, deviceId, channel);
    return true;
}

void CDlgPollGroupEdit::OnAddEntries()
{
    if (!m_treeGroups.GetRootItem()) {
        ShowMessage(kNoGroups);
        return;
    }
    HTREEITEM groupItem = SelectedGroupItem();
    if (!groupItem) {
        ShowMessage(kNoGroupSelected);
        return;
    }
    HTREEITEM selected = m_treeDev.GetSelectedItem();
    if (selected && CDevListenerRegistry::IsDeviceTreeItem(&m_treeDev, selected)) {
        auto* device = reinterpret_cast<CDevBase*>(m_treeDev.GetItemData(selected));
        bool added = false;
        // AddEntryItem stands left of the ||, so it runs for each channel even after one has
        // succeeded. With 4 channels of which channel 1 is refused, 0, 2 and 3 are still added and
        // the group is expanded.
        for (int i = 0; device && i < device->GetChannelCount(); ++i)
            added = AddEntryItem(groupItem, device->GetId(), i) || added;
        if (added)
            m_treeGroups.Expand(groupItem, TVE_EXPAND);
    } else if (selected && CDevListenerRegistry::IsChannelItem(&m_treeDev, selected)) {
        // A channel item's data is the channel number, not a pointer; the device pointer is in its
        // parent's data.
        HTREEITEM deviceItem = m_treeDev.GetParentItem(selected);
        auto* device = reinterpret_cast<CDevBase*>(m_treeDev.GetItemData(deviceItem));
        if (device && AddEntryItem(groupItem, device->GetId(), static_cast<int>(m_treeDev.GetItemData(selected))))
            m_treeGroups.Expand(groupItem, TVE_EXPAND);
        // Repeated ">>" walks down the device's channels.
        if (HTREEITEM next = m_treeDev.GetNextSiblingItem(selected))
            m_treeDev.SelectItem(next);
    } else {
        ShowMessage(kNotDeviceOrChannel);
        return;
    }
    m_nModified = 1;
}

void CDlgPollGroupEdit::OnRemoveEntry()
{
    if (!m_treeGroups.GetRootItem()) {
        ShowMessage(kNothingToRemove);
        return;
    }
    HTREEITEM item = m_treeGroups.GetSelectedItem();
    if (!item) {
        ShowMessage(kNoGroupSelected);
        return;
    }
    if (HTREEITEM groupItem = m_treeGroups.GetParentItem(item)) {
        // Name and index are read before DeleteItem, since the item's data goes with it. Grid and
        // store are given the same pair.
        CString name = m_treeGroups.GetItemText(groupItem);
        // The item's data is its entry index: entries of vanished devices have no item.
        const int index = static_cast<int>(m_treeGroups.GetItemData(item));
        if (CTourGridOps* grid = CLeftPaneHost::Get().GetTourGrid())
            grid->RemoveGroupEntry(name, index);
        m_pStore->RemoveEntryAt(name, index);
        m_treeGroups.DeleteItem(item);
        // Closes the gap in the indices, as the store's later entries move down by one. Removing 1
        // from 0, 1, 2, 3 turns 2 and 3 into 1 and 2. Values are compared instead of counted
        // because the items may skip indices: removing 2 from 0, 2, 5 leaves 0, 4.
        for (HTREEITEM sibling = m_treeGroups.GetChildItem(groupItem); sibling;
             sibling = m_treeGroups.GetNextSiblingItem(sibling)) {
            const int other = static_cast<int>(m_treeGroups.GetItemData(sibling));
            if (other > index)
                m_treeGroups.SetItemData(sibling, static_cast<DWORD_PTR>(other - 1));
        }
    } else {
        // The lambda sends the question through the virtual AskQuestion, so an override answers
        // for this path as well.
        DeletePollGroupItem(*m_pStore, m_treeGroups, item, [this](int textId) { return AskQuestion(textId); });
    }
    m_nModified = 1;
}

void CDlgPollGroupEdit::OnAddGroup()
{
    CString name = RunGroupNameDialog();
    if (name.IsEmpty())
        return;
    HTREEITEM item = m_treeGroups.InsertItem(name, TVI_ROOT, TVI_LAST);
    // Selecting the new group makes it the target of the next ">>".
    m_treeGroups.SelectItem(item);
    m_nModified = 1;
}

void CDlgPollGroupEdit::BuildGroupMenu(CMenu& menu)
{
    if (!m_treeGroups.GetRootItem()) {
        menu.AppendMenu(MF_STRING, ID_POLLGROUP_ADD, LangText(66002));
        return;
    }
    HTREEITEM item = m_treeGroups.GetSelectedItem();
    if (item && m_treeGroups.GetParentItem(item)) {
        menu.AppendMenu(MF_STRING, ID_POLLGROUP_ADD, LangText(66002));
        menu.AppendMenu(MF_STRING, ID_POLLGROUP_REMOVE, LangText(66013));
    } else {
        // Also reached with groups present but none selected; the delete command then ends in the
        // kNoGroupSelected message.
        menu.AppendMenu(MF_STRING, ID_POLLGROUP_DELETE, LangText(66012));
        menu.AppendMenu(MF_STRING, ID_POLLGROUP_ADD, LangText(66002));
    }
}

void CDlgPollGroupEdit::OnGroupRightClick()
{
    POINT cursor;
    ::GetCursorPos(&cursor);
    if (m_treeGroups.GetRootItem()) {
        // HitTest needs client coordinates and TrackPopupMenu screen ones, hence the copy.
        POINT client = cursor;
        ::ScreenToClient(m_treeGroups.GetSafeHwnd(), &client);
        // A right-click does not move a tree control's selection by itself, yet the menu and its
        // commands act on the selection. A click beside the items keeps the old one.
        if (HTREEITEM hit = m_treeGroups.HitTest(client))
            m_treeGroups.SelectItem(hit);
    }
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    BuildGroupMenu(menu);
    // Without TPM_RETURNCMD the choice comes back as WM_COMMAND to this dialog and so through
    // OnCommand.
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
}

BOOL CDlgPollGroupEdit::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_POLLEDIT_ADD:
        // Other button notifications, such as focus changes, go on to the base class. The menu ids
        // below need no such test.
        if (HIWORD(wParam) != BN_CLICKED)
            break;
        OnAddEntries();
        return TRUE;
    case IDC_POLLEDIT_REMOVE:
        if (HIWORD(wParam) != BN_CLICKED)
            break;
        OnRemoveEntry();
        return TRUE;
    case IDC_POLLEDIT_NEWGROUP:
        if (HIWORD(wParam) != BN_CLICKED)
            break;
        OnAddGroup();
        return TRUE;
    case ID_POLLGROUP_ADD:
        OnAddGroup();
        return TRUE;
    // Both ids share one handler, because OnRemoveEntry tells a group from an entry by the
    // selection.
    case ID_POLLGROUP_DELETE:
    case ID_POLLGROUP_REMOVE:
        OnRemoveEntry();
        return TRUE;
    default:
        break;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

BOOL CDlgPollGroupEdit::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->idFrom == IDC_POLLEDIT_GROUPS && header->code == NM_RCLICK) {
        OnGroupRightClick();
        *pResult = 0;
        return TRUE;
    }
    return CSkinDialog::OnNotify(wParam, lParam, pResult);
}
