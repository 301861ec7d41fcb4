/*
 * Sends one chosen command by SMS to a list of vehicles, each text carrying that vehicle's own
 * device login. Rows arrive through AddVehicles or DropVehicles and take the login current at that
 * moment, so m_list and m_logins describe the same ids and must change together. Send checks the
 * fields, builds the command once, wraps it for each row and ends in Reset, as OnCancel does. The
 * dialog is hidden rather than ended and serves again with an empty list. OnInitDialog must have
 * run before a row is added or a command selected.
 */
#include "alarms/dlgsmsmulti.h"
#include <shellapi.h>
#include "devices/devbase.h"
#include "devices/devlistenerregistry.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "devices/devtreeimages.h"
#include "core/dlgtexts.h"
#include "fieldcheck.h"
#include "core/langtext.h"
#include "messageboxdlg.h"
#include "paths.h"
#include "alarms/smscommandtext.h"

namespace {
const int kCaptionTextId = 61002;
const int kNoVehicleTextId = 61016;
const int kNoPhoneTextId = 61008;
const int kBadHostTextId = 61001;
const int kBadPortTextId = 61000;
const int kTooLongTextId = 39716;
const int kIconOnline = 2;
const int kIconOffline = 3;
const int kPhoneDigits = 11;

// Control, its text id.
const DlgText kTexts[] = {{1214, 61003}, {1217, 61024}, {1218, 61025}, {1219, 61013}, {1220, 61026},
                          {1221, 27032}, {1212, 61006}, {1213, 61007}, {1228, 61029}, {1229, 61005},
                          {1266, 61030}, {1265, 61027}, {3, 61028},    {IDOK, 10001}, {IDCANCEL, 10003}};
// The order is that of kRestart, kCentre and kNetwork, because the combo box index is used as the
// command itself; a text moved here would show the wrong fields and send the wrong command.
const int kCommandTextIds[] = {16074, 61013, 61014};
const int kRestartFields[] = {1217, 1000, 1218, 1001};
const int kCentreFields[] = {1219, 1002, 1220, 1003};
const int kNetworkFields[] = {1221, 1222};
}  // namespace

CDlgSmsMulti::CDlgSmsMulti(CWnd* pParent) : CVehicleTextDlg(IDD, pParent), m_strCentreDefault(L"127.0.0.1")
{
    SetList(&m_list);
}

CDlgSmsMulti::~CDlgSmsMulti()
{
    WipeLogins();
    Wipe(m_current.password);
}

// SecureZeroMemory is used since the compiler may drop a plain memset on memory that is about to
// be released. ReleaseBuffer(0) then sets the length to zero to match the content; an empty string
// skips both.
void CDlgSmsMulti::Wipe(CString& text)
{
    const int length = text.GetLength();
    if (length > 0) {
        SecureZeroMemory(text.GetBuffer(length), length * sizeof(wchar_t));
        text.ReleaseBuffer(0);
    }
    text.Empty();
}

// Clearing the map frees the strings without overwriting them, so the passwords are wiped first.
void CDlgSmsMulti::WipeLogins()
{
    for (auto& entry : m_logins)
        Wipe(entry.second.password);
    m_logins.clear();
}

BOOL CDlgSmsMulti::OnInitDialog()
{
    CVehicleTextDlg::OnInitDialog();
    SetWindowText(LangText(kCaptionTextId));
    ApplyDlgTexts(m_hWnd, kTexts);
    m_list.SubclassDlgItem(kVehicleList, this);
    GiveDeviceIcons(m_list);
    CRect client;
    m_list.GetClientRect(&client);
    m_list.InsertColumn(0, LangText(39782), LVCFMT_LEFT, client.Width());
    CDevListenerRegistry::GetInstance().RegisterList(&m_list, this);
    m_command.SubclassDlgItem(1216, this);
    for (int textId : kCommandTextIds)
        m_command.AddString(LangText(textId));
    m_network.SubclassDlgItem(1222, this);
    m_network.AddString(LangText(61022));
    m_network.AddString(LangText(61023));
    SendDlgItemMessage(1005, EM_LIMITTEXT, kPhoneDigits, 0);
    SetDlgItemText(1000, L"0");
    SetDlgItemText(1001, L"0");
    SetDlgItemText(1002, m_strCentreDefault);
    SetDlgItemText(1003, L"8501");
    // This comes after the command box is filled: a selection in an empty box would not take, and
    // ShowCommandFields would then hide all three field groups.
    SelectCommand(kRestart);
    RegisterDrops();
    return TRUE;
}

