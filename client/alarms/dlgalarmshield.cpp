/*
 * Shows a fixed table of alarm types as a tree of check boxes and sends the checked types to the
 * platform. BuildTree fills the tree from Groups() and checks the boxes from CAlarmShieldSet. OnOK
 * keeps the sent types in m_sent and the command in m_hPending, then returns without waiting. The
 * answer comes through OnAnswer and a posted message to HandleAnswer, which closes the dialog and
 * updates the set only when the platform accepted. While m_hPending is set, a further OK does
 * nothing.
 */
#include "alarms/dlgalarmshield.h"
#include <commctrl.h>
#include <algorithm>
#include <set>
#include "map/alarmshieldset.h"
#include "devices/devtreehost.h"
#include "devices/devtreeimages.h"
#include "alarms/eventpanelres.h"
#include "core/langtext.h"
#include "messageboxdlg.h"

namespace {
// Flag A is display flag 0 and flag B display flag 2, both read once in BuildTree. With A off and
// B on, the kFlagAOrB group appears and the kFlagA groups do not.
enum Shown { kAlways, kFlagA, kFlagAOrB };

// One box of the tree, which shields one type or two together. {30035, 11, 61, false} stands for
// types 11 and 61, {31024, 15, 0, false} for type 15 alone.
struct ShieldItem {
    int itemTextId;
    int32_t start;
    int32_t end;  // 0: one type
    bool onlyWithFlagA;
};

struct ShieldGroup {
    int groupTextId;
    Shown shown;
    std::vector<ShieldItem> items;
};

// The order here is the order of the tree and of m_items, and so also the order in which
// CollectCheckedTypes lists the checked types.
const std::vector<ShieldGroup>& Groups()
{
    static const std::vector<ShieldGroup> groups = {
        {30035, kFlagA, {{30035, 11, 61, false}, {31023, 14, 64, false}}},
        {30037, kAlways, {{31024, 15, 0, false}, {31006, 4, 0, false}}},
        {30036, kAlways, {{30042, 39, 0, false}, {30041, 40, 0, false}, {31012, 10, 60, false}}},
        // As the alarm texts pair them: "GPS invalid" is the status row type 45 hides, 31025 names type 18.
        {30040, kFlagAOrB, {{63008, 45, 85, false}, {31025, 18, 68, false}}},
        {30039, kAlways, {{62035, 2, 52, false}, {62037, 6, 56, true}}},
        {30045, kFlagA, {{30046, 46, 86, false}, {30047, 47, 87, false}}},
        {30038, kFlagA, {{30017, 9, 59, false}}},
        {62005, kAlways, {{62003, 17, 0, false}, {62004, 67, 0, false}}},
    };
    return groups;
}
}

CDlgAlarmShield::CDlgAlarmShield(CWnd* pParent) : CSkinDialog(IDD, pParent) {}

// The window has to go while this class is still whole: once the base destructor runs, OnDestroy
// and the Release methods here are no longer reached.
CDlgAlarmShield::~CDlgAlarmShield()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDlgAlarmShield::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(69000));
    SetDlgItemText(IDOK, LangText(60007));
    SetDlgItemText(IDCANCEL, LangText(10002));
    m_tree.SubclassDlgItem(IDC_ALARMSHIELD_TREE, this);
    // Our own check images replace the system's boxes, whose clicks know only two states.
    if (LoadDeviceIcons(m_images))
        m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    // A tree control does not own its image lists, so both lists are members and stay alive as
    // long as the window.
    SetTreeCheckBoxes(m_tree, LoadCheckStates(m_states, RGB(255, 255, 255)) ? &m_states : nullptr);
    BuildTree();
    return TRUE;
}

void CDlgAlarmShield::BuildTree()
{
    const CDevTreeHost& host = CDevTreeHost::Get();
    const bool flagA = host.GetDisplayFlag(0);
    const bool flagB = host.GetDisplayFlag(2);
    CAlarmShieldSet& shielded = CAlarmShieldSet::GetInstance();
    for (const ShieldGroup& group : Groups()) {
        const bool shown = group.shown == kAlways || (group.shown == kFlagA && flagA) ||
                           (group.shown == kFlagAOrB && (flagA || flagB));
        if (!shown)
            continue;
        HTREEITEM node = m_tree.InsertItem(LangText(group.groupTextId), 1, 1);
        SetTreeCheckIndex(m_tree, node, kTreeUnchecked);
        m_tree.SetItemData(node, static_cast<DWORD_PTR>(group.groupTextId));
        m_groups.push_back(node);
        m_groupTextIds.push_back(group.groupTextId);
        for (const ShieldItem& entry : group.items) {
            // With flag A off, types 6 and 56 get no item. If they are shielded already,
            // CollectCheckedTypes carries them over.
            if (entry.onlyWithFlagA && !flagA)
                continue;
            HTREEITEM item = m_tree.InsertItem(LangText(entry.itemTextId), 0, 0, node);
            m_tree.SetItemData(item, static_cast<DWORD_PTR>(entry.itemTextId));
            Item record{item, entry.itemTextId, {entry.start}};
            // An end equal to the start would put the same type into the command twice.
            if (entry.end != 0 && entry.end != entry.start)
                record.types.push_back(entry.end);
            m_items.push_back(record);
        }
        m_tree.Expand(node, TVE_EXPAND);
    }
    // Runs after the tree is complete, so that a group's box is worked out from its full set of
    // items. One shielded type of a pair is enough to check the item: with only 61 in the set, the
    // pair 11 and 61 shows as checked, and the next OK sends both.
    for (const Item& item : m_items) {
        bool any = false;
        for (int32_t type : item.types)
            any = any || shielded.Contains(type);
        SetItemChecked(item, any);
    }
}

