/*
 * Sends one text with a map position to the checked vehicles and follows each command until its
 * answer. Rows come from SetVehicles or from drops through AddVehicles. Send gives each command a
 * fresh key and notes it in m_keys, m_handles and m_outstanding. OnDispatchAnswer, called by
 * linkdesk, only posts the answer to the window, and OnAnswer uses the key in it to find the
 * handle and the row. The send and close buttons and the list stay disabled until m_outstanding is
 * empty.
 */
#include "alarms/dlgdispatch.h"
#include <cstring>
#include "alarms/textchatres.h"
#include "devices/devbase.h"
#include "devices/devlistenerregistry.h"
#include "devices/devstore.h"
#include "devices/devtreeimages.h"
#include "core/langtext.h"
#include "messageboxdlg.h"
#include "textconv.h"

namespace {
const int kCaptionTextId = 69507;
const int kSendTextId = 39712;
const int kCloseTextId = 39713;
const int kRecordLabelTextId = 39719;
const int kInputLabelTextId = 39720;
const int kEmptyTextId = 39714;
const int kNoVehicleTextId = 39715;
const int kTooLongTextId = 39716;
const int kNameHeaderTextId = 69101;
const int kStatusHeaderTextId = 69516;
const int kSendingTextId = 69513;
const int kTakenTextId = 69514;
const int kFailedTextId = 69515;
// Tested as a mask: an ability value of 12 contains it, 7 does not.
const int kTextAbility = 8;
const int kIconOnline = 2;
const int kIconOffline = 3;

// The result is limited to the 64-byte buffer with its NUL, which is meant for short ids and not
// for message text.
std::string Narrow(const wchar_t* text)
{
    char out[64] = {};
    WideToAnsi(text, out, sizeof out);
    return out;
}
}  // namespace

CDlgDispatch::CDlgDispatch(CWnd* pParent) : CVehicleTextDlg(IDD, pParent), m_nLongitude(0), m_nLatitude(0)
{
    // Done in the body because m_list does not exist yet while the base class is being built.
    SetList(&m_list);
}

CDlgDispatch::~CDlgDispatch()
{
    // Only commands without an answer are left here: OnAnswer erases a handle as it releases it,
    // so none is released twice.
    for (auto& entry : m_handles)
        LINKDESK_MCReleaseHandle(entry.second);
}

BOOL CDlgDispatch::OnInitDialog()
{
    CVehicleTextDlg::OnInitDialog();
    SetWindowText(LangText(kCaptionTextId));
    SetDlgItemText(IDOK, LangText(kSendTextId));
    SetDlgItemText(IDCANCEL, LangText(kCloseTextId));
    SetDlgItemText(IDC_TEXTCHAT_RECORD_LABEL, LangText(kRecordLabelTextId));
    SetDlgItemText(IDC_TEXTCHAT_INPUT_LABEL, LangText(kInputLabelTextId));
    m_list.SubclassDlgItem(kVehicleList, this);
    m_list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    GiveDeviceIcons(m_list);
    m_list.AddColumn(0, LangText(kNameHeaderTextId), LVCFMT_LEFT, 100);
    m_list.AddColumn(1, LangText(kStatusHeaderTextId), LVCFMT_LEFT, 100);
    m_list.AddColumn(kIdColumn, L"", LVCFMT_LEFT, 0);
    m_list.AddColumn(kStateColumn, L"", LVCFMT_LEFT, 0);
    m_list.SetIdAndStateColumns(kIdColumn, kStateColumn);
    CRect client;
    m_list.GetClientRect(&client);
    // The name column takes what the status column's 100 pixels leave: a client width of 340 gives
    // 240. At 200 or less both keep their 100.
    if (client.Width() > 200)
        m_list.SetColumnWidth(0, client.Width() - 100);
    RegisterDrops();
    // This limits what the user types, not text set by the program, so Send checks the length
    // again.
    SendDlgItemMessage(kInput, EM_LIMITTEXT, kMaxInputChars, 0);
    return TRUE;
}

