/*
 * Shows a tree with check boxes under one root and writes the checked children into the owner's
 * list on OK. In mode 1 the children are inserted at once from the owner's devices. In mode 0 they
 * arrive one by one: the download callback copies a record and posts it, and OnAppMessage adds it
 * to the tree and frees the copy. Each child owns a heap record in its item data until the tree
 * deletes the item. Mouse and space key both lead to PropagateCheck, and the download has to be
 * closed before the window goes.
 */
#include "dlgserachuser.h"
#include <stdlib.h>
#include <string.h>
#include "checkpropagation.h"
#include "reportrecords.h"
#include "reportrowtext.h"
#include "reporttext.h"
#include "tallybookres.h"

namespace {
const ControlText kTexts[] = {{IDOK, 120}, {IDCANCEL, 121}};

// The tree control seen by the check rule.
struct CTreeCheckView {
    // Held by reference, so a view is made for a single PropagateCheck call and must not outlive
    // the tree.
    CTreeCtrl& tree;
    HTREEITEM Child(HTREEITEM item) const { return tree.GetChildItem(item); }
    HTREEITEM Next(HTREEITEM item) const { return tree.GetNextSiblingItem(item); }
    HTREEITEM Prev(HTREEITEM item) const { return tree.GetPrevSiblingItem(item); }
    HTREEITEM Parent(HTREEITEM item) const { return tree.GetParentItem(item); }
    bool GetCheck(HTREEITEM item) const { return tree.GetCheck(item) != FALSE; }
    void SetCheck(HTREEITEM item, bool checked) { tree.SetCheck(item, checked ? TRUE : FALSE); }
};
}  // namespace

CDlgSerachUser::CDlgSerachUser(ISearchChooserOwner* pOwner, CWnd* pParent, int mode)
    : CDialog(IDD_SEARCH_USER, pParent), m_pOwner(pOwner), m_nMode(mode), m_hRoot(nullptr), m_hDownload(nullptr)
{
}

// Covers a dialog whose OnDestroy never ran; after OnDestroy the handle is already null and
// nothing happens.
CDlgSerachUser::~CDlgSerachUser() { CloseDownload(); }

BOOL CDlgSerachUser::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyControlTexts(m_hWnd, kTexts);
    m_tree.SubclassDlgItem(IDC_SEARCH_USER_TREE, this);
    // The check-box style has to be set before the first item is inserted, so that the items get
    // their boxes.
    m_tree.ModifyStyle(0, TVS_CHECKBOXES);
    if (m_nMode == 0) {
        m_hRoot = m_tree.InsertItem(ReportText(122));
        SetWindowText(ReportText(110));
        // If the list cannot be opened the tree shows just its root. The callback is set before
        // the start, so that no record arrives without a receiver.
        if (LINKDESK_USROpenDownUsrList(&m_hDownload, 0, 0) == 0 && m_hDownload) {
            LINKDESK_USRSetDownUsrListCB(m_hDownload, this, &UserListCallback);
            LINKDESK_USRStartDownUsrList(m_hDownload);
        }
    } else {
        m_hRoot = m_tree.InsertItem(ReportText(123));
        if (m_pOwner) {
            for (const GPSDevInfo& device : m_pOwner->GetChooserDevices()) {
                HTREEITEM item = m_tree.InsertItem(DeviceNameText(device), m_hRoot);
                TreeItemRecord* record = new TreeItemRecord();
                // Needs szDevIDNO to be at least as large as szIDNO. The last byte is then forced
                // to 0, so a number that fills its field still ends.
                memcpy(record->szDevIDNO, device.szIDNO, sizeof(device.szIDNO));
                record->szDevIDNO[sizeof(record->szDevIDNO) - 1] = 0;
                m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(record));
            }
        }
        SetWindowText(ReportText(109));
    }
    m_tree.Expand(m_hRoot, TVE_EXPAND);
    return TRUE;
}

void CALLBACK CDlgSerachUser::UserListCallback(int kind, intptr_t value, void* user)
{
    if (kind != LINKDESK_DOWN_DATA || !value)
        return;
    CDlgSerachUser* self = static_cast<CDlgSerachUser*>(user);
    // The message is handled after this callback has returned, so it carries its own copy. The
    // copy belongs to the message once posted; if posting fails it is freed here.
    GPSUserInfo* copy = static_cast<GPSUserInfo*>(malloc(sizeof(GPSUserInfo)));
    if (!copy)
        return;
    memcpy(copy, reinterpret_cast<const void*>(value), sizeof(GPSUserInfo));
    if (!::PostMessageW(self->m_hWnd, WM_SEARCH_USER_RECORD, reinterpret_cast<WPARAM>(copy), 0))
        free(copy);
}

