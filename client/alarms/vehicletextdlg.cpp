/*
 * Gives a family of dialogs their common handling of a vehicle list, a text log and drops from the
 * device tree. A derived window supplies the list through SetList, and the methods that use the
 * list internally test for a missing one. A drop arrives through OnAppMessage, is decoded in
 * OnDropMessage and reaches DropVehicles, which by default calls the derived AddVehicles. A right
 * click on the list runs from OnNotify through ShowListMenu and TrackMenu to OnListCommand.
 * Closing clears the contents and hides the window, so the object can be shown again.
 */
#include "alarms/vehicletextdlg.h"
#include <string>
#include "alarms/alarmcommands.h"
#include "cmenu.h"
#include "devices/devres.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "core/dragdata.h"
#include "core/langtext.h"
#include "messageboxdlg.h"

CVehicleTextDlg::CVehicleTextDlg(UINT templateId, CWnd* pParent)
    : CSkinDialog(templateId, pParent), m_pList(nullptr), m_bDropsRegistered(false)
{
}

int CVehicleTextDlg::Alert(int textId) { return ShowMessageById(textId, 0); }

int CVehicleTextDlg::AlertText(const CString& text) { return ShowMessageText(text, 0); }

std::vector<int> CVehicleTextDlg::CollectVehicleIds(int what, int id)
{
    std::vector<int> ids;
    CDevStore& store = CDevStore::GetInstance();
    DevRecordMap devices;
    if (what == 1) {
        store.CollectDevices(devices, 17, 273, 17);
    } else if (what == 2) {
        GPSGroupInfo group;
        GroupRecordMap ancestors, descendants;
        // An unknown group gives an empty result, the same as a value of `what` other than 1 to 3.
        if (!store.GetGroupFamily(id, group, ancestors, descendants))
            return ids;
        // The group itself and its whole family, each group once.
        GroupRecordMap family = descendants;
        // The map keeps one entry per key, so a group found on both sides is not doubled. The
        // group itself is written last and replaces any entry under its own id.
        family.insert(ancestors.begin(), ancestors.end());
        family[id] = group;
        store.CollectDevicesInGroups(id, family, devices, 17, 273, 17);
    } else if (what == 3) {
        // The id is returned as given, without a lookup in the store.
        ids.push_back(id);
        return ids;
    }
    for (const auto& entry : devices)
        ids.push_back(entry.first);
    return ids;
}

void CVehicleTextDlg::AppendRecord(HWND pane, const CString& text)
{
    if (!pane || text.IsEmpty())
        return;
    // Past the edit's own limit (about 30,000 characters) an entry would not be added at all.
    if (static_cast<size_t>(::SendMessageW(pane, EM_GETLIMITTEXT, 0, 0)) < kMaxPaneChars * 2)
        ::SendMessageW(pane, EM_SETLIMITTEXT, kMaxPaneChars * 2, 0);
    // Emptying happens before the append, so the new entry always survives it. The limits are
    // inclusive: exactly 500 lines or 100000 characters stay.
    if (::SendMessageW(pane, EM_GETLINECOUNT, 0, 0) > kMaxPaneLines ||
        static_cast<size_t>(::GetWindowTextLengthW(pane)) > kMaxPaneChars)
        ::SetWindowTextW(pane, L"");
    SYSTEMTIME now;
    GetLocalTime(&now);
    // The text is an argument and not part of the format, so a percent sign in it stays as it is.
    CString entry;
    entry.Format(L"%04d-%02d-%02d %02d:%02d:%02d\r\n%s", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                 now.wSecond, static_cast<LPCWSTR>(text));
    // Measured again because the pane may just have been emptied; the first entry then gets no
    // leading line break.
    const int length = ::GetWindowTextLengthW(pane);
    if (length > 0) {
        ::SendMessageW(pane, EM_SETSEL, length, length);
        const CString joined = CString(L"\r\n") + entry;
        ::SendMessageW(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(joined)));
    } else {
        ::SetWindowTextW(pane, entry);
    }
    // The caret at the end brought into view: the newest entry on the view's last lines. Scrolling by
    // the line count from wherever the view stood left wrapped entries above an empty view.
    const int end = ::GetWindowTextLengthW(pane);
    ::SendMessageW(pane, EM_SETSEL, end, end);
    ::SendMessageW(pane, EM_SCROLLCARET, 0, 0);
}

std::set<int> CVehicleTextDlg::ListedIds() const
{
    std::set<int> ids;
    // Without a list the loop does not run and the set is empty. Rows with the same id count once.
    for (int row = 0; m_pList && row < m_pList->GetItemCount(); ++row)
        ids.insert(static_cast<int>(m_pList->GetItemData(row)));
    return ids;
}

void CVehicleTextDlg::CloseWindow()
{
    SetDlgItemText(kRecordPane, L"");
    SetDlgItemText(kInput, L"");
    if (m_pList)
        m_pList->DeleteAllItems();
    ShowWindow(SW_HIDE);
}