std::vector<int> CDlgAlarmShield::GetGroupTextIds() const { return m_groupTextIds; }

bool CDlgAlarmShield::IsItemChecked(const Item& item) const
{
    return GetTreeCheckIndex(m_tree, item.hItem) == kTreeChecked;
}

void CDlgAlarmShield::SetItemChecked(const Item& item, bool checked)
{
    const int index = checked ? kTreeChecked : kTreeUnchecked;
    SetTreeCheckIndex(m_tree, item.hItem, index);
    UpdateTreeCheckParents(m_tree, item.hItem, index);
}

std::vector<int32_t> CDlgAlarmShield::CollectCheckedTypes() const
{
    std::vector<int32_t> types;
    // Holds the types of checked and unchecked items alike. An unchecked type must be found here,
    // or the loop below would take it for one without an item and shield it again.
    std::set<int32_t> shown;
    for (const Item& item : m_items) {
        shown.insert(item.types.begin(), item.types.end());
        if (IsItemChecked(item))
            types.insert(types.end(), item.types.begin(), item.types.end());
    }
    // A shielded type the tree has no item for stays shielded: the operator never saw it.
    for (int32_t type : CAlarmShieldSet::GetInstance().GetTypes())
        if (!shown.count(type) && std::find(types.begin(), types.end(), type) == types.end())
            types.push_back(type);
    return types;
}

void CDlgAlarmShield::SetOkBusy(bool busy)
{
    SetDlgItemText(IDOK, LangText(busy ? 60012 : 60007));
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(busy ? FALSE : TRUE);
}

void CDlgAlarmShield::OnOK()
{
    // One command at a time: m_sent must stay what the pending command carries, because
    // HandleAnswer copies it into the shielded set.
    if (m_hPending)
        return;
    m_sent = CollectCheckedTypes();
    std::vector<uint32_t> wire(m_sent.begin(), m_sent.end());
    SetOkBusy(true);
    LINKDESK_HANDLE handle = nullptr;
    // An empty selection is sent as well, as a null pointer with count 0, so that unchecking
    // everything reaches the platform.
    const int result = SendShield(wire.empty() ? nullptr : wire.data(), static_cast<int>(wire.size()), &handle);
    if (result != 0 || !handle) {
        // Nothing was sent: no answer will come.
        if (handle)
            ReleaseHandle(handle);
        SetOkBusy(false);
        Alert(69002);
        return;
    }
    // The answer cannot overtake this line: OnAnswer only posts, and the message is handled on
    // this thread after OnOK has returned.
    m_hPending = handle;
}

int CDlgAlarmShield::SendShield(const uint32_t* types, int count, LINKDESK_HANDLE* handle)
{
    return LINKDESK_MCSetUsrAlarmShield(types, count, m_hWnd, &CDlgAlarmShield::OnAnswer, handle);
}

void CDlgAlarmShield::ReleaseAnswer(MCAnswer* answer) { LINKDESK_MCReleaseMsg(answer); }

void CDlgAlarmShield::ReleaseHandle(LINKDESK_HANDLE handle) { LINKDESK_MCReleaseHandle(handle); }

int CDlgAlarmShield::Alert(int textId) { return ShowMessageById(textId, 0); }

void CALLBACK CDlgAlarmShield::OnAnswer(MCAnswer* answer, void* user)
{
    // The window, not the object: after the dialog closed the post fails and the answer goes here.
    HWND target = static_cast<HWND>(user);
    // Once the post succeeds the answer belongs to the window, and HandleAnswer or OnDestroy
    // releases it.
    if (!target || !::PostMessageW(target, kAnswerMessage, 0, reinterpret_cast<LPARAM>(answer)))
        LINKDESK_MCReleaseMsg(answer);
}

BOOL CDlgAlarmShield::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == kAnswerMessage) {
        HandleAnswer(reinterpret_cast<MCAnswer*>(lParam));
        *pResult = 0;
        return TRUE;
    }
    return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
}

void CDlgAlarmShield::HandleAnswer(MCAnswer* answer)
{
    if (!answer)
        return;
    // Copied first, since the answer must not be read after its release.
    const int result = answer->nResult;
    // Released once here: the answer holds its own reference on the command.
    ReleaseAnswer(answer);
    // Without a pending command there is nothing to finish, and m_sent may not match this answer.
    if (!m_hPending)
        return;
    ReleaseHandle(m_hPending);
    m_hPending = nullptr;
    SetOkBusy(false);
    // On refusal the dialog stays open with its boxes as they are, OK works again and the client's
    // shielded set is unchanged.
    if (result != 0) {
        Alert(69002);
        return;
    }
    Alert(69001);
    CAlarmShieldSet::GetInstance().Assign(m_sent.empty() ? nullptr : m_sent.data(), m_sent.size());
    EndDialog(IDOK);
}

void CDlgAlarmShield::OnDestroy()
{
    if (m_hPending) {
        ReleaseHandle(m_hPending);
        m_hPending = nullptr;
    }
    MSG msg;
    // Must run while m_hWnd still exists: messages left in the queue are dropped with the window,
    // and the answers they carry would never be released.
    while (::PeekMessageW(&msg, m_hWnd, kAnswerMessage, kAnswerMessage, PM_REMOVE))
        if (msg.lParam)
            ReleaseAnswer(reinterpret_cast<MCAnswer*>(msg.lParam));
    m_sent.clear();
    CSkinDialog::OnDestroy();
}