BOOL CDlgSerachUser::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_SEARCH_USER_SPACE) {
        if (HTREEITEM item = m_tree.GetSelectedItem()) {
            CTreeCheckView view{m_tree};
            // The box has already been flipped by the control, so its present state is passed on
            // as it is. OnClickTree runs before any flip and passes the opposite.
            PropagateCheck(view, item, view.GetCheck(item));
        }
        *pResult = 0;
        return TRUE;
    }
    if (message != WM_SEARCH_USER_RECORD)
        return CDialog::OnAppMessage(message, wParam, lParam, pResult);
    GPSUserInfo* copy = reinterpret_cast<GPSUserInfo*>(wParam);
    if (copy) {
        AddUser(copy->nUserID, AnsiText(copy->szName, sizeof(copy->szName)));
        free(copy);
    }
    *pResult = 0;
    return TRUE;
}

void CDlgSerachUser::AddUser(uint32_t id, const CString& name)
{
    HTREEITEM item = m_tree.InsertItem(name, m_hRoot);
    TreeItemRecord* record = new TreeItemRecord();
    record->nID = id;
    m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(record));
    // Expanding in OnInitDialog had no effect in mode 0 while the root had no children, so it is
    // repeated for each user.
    m_tree.Expand(m_hRoot, TVE_EXPAND);
}

void CDlgSerachUser::OnClickTree(HTREEITEM item)
{
    if (!item)
        return;
    CTreeCheckView view{m_tree};
    PropagateCheck(view, item, !view.GetCheck(item));
}

BOOL CDlgSerachUser::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->idFrom == IDC_SEARCH_USER_TREE) {
        if (header->code == TVN_DELETEITEMW) {
            // The one place where item records are freed. The root was given none, and deleting
            // null does nothing.
            delete reinterpret_cast<TreeItemRecord*>(reinterpret_cast<NMTREEVIEWW*>(lParam)->itemOld.lParam);
            *pResult = 0;
            return TRUE;
        }
        if (header->code == TVN_KEYDOWN && reinterpret_cast<NMTVKEYDOWN*>(lParam)->wVKey == VK_SPACE) {
            // The control flips the selected item's box after this notice; the rule follows it then.
            ::PostMessageW(m_hWnd, WM_SEARCH_USER_SPACE, 0, 0);
            return CDialog::OnNotify(wParam, lParam, pResult);
        }
        if (header->code == NM_CLICK) {
            // NM_CLICK carries no position, so the cursor is looked up and converted to the tree's
            // coordinates.
            TVHITTESTINFO hit = {};
            ::GetCursorPos(&hit.pt);
            ::ScreenToClient(m_tree.m_hWnd, &hit.pt);
            HTREEITEM item = m_tree.HitTest(&hit);
            // Only a click on the box itself changes checks; a click on the text goes on to the
            // default handling.
            if (item && (hit.flags & TVHT_ONITEMSTATEICON)) {
                OnClickTree(item);
                // The rule has set the item's box: the control must not flip it again.
                *pResult = 1;
                return TRUE;
            }
        }
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

void CDlgSerachUser::OnOK()
{
    if (m_pOwner) {
        CComboBox& chosen = m_pOwner->GetChosenList();
        // OK replaces the earlier choice, while closing the dialog without it leaves the list
        // untouched.
        chosen.ResetContent();
        // Visits the root's direct children only; a check on the root itself adds no entry.
        for (HTREEITEM item = m_tree.GetChildItem(m_hRoot); item; item = m_tree.GetNextSiblingItem(item)) {
            const TreeItemRecord* record = reinterpret_cast<const TreeItemRecord*>(m_tree.GetItemData(item));
            if (!record || !m_tree.GetCheck(item))
                continue;
            if (m_nMode == 0) {
                // The id is attached at the index AddString returned, which stays right even if
                // the list sorts its items.
                const int index = chosen.AddString(m_tree.GetItemText(item));
                chosen.SetItemData(index, record->nID);
            } else {
                // The list gets the number, not the name shown in the tree, because
                // ReadChosenEntries turns this text back into the device number.
                chosen.AddString(WireText(record->szDevIDNO, sizeof(record->szDevIDNO)));
            }
        }
        // OnSearch takes a missing selection as the sign to open the chooser. With nothing checked
        // the list is empty and stays without one.
        chosen.SetCurSel(0);
    }
    CDialog::OnOK();
}

void CDlgSerachUser::CloseDownload()
{
    LINKDESK_HANDLE handle = m_hDownload;
    // Cleared before closing, so a second call finds no handle and cannot close it twice.
    m_hDownload = nullptr;
    if (handle)
        LINKDESK_USRCloseDownUsrList(handle);
}

void CDlgSerachUser::OnDestroy()
{
    // The download ends before the window: nothing is posted to it afterwards, and what was posted
    // is freed here.
    CloseDownload();
    MSG message;
    // The filter names just the record message, so other messages of the window stay queued.
    while (::PeekMessageW(&message, m_hWnd, WM_SEARCH_USER_RECORD, WM_SEARCH_USER_RECORD, PM_REMOVE))
        free(reinterpret_cast<void*>(message.wParam));
    CDialog::OnDestroy();
}
