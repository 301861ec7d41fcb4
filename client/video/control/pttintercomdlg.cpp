/*
 * Drives a push-to-talk control from a dialog: it registers and creates the control, offers COM1
 * to COM32, and passes the radio port and account to it on connect. The settings go from
 * CVideoSettings into members and edits when the dialog opens, back into the members on connect,
 * and are saved once the login has been asked for. Whether the control came up is kept in one
 * flag, and connecting and grouping do nothing while it is false. A second flag remembers whether
 * the temporary group was joined, so one button both joins and leaves.
 */
#include "video/control/pttintercomdlg.h"
#include "core/dlgtexts.h"
#include "fieldcheck.h"
#include "core/langtext.h"
#include "messageboxdlg.h"
#include "paths.h"
#include "video/control/pttintercomres.h"
#include "uiservices.h"
#include "video/core/videosettings.h"

namespace {
const RECT kControlRect = {1, 27, 600, 100};
const long kTalkTimeLimit = 120;
const int kSerialPorts = 32;

// Zeroes the characters in place before letting the buffer go, since Empty alone could leave the
// password readable in released memory. SecureZeroMemory is used because an ordinary memset may be
// optimised away.
void WipeText(CString& text)
{
    if (!text.IsEmpty())
        SecureZeroMemory(const_cast<wchar_t*>(text.GetString()),
                         static_cast<size_t>(text.GetLength()) * sizeof(wchar_t));
    text.Empty();
}
}  // namespace

CPttIntercomDlg::CPttIntercomDlg(CWnd* pParent) : CSkinDialog(IDD, pParent), m_bControlReady(false), m_bJoined(false) {}

CPttIntercomDlg::~CPttIntercomDlg() { WipeText(m_strPassword); }

// The control is created before the connect button is handled, because m_bControlReady decides
// between enabling the button and showing the message.
BOOL CPttIntercomDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    m_cmbSerialPort.Attach(::GetDlgItem(m_hWnd, IDC_PTT_SERIAL_PORT));
    SetTexts();
    CreateControl();
    for (int port = 1; port <= kSerialPorts; ++port) {
        wchar_t name[16];
        // _snwprintf writes no terminator when the text fills the buffer, hence the zero put in
        // the last place; the longest name, "COM32", needs only six characters with its end.
        _snwprintf(name, 16, L"COM%d", port);
        name[15] = 0;
        int item = m_cmbSerialPort.AddString(name);
        // The port number travels as item data, so OnConnect does not depend on the item's place:
        // in a sorted list COM10 would come before COM2.
        m_cmbSerialPort.SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(item), port);
    }
    if (m_bControlReady)
        GetDlgItem(IDC_PTT_CONNECT)->EnableWindow(TRUE);
    else
        SetDlgItemText(IDC_PTT_MESSAGE, LangText(69221));
    ShowSettings();
    return TRUE;
}

void CPttIntercomDlg::SetTexts()
{
    SetWindowText(LangText(69220));
    SetDlgItemText(IDC_PTT_SERIAL_LABEL, L"COM");
    static const DlgText kLabels[] = {
        {IDC_PTT_BAUD_LABEL, 70163},     {IDC_PTT_SERVER_LABEL, 10107}, {IDC_PTT_PORT_LABEL, 61026},
        {IDC_PTT_PASSWORD_LABEL, 10102}, {IDC_PTT_ALIAS_LABEL, 39907},  {IDC_PTT_GROUP_LABEL, 21006},
        {IDC_PTT_CONNECT, 10001},        {IDC_PTT_GROUP, 69223},
    };
    ApplyDlgTexts(m_hWnd, kLabels);
    CString deviceId;
    deviceId.Format(L"%sID", LangText(16109).GetString());
    SetDlgItemText(IDC_PTT_DEVICE_LABEL, deviceId);
}

// Either early return leaves m_bControlReady false, which OnInitDialog turns into the message
// text. Registration comes first because an ActiveX class must be registered before it can be
// created by its class.
void CPttIntercomDlg::CreateControl()
{
    CString file = m_strControlFile;
    if (file.IsEmpty())
        file = CString(GetProgramFolder()) + L"plugin\\BKTalkBack\\BKPttX.ocx";
    if (!CBKPttX::RegisterControlFile(file))
        return;
    if (FAILED(m_ctrlPtt.Create(this, IDC_PTT_CONTROL, kControlRect)))
        return;
    m_bControlReady = true;
    m_ctrlPtt.SetLanguageFlag(CUiServices::Get().GetLanguageIndex() != 0 ? 1 : 0);
    m_ctrlPtt.SetTalkTimeLimit(kTalkTimeLimit);
}