void CDlgSmsMulti::SelectCommand(int index)
{
    if (index < kRestart || index > kNetwork)
        return;
    m_command.SetCurSel(index);
    // SetCurSel sends no CBN_SELCHANGE, so OnCommand does not hear of a selection made by code and
    // the fields are switched here.
    ShowCommandFields();
}

int CDlgSmsMulti::GetCommand() const { return m_command.GetSafeHwnd() ? m_command.GetCurSel() : -1; }

void CDlgSmsMulti::ShowCommandFields()
{
    const int command = GetCommand();
    auto show = [&](const int* ids, size_t n, bool on) {
        for (size_t i = 0; i < n; ++i)
            if (CWnd* control = GetDlgItem(ids[i]))
                control->ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    show(kRestartFields, 4, command == kRestart);
    show(kCentreFields, 4, command == kCentre);
    show(kNetworkFields, 2, command == kNetwork);
}

void CDlgSmsMulti::SetTarget(int, const CString& user, const CString& password)
{
    Wipe(m_current.password);
    m_current.user = user;
    m_current.password = password;
}

bool CDlgSmsMulti::ContainsVehicle(int deviceId) const { return ListedIds().count(deviceId) != 0; }

// The row's login is a copy of m_current, so a later SetTarget touches only rows still to come:
// with login A set and vehicle 5 added, then login B set and vehicle 7 added, 5 is still addressed
// with A and 7 with B.
bool CDlgSmsMulti::AppendVehicle(int deviceId)
{
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    if (!device || ContainsVehicle(deviceId))
        return false;
    const int row = m_list.InsertItem(m_list.GetItemCount(), device->GetName(),
                                      device->GetOnline() ? kIconOnline : kIconOffline);
    m_list.SetItemData(row, static_cast<DWORD_PTR>(deviceId));
    m_logins[deviceId] = m_current;
    return true;
}

void CDlgSmsMulti::AddVehicles(int what, int id)
{
    HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    for (int deviceId : CollectVehicleIds(what, id))
        AppendVehicle(deviceId);
    ::SetCursor(previous);
}

// Only a single device (what 3) that is known and not yet listed goes through the login step;
// other drops take the pair already held. The tree's shared login spares the operator the dialog,
// and a pair typed there goes back to the tree only when it is to apply to all.
void CDlgSmsMulti::DropVehicles(int what, int id)
{
    CDevBase* device = what == 3 && !ContainsVehicle(id) ? CDevStore::GetInstance().FindById(id) : nullptr;
    if (device) {
        const CDevTreeHost& host = CDevTreeHost::Get();
        CString user, password;
        bool applyToAll = true;
        if (host.GetSharedLogin(user, password)) {
            SetTarget(id, user, password);
        } else if (host.RunDeviceLogin(device, user, password, applyToAll)) {
            SetTarget(id, user, password);
            if (applyToAll)
                host.ShareLogin(user, password);
        }
        Wipe(password);
    }
    // The modal login may have run a merge: the device is looked up again.
    AddVehicles(what, id);
}

void CDlgSmsMulti::Send()
{
    CString closeDelay, restartDelay, address, port, phone;
    GetDlgItemText(1000, closeDelay);
    GetDlgItemText(1001, restartDelay);
    GetDlgItemText(1002, address);
    GetDlgItemText(1003, port);
    GetDlgItemText(1005, phone);
    const bool reply = IsDlgButtonChecked(1212) == BST_CHECKED;
    if (m_list.GetItemCount() == 0) {
        Alert(kNoVehicleTextId);
        return;
    }
    if (reply && phone.IsEmpty()) {
        Alert(kNoPhoneTextId);
        return;
    }
    const int command = GetCommand();
    CString commandText;
    if (command == kRestart) {
        commandText = SmsCommandText::Reboot(closeDelay, restartDelay);
    } else if (command == kCentre) {
        HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        // The port is checked only after the host has passed, so the operator gets one message at
        // a time, and the cursor is restored before a message box can show.
        const bool host = ValidateHostField(this, 1002);
        const bool portValid = host && ValidatePortField(this, 1003);
        ::SetCursor(previous);
        if (!host) {
            Alert(kBadHostTextId);
            return;
        }
        if (!portValid) {
            Alert(kBadPortTextId);
            return;
        }
        commandText = SmsCommandText::SetCentre(address, port);
    } else {
        commandText = SmsCommandText::SetNetwork(m_network.GetCurSel());
    }
    CDevStore& store = CDevStore::GetInstance();
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        const int deviceId = static_cast<int>(m_list.GetItemData(row));
        CDevBase* device = store.FindById(deviceId);
        // Rows hold ids rather than pointers, so a device gone from the store since it was listed
        // is noticed here and skipped, as is one without a SIM number.
        if (!device || device->GetSimNumber().IsEmpty())
            continue;
        const Login& login = m_logins[deviceId];
        CString text = SmsCommandText::Build(login.user, login.password, reply ? phone : CString(), commandText);
        // A text cut by the platform would reach the recorder broken: refused whole.
        if (!SmsCommandText::Fits(text)) {
            // The built text contains the login, so it is wiped on both ways out of this step,
            // refused or sent.
            Wipe(text);
            CString message;
            message.Format(LangText(kTooLongTextId), SmsCommandText::kMaxBytes);
            AlertText(message);
            return;
        }
        SmsCommandText::Send(device, text);
        Wipe(text);
    }
    Reset();
    ShowWindow(SW_HIDE);
}

