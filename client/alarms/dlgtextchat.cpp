/*
 * Sends the operator's line to the listed vehicles through a request object and shows the answers
 * as they arrive. SetMode creates that request and attaches it to this window; until then Send
 * makes its checks but sends nothing. Send hands text and list to the request, and answers come
 * back as kReplyMessage, pass through OnAppMessage to OnAnswer and end as lines in the record
 * pane. Return takes a path of its own: OnReturnKey posts kEnterMessage, which leads to the same
 * Send. A preset chosen from the menu is put into the input and sent like a typed line.
 */
#include "alarms/dlgtextchat.h"
#include "alarms/alarmcommands.h"
#include "devices/devbase.h"
#include "devices/devlistenerregistry.h"
#include "devices/devstore.h"
#include "devices/devtreeimages.h"
#include "alarms/dlgttspresets.h"
#include "core/langtext.h"
#include "messageboxdlg.h"
#include "timeutil.h"
#include "alarms/textchatres.h"
#include "uitheme.h"

namespace {
const int kSendTextId = 39712;
const int kCloseTextId = 39713;
const int kEmptyTextId = 39714;
const int kNoVehicleTextId = 39715;
const int kTooLongTextId = 39716;
const int kListHeaderTextId = 39718;
const int kRecordLabelTextId = 39719;
const int kInputLabelTextId = 39720;
const int kTextCaptionTextId = 16076;
const int kDataCaptionTextId = 16124;
const int kPresetSettingsTextId = 37023;
const int kTextAbility = 8;
const int kIconOnline = 2;
const int kIconOffline = 3;
// Menu commands are this id plus the slot, so slot 2 travels as kFirstPreset + 2 and is turned
// back by subtraction. The settings id must lie above the last preset id, or ShowPresetMenu could
// not tell them apart.
const UINT kFirstPreset = ID_CHAT_PRESET_FIRST;
const UINT kPresetSettings = ID_CHAT_PRESET_SETTINGS;
}  // namespace

CDlgTextChat::CDlgTextChat(CWnd* pParent)
    : CVehicleTextDlg(IDD, pParent), m_nKind(0), m_nLastEnter(0), m_bEnterSent(false), m_pPresets(nullptr),
      m_input(*this)
{
    SetList(&m_list);
}

CDlgTextChat::~CDlgTextChat() = default;

BOOL CDlgTextChat::OnInitDialog()
{
    CVehicleTextDlg::OnInitDialog();
    SetDlgItemText(IDOK, LangText(kSendTextId));
    SetDlgItemText(IDCANCEL, LangText(kCloseTextId));
    SetDlgItemText(IDC_TEXTCHAT_RECORD_LABEL, LangText(kRecordLabelTextId));
    SetDlgItemText(IDC_TEXTCHAT_INPUT_LABEL, LangText(kInputLabelTextId));
    m_list.SubclassDlgItem(kVehicleList, this);
    GiveDeviceIcons(m_list);
    m_list.InsertColumn(0, LangText(kListHeaderTextId), LVCFMT_LEFT, 120);
    CDevListenerRegistry::GetInstance().RegisterList(&m_list, this);
    m_input.SubclassDlgItem(kInput, this);
    m_input.SendMessage(EM_LIMITTEXT, kMaxInputChars, 0);
    m_input.SetFocus();
    return FALSE;
}

void CDlgTextChat::OnDestroy()
{
    CDevListenerRegistry::GetInstance().Unregister(&m_list);
    RevokeDrops();
    // Answers still on their way find no window and are released by the callback.
    if (m_request)
        m_request->Attach(nullptr, 0);
    CVehicleTextDlg::OnDestroy();
}