void CDlgDispatch::OnDestroy()
{
    RevokeDrops();
    // The registry knows the list by its address, so the entry must go before the list does.
    CDevListenerRegistry::GetInstance().Unregister(&m_list);
    CVehicleTextDlg::OnDestroy();
}

void CDlgDispatch::SetCenter(int32_t longitude, int32_t latitude)
{
    m_nLongitude = longitude;
    m_nLatitude = latitude;
}

// Takes the ids as given, with no check for ability or duplicates, which AddVehicles makes for
// dropped vehicles.
void CDlgDispatch::SetVehicles(const std::vector<std::pair<int, CString>>& vehicles)
{
    m_list.DeleteAllItems();
    for (const auto& vehicle : vehicles) {
        const int row = m_list.InsertItem(m_list.GetItemCount(), vehicle.second);
        m_list.SetItemId(row, vehicle.first);
        m_list.SetItemData(row, static_cast<DWORD_PTR>(vehicle.first));
        m_list.SetCheck(row, TRUE);
    }
}

void CDlgDispatch::AddVehicles(int what, int id)
{
    HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    CDevStore& store = CDevStore::GetInstance();
    std::set<int> listed = ListedIds();
    for (int deviceId : CollectVehicleIds(what, id)) {
        CDevBase* device = store.FindById(deviceId);
        // The insert is both test and record: it fails for a vehicle already in the list, and also
        // for one that CollectVehicleIds names twice in the same drop. It comes last, so that
        // rejected devices are not noted as listed.
        if (!device || !(device->GetAbility() & kTextAbility) || !listed.insert(deviceId).second)
            continue;
        const int row = m_list.InsertItem(m_list.GetItemCount(), device->GetName(),
                                          device->GetOnline() ? kIconOnline : kIconOffline);
        m_list.SetItemId(row, deviceId);
        m_list.SetItemData(row, static_cast<DWORD_PTR>(deviceId));
        m_list.SetCheck(row, FALSE);
    }
    ::SetCursor(previous);
}

// Close is disabled together with Send, and the list with them, so that the checks cannot be
// changed by hand while answers are due.
void CDlgDispatch::EnableSending(bool enable)
{
    for (int id : {IDOK, IDCANCEL, kVehicleList})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(enable);
}

void CDlgDispatch::Send()
{
    CString input;
    GetDlgItemText(kInput, input);
    if (input.IsEmpty()) {
        Alert(kEmptyTextId);
        return;
    }
    if (input.GetLength() > kMaxInputChars) {
        CString message;
        message.Format(LangText(kTooLongTextId), kMaxInputChars);
        AlertText(message);
        return;
    }
    if (m_list.GetItemCount() == 0) {
        Alert(kNoVehicleTextId);
        return;
    }
    DispatchBlock block;
    // The block goes out whole, so bytes that no field below sets must be zero and not leftovers
    // of the stack.
    memset(&block, 0, sizeof block);
    block.nKind = 1;
    block.nLongitude = m_nLongitude;
    block.nLatitude = m_nLatitude;
    // 255 bytes at most, cut after a whole character, and the NUL.
    WideToAnsi(input, block.szText, sizeof block.szText);
    CDevStore& store = CDevStore::GetInstance();
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        // Clears the last result in unchecked rows too, so that a status shown afterwards belongs
        // to this text.
        m_list.SetItemText(row, 1, L"");
        CDevBase* device = m_list.GetCheck(row) ? store.FindById(m_list.GetItemId(row)) : nullptr;
        // Skips unchecked rows and vehicles that have left the store since they were listed.
        if (!device)
            continue;
        wchar_t key[40] = {};
        MakeGuidText(key);
        // The block is reused for the next vehicle, so the old key is wiped first. Position and
        // text stay the same for all.
        memset(block.szKey, 0, sizeof block.szKey);
        WideToAnsi(key, block.szKey, sizeof block.szKey);
        // Each command keeps its own handle until its answer: one member for all would lose the others.
        LINKDESK_HANDLE handle = nullptr;
        const int sent = LINKDESK_MCSendDispatchCommand(Narrow(device->GetIdno()).c_str(), &block, GetSafeHwnd(),
                                                        &OnDispatchAnswer, &handle);
        if (sent != 0) {
            // Refused at once (no connection): no answer will come for it.
            if (handle)
                LINKDESK_MCReleaseHandle(handle);
            m_list.SetItemText(row, 1, LangText(kFailedTextId));
            continue;
        }
        // Noting the key after the send is early enough: the answer comes as a posted message,
        // which this thread handles only after Send has returned.
        m_keys[block.szKey] = device->GetId();
        m_outstanding.insert(block.szKey);
        if (handle)
            m_handles[block.szKey] = handle;
        m_list.SetItemText(row, 1, LangText(kSendingTextId));
    }
    // Closed only while a command waits for its answer.
    EnableSending(m_outstanding.empty());
    SetDlgItemText(kInput, L"");
    AppendRecord(GetDlgItem(kRecordPane)->GetSafeHwnd(), input);
}