void CPttIntercomDlg::ShowSettings()
{
    PttIntercomSettings settings;
    CVideoSettings::Get().LoadPttSettings(settings);
    m_strServer = settings.strIp;
    m_strPort = settings.strPort;
    m_strBaudRate = settings.strBaudRate;
    m_strMsId = settings.strMsId;
    m_strMsName = settings.strMsName;
    m_strPassword = settings.strPassword;
    m_strGroupId = settings.strGroupId;
    WipeText(settings.strPassword);
    SetDlgItemText(IDC_PTT_SERVER, m_strServer);
    SetDlgItemText(IDC_PTT_PORT, m_strPort);
    SetDlgItemText(IDC_PTT_BAUD_RATE, m_strBaudRate);
    SetDlgItemText(IDC_PTT_DEVICE_ID, m_strMsId);
    SetDlgItemText(IDC_PTT_ALIAS, m_strMsName);
    SetDlgItemText(IDC_PTT_PASSWORD, m_strPassword);
    SetDlgItemText(IDC_PTT_GROUP_ID, m_strGroupId);
}

// OnGroup uses the device id stored here, so an id edited after connecting counts only from the
// next connect.
void CPttIntercomDlg::ReadFields()
{
    m_strBaudRate = GetDlgItemTrimmedText(this, IDC_PTT_BAUD_RATE);
    m_strServer = GetDlgItemTrimmedText(this, IDC_PTT_SERVER);
    m_strPort = GetDlgItemTrimmedText(this, IDC_PTT_PORT);
    m_strMsId = GetDlgItemTrimmedText(this, IDC_PTT_DEVICE_ID);
    WipeText(m_strPassword);
    // The password as typed: blanks may be part of it.
    GetDlgItemText(IDC_PTT_PASSWORD, m_strPassword);
    m_strMsName = GetDlgItemTrimmedText(this, IDC_PTT_ALIAS);
    m_strGroupId = GetDlgItemTrimmedText(this, IDC_PTT_GROUP_ID);
}

BOOL CPttIntercomDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_PTT_GROUP && HIWORD(wParam) == BN_CLICKED) {
        OnGroup();
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

// Enter and the connect button both connect; the dialog stays.
void CPttIntercomDlg::OnOK() { OnConnect(); }

void CPttIntercomDlg::OnCancel() { ShowWindow(SW_HIDE); }

void CPttIntercomDlg::OnConnect()
{
    if (!m_bControlReady)
        return;
    ReadFields();
    int selected = m_cmbSerialPort.GetCurSel();
    // No selection becomes port 0, which FindMissingPttField reports as the first missing field.
    int serialPort = selected < 0
                         ? 0
                         : static_cast<int>(m_cmbSerialPort.SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(selected)));
    PttIntercomSettings settings = {m_strServer, m_strPort,     m_strBaudRate, m_strMsId,
                                    m_strMsName, m_strPassword, m_strGroupId};
    int missing = FindMissingPttField(serialPort, settings);
    // An incomplete form ends here: the control is not called, nothing is saved, and the focus
    // moves to the field to fill in.
    if (missing) {
        WipeText(settings.strPassword);
        ShowMessageById(10528, 0);
        SelectAndFocusField(this, missing);
        return;
    }
    // Port and account go in before OpenRadio and Login, which are given no arguments of their
    // own.
    m_ctrlPtt.SetSerialPort(serialPort, _wtol(m_strBaudRate));
    m_ctrlPtt.SetServerAccount(m_strServer, _wtol(m_strPort), m_strMsId, m_strPassword, m_strMsName, m_strGroupId);
    m_ctrlPtt.OpenRadio();
    m_ctrlPtt.Login();
    GetDlgItem(IDC_PTT_GROUP)->EnableWindow(TRUE);
    CVideoSettings::Get().SavePttSettings(settings);
    WipeText(settings.strPassword);
}

// Joins or leaves by m_bJoined, the dialog's own record, and sets the caption to match the new
// state: text 69224 while joined, 69223 otherwise.
void CPttIntercomDlg::OnGroup()
{
    if (!m_bControlReady)
        return;
    if (m_bJoined) {
        m_ctrlPtt.LeaveTempGroup(m_strMsId);
        m_bJoined = false;
        SetDlgItemText(IDC_PTT_GROUP, LangText(69223));
    } else {
        m_ctrlPtt.JoinTempGroup(L"", m_strMsId);
        m_bJoined = true;
        SetDlgItemText(IDC_PTT_GROUP, LangText(69224));
    }
}

void CPttIntercomDlg::OnDestroy()
{
    // The combo box window belongs to the dialog; the wrapper lets go of it before the base class
    // finishes the teardown.
    m_cmbSerialPort.Detach();
    CSkinDialog::OnDestroy();
}