void CDlgSmsMulti::Reset()
{
    m_list.DeleteAllItems();
    WipeLogins();
    SetDlgItemText(1000, L"0");
    SetDlgItemText(1001, L"0");
    SetDlgItemText(1002, L"127.0.0.1");
    SetDlgItemText(1003, L"0");
    CheckDlgButton(1212, BST_UNCHECKED);
    SetDlgItemText(1005, L"");
    if (m_onReset)
        m_onReset();
}

CString CDlgSmsMulti::HelpPath(const CString& programFolder, const CString& language)
{
    CString path = programFolder;
    if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\')
        path += L"\\";
    path += L"SendMessageDoc";
    if (language == L"chinese" || language == L"english")
        path += CString(L"\\") + language + L".pdf";
    return path;
}

void CDlgSmsMulti::OpenHelp(const CString& path)
{
    ::ShellExecuteW(GetSafeHwnd(), L"open", path, nullptr, nullptr, SW_SHOWNORMAL);
}

BOOL CDlgSmsMulti::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id == 1216 && HIWORD(wParam) == CBN_SELCHANGE) {
        ShowCommandFields();
        return TRUE;
    }
    if (id == 3 && HIWORD(wParam) == BN_CLICKED) {
        OpenHelp(HelpPath(GetProgramFolder(), m_strLanguage));
        return TRUE;
    }
    return CVehicleTextDlg::OnCommand(wParam, lParam);
}

void CDlgSmsMulti::OnOK() { Send(); }

// The base OnCancel is not called, so the window only disappears; Reset takes the rows and their
// logins with it, and a cancelled list does not come back at the next opening.
void CDlgSmsMulti::OnCancel()
{
    Reset();
    ShowWindow(SW_HIDE);
}