// m_nKind is set only once a request exists, so an unknown kind leaves it as it was. Kind 1 alone
// gets the skinned buttons, the preset button and the drop target; any other kind returns after
// its caption. The window must exist already, since its handle goes to the request and its
// controls are subclassed.
void CDlgTextChat::SetMode(int kind)
{
    m_request.reset(CreateTextRequest(kind));
    if (!m_request)
        return;
    m_nKind = kind;
    m_request->Attach(GetSafeHwnd(), kReplyMessage);
    if (kind != 1) {
        SetWindowText(LangText(kDataCaptionTextId));
        return;
    }
    const CString skin = GetSkinPath();
    m_btnSend.SubclassDlgItem(IDOK, this);
    m_btnSend.SetImages(skin + L"btn_split_bk.jpg", skin + L"btn_split_bk_over.jpg", skin + L"btn_split_bk_over.jpg",
                        skin + L"btn_split_bk_unable.jpg");
    m_btnSend.SetCaption(LangText(kSendTextId));
    m_btnPresets.SubclassDlgItem(IDC_TEXTCHAT_PRESETS, this);
    m_btnPresets.SetImages(skin + L"btn_drop_bk.jpg", skin + L"btn_drop_bk_over.jpg", skin + L"btn_drop_bk_over.jpg",
                           skin + L"btn_drop_bk_unable.jpg");
    CRect send, drop;
    m_btnSend.GetWindowRect(&send);
    m_btnPresets.GetWindowRect(&drop);
    ScreenToClient(&send);
    // The preset button is set flush against the right edge of the send button and takes its
    // height, so the two look like one split button. Only the send rectangle is converted to
    // client coordinates, because of the other one just the width is used.
    m_btnPresets.SetWindowPos(nullptr, send.right, send.top, drop.Width(), send.Height(), SWP_NOZORDER);
    m_btnPresets.ShowWindow(SW_SHOW);
    SetWindowText(LangText(kTextCaptionTextId));
    RegisterDrops();
}

bool CDlgTextChat::ContainsVehicle(int deviceId) const
{
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        if (static_cast<int>(m_list.GetItemData(row)) == deviceId)
            return true;
    return false;
}

bool CDlgTextChat::AddVehicle(int deviceId)
{
    return !ContainsVehicle(deviceId) && AppendVehicle(deviceId, m_list.GetItemCount());
}

bool CDlgTextChat::AppendVehicle(int deviceId, int row)
{
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    // Ability 8 is bit 3: a device with ability 12 (8 + 4) is taken, one with 7 (4 + 2 + 1) is
    // refused.
    if (!device || !(device->GetAbility() & kTextAbility))
        return false;
    // The id goes in with the row: setting it after would be a second call and two change notices a row.
    const CString name = device->GetName();
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = row;
    item.pszText = const_cast<LPWSTR>(name.GetString());
    item.iImage = device->GetOnline() ? kIconOnline : kIconOffline;
    item.lParam = static_cast<LPARAM>(deviceId);
    return m_list.InsertItem(&item) >= 0;
}

void CDlgTextChat::AddVehicles(int what, int id)
{
    HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    m_list.SetRedraw(FALSE);
    // One snapshot of the listed ids serves the whole batch; new ids are added to it, so an id
    // collected twice still gets one row. The row count moves only when an insert succeeded, which
    // keeps it equal to the end of the list.
    std::set<int> listed = ListedIds();
    // Rows go at the end, counted here rather than asked of the list each time.
    int rows = m_list.GetItemCount();
    for (int deviceId : CollectVehicleIds(what, id))
        if (!listed.count(deviceId) && AppendVehicle(deviceId, rows)) {
            listed.insert(deviceId);
            ++rows;
        }
    m_list.SetRedraw(TRUE);
    ::SetCursor(previous);
}

// The first failing check gives the only message and leaves the input as typed for correction. The
// length is tested although the edit control has a limit, because EM_LIMITTEXT holds back typing
// but not text set by code, such as a preset. On each path the focus returns to the input.
void CDlgTextChat::Send()
{
    CString input;
    GetDlgItemText(kInput, input);
    if (input.IsEmpty()) {
        Alert(kEmptyTextId);
    } else if (input.GetLength() > kMaxInputChars) {
        CString message;
        message.Format(LangText(kTooLongTextId), kMaxInputChars);
        AlertText(message);
    } else if (m_list.GetItemCount() == 0) {
        Alert(kNoVehicleTextId);
    } else if (m_request) {
        m_request->SetText(input);
        m_request->Send(m_list);
        SetDlgItemText(kInput, L"");
        AppendRecord(GetDlgItem(kRecordPane)->GetSafeHwnd(), input);
        // One transparent-data request at a time: the buttons wait for its answer.
        if (m_nKind == 4096 && m_request->HoldsHandle())
            EnableSending(false);
    }
    if (CWnd* edit = GetDlgItem(kInput))
        edit->SetFocus();
}

// Closing is blocked together with sending, so the window cannot be dismissed by its button while
// an answer is awaited. OnReturnKey tests the same send button, which stops Return as well.
void CDlgTextChat::EnableSending(bool enable)
{
    if (CWnd* send = GetDlgItem(IDOK))
        send->EnableWindow(enable);
    if (CWnd* close = GetDlgItem(IDCANCEL))
        close->EnableWindow(enable);
}