HMENU CVehicleTextDlg::EmptyPopup(CMenu& container, int index)
{
    // The returned popup belongs to the container's menu and is destroyed with it, so the
    // container must outlive its use.
    if (!container.LoadMenu(IDR_DEVTREE_MENU))
        return nullptr;
    HMENU popup = ::GetSubMenu(container.GetSafeHmenu(), index);
    if (!popup)
        return nullptr;
    // Removing an item moves the rest up, so position 0 is deleted until none remain.
    while (::GetMenuItemCount(popup) > 0)
        ::DeleteMenu(popup, 0, MF_BYPOSITION);
    return popup;
}

UINT CVehicleTextDlg::TrackMenu(HMENU menu, CPoint at)
{
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND, hence the
    // direct call to OnListCommand in ShowListMenu. Dismissing the menu returns 0.
    return static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, at.x, at.y, 0, GetSafeHwnd(), nullptr));
}

void CVehicleTextDlg::ShowListMenu(CPoint at)
{
    if (!m_pList)
        return;
    CMenu container;
    HMENU popup = EmptyPopup(container, 21);
    if (!popup)
        return;
    // A selection implies at least one row, so the separator is always followed by the delete-all
    // item. An empty list leaves the popup empty and nothing is shown.
    if (m_pList->GetSelectedCount() > 0) {
        ::AppendMenuW(popup, MF_STRING, ID_LIST_DELETE_SELECTED, LangText(39721));
        ::AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    }
    if (m_pList->GetItemCount() > 0)
        ::AppendMenuW(popup, MF_STRING, ID_LIST_DELETE_ALL, LangText(39722));
    if (::GetMenuItemCount(popup) == 0)
        return;
    if (const UINT command = TrackMenu(popup, at))
        OnListCommand(command);
}

void CVehicleTextDlg::OnListCommand(UINT command)
{
    if (!m_pList)
        return;
    if (command == ID_LIST_DELETE_ALL) {
        m_pList->DeleteAllItems();
        return;
    }
    if (command != ID_LIST_DELETE_SELECTED)
        return;
    // Goes from the last row to the first because a deletion shifts the rows after it. Counting
    // upwards, deleting row 1 would move row 2 into its place and the loop would skip it.
    for (int row = m_pList->GetItemCount() - 1; row >= 0; --row)
        if (m_pList->GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)
            m_pList->DeleteItem(row);
}

BOOL CVehicleTextDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == kVehicleList && header->code == NM_RCLICK) {
        CPoint at;
        ::GetCursorPos(&at);
        // The cursor position is already in screen coordinates, which TrackPopupMenu expects.
        ShowListMenu(at);
        *pResult = 0;
        return TRUE;
    }
    return CSkinDialog::OnNotify(wParam, lParam, pResult);
}

void CVehicleTextDlg::RegisterDrops()
{
    // The flag records success only, so a failed registration can be tried again and a repeated
    // call does nothing.
    if (!m_bDropsRegistered)
        m_bDropsRegistered = m_dropTarget.Register(this) != FALSE;
}

void CVehicleTextDlg::RevokeDrops()
{
    if (m_bDropsRegistered)
        m_dropTarget.Revoke();
    m_bDropsRegistered = false;
}

BOOL CVehicleTextDlg::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The range test relies on the drop messages being numbered consecutively; those without a
    // case of their own get 0 from the default branch.
    if (message >= WM_DROP_DRAGENTER && message <= WM_DROP_DRAGLEAVE)
        return OnDropMessage(message, wParam, pResult);
    return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
}

BOOL CVehicleTextDlg::OnDropMessage(UINT message, WPARAM wParam, LRESULT* pResult)
{
    COleDropInfo* info = reinterpret_cast<COleDropInfo*>(wParam);
    // The data object may be null. Hovering then answers DROPEFFECT_NONE, as it does when the drag
    // format is 0 or not offered, and a drop adds nothing.
    COleDataObject* data = info ? info->m_pDataObject : nullptr;
    const UINT format = CDevTreeHost::Get().GetDevNodeDragFormat();
    switch (message) {
    case WM_DROP_DRAGENTER:
    case WM_DROP_DRAGOVER:
        *pResult = data && format && data->IsDataAvailable(static_cast<CLIPFORMAT>(format)) ? DROPEFFECT_COPY
                                                                                            : DROPEFFECT_NONE;
        return TRUE;
    case WM_DROP_DROP: {
        std::string bytes;
        int what = 0, id = 0;
        // The vehicles are added only if both the read and the decoding succeed. The result below
        // depends on the decoded kind, not on whether DropVehicles added a row.
        if (data && DragData::ReadBlock(data, format, DragData::kDropBlockBytes, &bytes) &&
            DragData::DecodeDevNode(bytes.data(), bytes.size(), &what, &id))
            DropVehicles(what, id);
        *pResult = what != 0;
        return TRUE;
    }
    case WM_DROP_DROPEX:
        // Declined, so the plain drop runs.
        *pResult = static_cast<LRESULT>(static_cast<DWORD>(-1));
        return TRUE;
    default:
        *pResult = 0;
        return TRUE;
    }
}
