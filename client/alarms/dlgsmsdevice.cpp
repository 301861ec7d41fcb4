/*
 * Lets the user send one of two SMS commands to a vehicle. SetTarget, and SetCommand if wanted,
 * come before the dialog opens, because OnInitDialog looks up the device for the caption and
 * applies the stored command. SelectCommand then switches the visible fields, at the start and on
 * each change of the combo box. OnOK checks the input, builds the text with the login and hands it
 * to the sender.
 */
#include "alarms/dlgsmsdevice.h"
#include <shellapi.h>
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "alarms/dlgsmsmulti.h"
#include "core/dlgtexts.h"
#include "core/langtext.h"
#include "messageboxdlg.h"
#include "paths.h"
#include "alarms/smscommandtext.h"

namespace {
const int kCaptionTextId = 61002;
const int kNoPhoneTextId = 61008;
const int kNoNumberTextId = 61009;
const int kNoSimTextId = 61010;
const int kPhoneDigits = 11;
const DlgText kTexts[] = {{1214, 61003}, {1211, 61004}, {1221, 27032}, {1212, 61006}, {1213, 61007}, {1228, 61029},
                          {1229, 61005}, {1266, 61030}, {1265, 61027}, {3, 61028},    {IDOK, 10001}, {IDCANCEL, 10003}};
}  // namespace

CDlgSmsDevice::CDlgSmsDevice(CWnd* pParent) : CSkinDialog(IDD, pParent), m_nDeviceId(0), m_nCommand(kNumber) {}

CDlgSmsDevice::~CDlgSmsDevice()
{
    const int length = m_strPassword.GetLength();
    if (length > 0) {
        // A plain memset on memory about to be freed may be optimised away; SecureZeroMemory is
        // not.
        SecureZeroMemory(m_strPassword.GetBuffer(length), length * sizeof(wchar_t));
        m_strPassword.ReleaseBuffer(0);
    }
}

void CDlgSmsDevice::SetTarget(int deviceId, const CString& user, const CString& password)
{
    m_nDeviceId = deviceId;
    m_strUser = user;
    m_strPassword = password;
}

BOOL CDlgSmsDevice::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    CString caption = LangText(kCaptionTextId);
    // The device may be missing from the store; the caption then stays without a name.
    if (CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId))
        caption += CString(L"-") + device->GetName();
    SetWindowText(caption);
    ApplyDlgTexts(m_hWnd, kTexts);
    m_command.SubclassDlgItem(1216, this);
    // The order must match kNumber (0) and kState (1), as the selected index is used directly as
    // the command.
    m_command.AddString(LangText(61011));
    m_command.AddString(LangText(61012));
    m_state.SubclassDlgItem(1215, this);
    m_state.AddString(L"VIDEO");
    m_state.AddString(L"3G");
    m_state.SetCurSel(0);
    SendDlgItemMessage(1001, EM_LIMITTEXT, kPhoneDigits, 0);
    // Runs last because it needs the filled combo box.
    SelectCommand(m_nCommand);
    return TRUE;
}

void CDlgSmsDevice::SelectCommand(int index)
{
    // Any index other than kState, including the -1 of an empty selection, becomes kNumber.
    m_nCommand = index == kState ? kState : kNumber;
    // Setting the selection from code sends no CBN_SELCHANGE, so OnCommand doesn't call back into
    // this method.
    m_command.SetCurSel(m_nCommand);
    const bool state = m_nCommand == kState;
    for (int id : {1221, 1215})
        GetDlgItem(id)->ShowWindow(state ? SW_SHOW : SW_HIDE);
    for (int id : {1211, 1014})
        GetDlgItem(id)->ShowWindow(state ? SW_HIDE : SW_SHOW);
    // A state query is always answered by SMS.
    CheckDlgButton(1212, state ? BST_CHECKED : BST_UNCHECKED);
    GetDlgItem(1212)->EnableWindow(!state);
    // Switching back to the number command reloads the stored device number over whatever was
    // typed.
    if (!state)
        if (CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId))
            SetDlgItemText(1014, device->GetIdno());
}

int CDlgSmsDevice::Alert(int textId) { return ShowMessageById(textId, 0); }

void CDlgSmsDevice::OpenHelp(const CString& path)
{
    ::ShellExecuteW(GetSafeHwnd(), L"open", path, nullptr, nullptr, SW_SHOWNORMAL);
}

BOOL CDlgSmsDevice::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id == 1216 && HIWORD(wParam) == CBN_SELCHANGE) {
        SelectCommand(m_command.GetCurSel());
        return TRUE;
    }
    if (id == 3 && HIWORD(wParam) == BN_CLICKED) {
        OpenHelp(CDlgSmsMulti::HelpPath(GetProgramFolder(), m_strLanguage));
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

void CDlgSmsDevice::OnOK()
{
    CString number, phone, kind;
    GetDlgItemText(1014, number);
    GetDlgItemText(1001, phone);
    GetDlgItemText(1215, kind);
    const bool reply = IsDlgButtonChecked(1212) == BST_CHECKED;
    // Each failed check returns before the base OnOK, so the dialog stays open with its input for
    // correction.
    if (m_nCommand == kState && phone.IsEmpty()) {
        Alert(kNoPhoneTextId);
        return;
    }
    if (m_nCommand == kNumber && number.IsEmpty()) {
        Alert(kNoNumberTextId);
        return;
    }
    // Only the number command can get here without a phone, when its reply box is ticked.
    if (reply && phone.IsEmpty()) {
        Alert(kNoPhoneTextId);
        return;
    }
    // Looked up again by id rather than kept from OnInitDialog, since the store may have changed
    // while the dialog was open.
    CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId);
    if (!device || device->GetSimNumber().IsEmpty()) {
        Alert(kNoSimTextId);
        return;
    }
    const CString command = m_nCommand == kState ? SmsCommandText::GetState(kind) : SmsCommandText::SetNumber(number);
    // An empty phone stands for no reply wanted, even if one was typed.
    CString text = SmsCommandText::Build(m_strUser, m_strPassword, reply ? phone : CString(), command);
    SmsCommandText::Send(device, text);
    // The built text carries the password, so it is wiped once Send has returned.
    const int length = text.GetLength();
    SecureZeroMemory(text.GetBuffer(length), length * sizeof(wchar_t));
    text.ReleaseBuffer(0);
    CSkinDialog::OnOK();
}