// Without a request there is nothing to format the answer, so the message is released here, if
// there is one. Otherwise the line goes to the record pane and the buttons come back, which ends
// the wait that Send began for kind 4096 and changes nothing for a window that was not waiting.
void CDlgTextChat::OnAnswer(WPARAM first, LPARAM answer)
{
    MCAnswer* record = reinterpret_cast<MCAnswer*>(answer);
    if (!m_request) {
        if (record)
            LINKDESK_MCReleaseMsg(record);
        return;
    }
    const CString line = m_request->FormatAnswer(first, record);
    AppendRecord(GetDlgItem(kRecordPane)->GetSafeHwnd(), line);
    EnableSending(true);
}

void CDlgTextChat::OnReturnKey()
{
    CWnd* send = GetDlgItem(IDOK);
    // m_bEnterSent is needed because the starting value 0 of m_nLastEnter is also a possible tick:
    // without it, a first Return within 500 ms of tick 0 would be lost. A held key repeats
    // WM_KEYDOWN, and the gap turns that into at most two sends a second.
    if ((!m_bEnterSent || HasTickElapsed(m_nLastEnter, kEnterGapMs)) && send && send->IsWindowEnabled()) {
        PostMessage(kEnterMessage, 0, 0);
        m_nLastEnter = GetTickNow();
        m_bEnterSent = true;
    }
}

// Key down, key up and the character are all swallowed, so the edit control neither breaks the
// line nor beeps; only key down counts as a press.
LRESULT CTextChatInput::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wParam == VK_RETURN && (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR)) {
        if (message == WM_KEYDOWN)
            m_owner.OnReturnKey();
        return 0;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

// Return is caught here for the whole dialog, whichever control has the focus, and does not reach
// the dialog's default button handling. A key consumed here is not dispatched, so CTextChatInput
// does not count it a second time.
BOOL CDlgTextChat::PreTranslateMessage(MSG* pMsg)
{
    const bool key = pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP || pMsg->message == WM_CHAR;
    if (key && pMsg->wParam == VK_RETURN) {
        if (pMsg->message == WM_KEYDOWN)
            OnReturnKey();
        return TRUE;
    }
    return CVehicleTextDlg::PreTranslateMessage(pMsg);
}

BOOL CDlgTextChat::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == kReplyMessage) {
        OnAnswer(wParam, lParam);
        *pResult = 0;
        return TRUE;
    }
    if (message == kEnterMessage) {
        Send();
        *pResult = 0;
        return TRUE;
    }
    return CVehicleTextDlg::OnAppMessage(message, wParam, lParam, pResult);
}

void CDlgTextChat::OnOK() { Send(); }

void CDlgTextChat::OnCancel() { CloseWindow(); }

BOOL CDlgTextChat::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id == IDC_TEXTCHAT_PRESETS && HIWORD(wParam) == BN_CLICKED) {
        ShowPresetMenu();
        return TRUE;
    }
    return CVehicleTextDlg::OnCommand(wParam, lParam);
}

void CDlgTextChat::RunPresetDialog()
{
    if (!m_pPresets)
        return;
    CDlgTtsPresets dialog(*m_pPresets, this);
    dialog.DoModal();
}

// The menu is built anew at each click, so changes made in the preset dialog show at the next
// opening. Empty slots are left out, but the command id still follows the slot and not the
// position: with slots 0 and 3 filled, the second entry is kFirstPreset + 3. The separator appears
// only below at least one preset.
void CDlgTextChat::ShowPresetMenu()
{
    if (m_nKind != 1)
        return;
    CMenu container;
    HMENU popup = EmptyPopup(container, 28);
    if (!popup)
        return;
    bool any = false;
    for (int slot = 0; m_pPresets && slot < CTtsPresetTexts::kSlots; ++slot) {
        const CString text = m_pPresets->Get(slot);
        if (text.IsEmpty())
            continue;
        ::AppendMenuW(popup, MF_STRING, kFirstPreset + slot, text);
        any = true;
    }
    if (any)
        ::AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(popup, MF_STRING, kPresetSettings, LangText(kPresetSettingsTextId));
    CRect button;
    m_btnPresets.GetWindowRect(&button);
    const UINT command = TrackMenu(popup, CPoint(button.left, button.bottom));
    if (command == kPresetSettings) {
        RunPresetDialog();
    } else if (command >= kFirstPreset && command < kPresetSettings && m_pPresets) {
        // The preset replaces whatever was typed and goes out at once; if Send refuses it, for
        // instance because no vehicle is listed, it stays in the input.
        SetDlgItemText(kInput, m_pPresets->Get(static_cast<int>(command - kFirstPreset)));
        Send();
    }
}