void CALLBACK CDlgDispatch::OnDispatchAnswer(MCAnswer* answer, void* user)
{
    if (!answer)
        return;
    HWND window = static_cast<HWND>(user);
    // A successful post hands the answer to OnAnswer, which releases it. If the window is gone or
    // the post fails, it has to be released here.
    if (!window || !::IsWindow(window) || !::PostMessageW(window, kReplyMessage, reinterpret_cast<WPARAM>(answer), 0))
        LINKDESK_MCReleaseMsg(answer);
}

void CDlgDispatch::OnAnswer(MCAnswer* answer)
{
    if (!answer)
        return;
    std::string key;
    // The key is read within its fixed field, so one without a NUL ends at the field's size. Key
    // and result are copied before the release, as the answer must not be touched afterwards.
    if (const char* block = reinterpret_cast<const char*>(answer->nValue1))
        key.assign(block, strnlen(block, sizeof(DispatchBlock::szKey)));
    const int result = answer->nResult;
    LINKDESK_MCReleaseMsg(answer);
    const auto handle = m_handles.find(key);
    if (handle != m_handles.end()) {
        LINKDESK_MCReleaseHandle(handle->second);
        m_handles.erase(handle);
    }
    // An answer without a key, or with one this window never sent, changes no row.
    const auto device = m_keys.find(key);
    if (device == m_keys.end())
        return;
    // The row is looked up by device id, not by a stored index, because rows may have been added
    // or replaced since the send.
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        if (m_list.GetItemId(row) == device->second)
            m_list.SetItemText(row, 1, LangText(result == 0 ? kTakenTextId : kFailedTextId));
    m_outstanding.erase(key);
    EnableSending(m_outstanding.empty());
}

BOOL CDlgDispatch::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == kReplyMessage) {
        OnAnswer(reinterpret_cast<MCAnswer*>(wParam));
        *pResult = 0;
        return TRUE;
    }
    return CVehicleTextDlg::OnAppMessage(message, wParam, lParam, pResult);
}

void CDlgDispatch::ToggleClickedName(const NMITEMACTIVATE* click)
{
    // SubItemHitTest fills in the row and column under the click. Only column 0 toggles, and not
    // on the box itself, where a second toggle would undo the control's own.
    if (m_list.GetSelectedCount() == 0)
        return;
    LVHITTESTINFO hit = {};
    hit.pt = click->ptAction;
    m_list.SubItemHitTest(&hit);
    // A click on the check box toggles by itself; one on the name does it here.
    if (hit.iItem < 0 || hit.iSubItem != 0 || (hit.flags & LVHT_ONITEMSTATEICON))
        return;
    m_list.SetCheck(hit.iItem, !m_list.GetCheck(hit.iItem));
}

BOOL CDlgDispatch::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == kVehicleList && header->code == NM_CLICK) {
        ToggleClickedName(reinterpret_cast<const NMITEMACTIVATE*>(lParam));
        *pResult = 0;
        return TRUE;
    }
    return CVehicleTextDlg::OnNotify(wParam, lParam, pResult);
}

void CDlgDispatch::OnOK() { Send(); }

void CDlgDispatch::OnCancel() { CloseWindow(); }
