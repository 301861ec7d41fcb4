/*
 * Sends one typed text by SMS to each listed vehicle and writes the outcome into that vehicle's
 * row. Vehicles come in through AddVehicles, a single one after a device login step and a group
 * without it, and both ways end in AppendVehicle. Send converts the input once, walks the rows,
 * looks each device up again by the id kept as item data, and then logs the text in the record
 * pane and hides the window. The list is not emptied after a send, so the rows and their last
 * status are there at the next opening.
 */
#include "alarms/dlgsmswindow.h"
#include "devices/devbase.h"
#include "devices/devlistenerregistry.h"
#include "devices/devstore.h"
#include "devices/devtext.h"
#include "devices/devtreehost.h"
#include "core/langtext.h"
#include "linkdesk.h"
#include "alarms/textchatres.h"
#include "textconv.h"

namespace {
const int kCaptionTextId = 61002;
const int kSendTextId = 10001;
const int kCloseTextId = 10003;
const int kRecordLabelTextId = 39719;
const int kInputLabelTextId = 39720;
const int kNameHeaderTextId = 20034;
const int kPhoneHeaderTextId = 61007;
const int kStatusHeaderTextId = 69516;
const int kTakenTextId = 69514;
const int kFailedTextId = 69515;
// Columns 3 and 4 have zero width and no header: they serve the status list control, which is told
// their numbers once they exist, and are not meant for the operator.
const int kIdColumn = 3;
const int kStateColumn = 4;
}  // namespace

CDlgSmsWindow::CDlgSmsWindow(CWnd* pParent) : CVehicleTextDlg(IDD, pParent) { SetList(&m_list); }

BOOL CDlgSmsWindow::OnInitDialog()
{
    CVehicleTextDlg::OnInitDialog();
    SetWindowText(LangText(kCaptionTextId));
    SetDlgItemText(IDOK, LangText(kSendTextId));
    SetDlgItemText(IDCANCEL, LangText(kCloseTextId));
    SetDlgItemText(IDC_TEXTCHAT_RECORD_LABEL, LangText(kRecordLabelTextId));
    SetDlgItemText(IDC_TEXTCHAT_INPUT_LABEL, LangText(kInputLabelTextId));
    m_list.SubclassDlgItem(kVehicleList, this);
    m_list.SetExtendedStyle(LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES | LVS_EX_GRIDLINES);
    m_list.AddColumn(0, LangText(kNameHeaderTextId), LVCFMT_LEFT, 100);
    m_list.AddColumn(1, LangText(kPhoneHeaderTextId), LVCFMT_LEFT, 100);
    m_list.AddColumn(2, LangText(kStatusHeaderTextId), LVCFMT_LEFT, 100);
    m_list.AddColumn(kIdColumn, L"", LVCFMT_LEFT, 0);
    m_list.AddColumn(kStateColumn, L"", LVCFMT_LEFT, 0);
    m_list.SetIdAndStateColumns(kIdColumn, kStateColumn);
    RegisterDrops();
    SendDlgItemMessage(kInput, EM_LIMITTEXT, kMaxInputChars, 0);
    return TRUE;
}

void CDlgSmsWindow::OnDestroy()
{
    RevokeDrops();
    CDevListenerRegistry::GetInstance().Unregister(&m_list);
    CVehicleTextDlg::OnDestroy();
}

bool CDlgSmsWindow::AddVehicle(int deviceId) { return !ListedIds().count(deviceId) && AppendVehicle(deviceId); }

// Does not look for duplicates, so each caller checks the listed ids first. A device without a SIM
// number still gets a row; Send passes over it and its status stays blank. The number shown is the
// one at the time of adding, while Send reads it from the device again.
bool CDlgSmsWindow::AppendVehicle(int deviceId)
{
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    if (!device)
        return false;
    const int row = m_list.InsertItem(m_list.GetItemCount(), device->GetName());
    m_list.SetItemText(row, 1, device->GetSimNumber());
    m_list.SetItemData(row, static_cast<DWORD_PTR>(deviceId));
    return true;
}

// The order of the conditions carries the logic: a shared login makes the dialog unnecessary, a
// failed login ends the test, and applyToAll is read last because the dialog may have changed it.
// Nothing is returned, as the texts sent by this window carry no login.
void CDlgSmsWindow::RunLoginStep(CDevBase* device)
{
    // The tree panel's shared login: a pair applied to all vehicles there serves here too, and one
    // applied here serves the tree's SMS commands, so the flag never stands without its pair.
    const CDevTreeHost& host = CDevTreeHost::Get();
    CString user, password;
    bool applyToAll = true;
    if (!host.GetSharedLogin(user, password) && host.RunDeviceLogin(device, user, password, applyToAll) &&
        applyToAll)
        host.ShareLogin(user, password);
    SecureZeroMemory(password.GetBuffer(password.GetLength()), password.GetLength() * sizeof(wchar_t));
    password.ReleaseBuffer(0);
}

void CDlgSmsWindow::AddVehicles(int what, int id)
{
    HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    if (what == 3) {
        if (CDevBase* device = CDevStore::GetInstance().FindById(id)) {
            RunLoginStep(device);
            // The modal login may have run a merge: the device is looked up again.
            AddVehicle(id);
        }
    } else {
        // The ids are taken from the list once and kept up to date here, so a collection of 5, 7,
        // 5 adds two rows and the list is not read again for each vehicle.
        std::set<int> listed = ListedIds();
        for (int deviceId : CollectVehicleIds(what, id))
            if (!listed.count(deviceId) && AppendVehicle(deviceId))
                listed.insert(deviceId);
    }
    ::SetCursor(previous);
}

void CDlgSmsWindow::Send()
{
    CString input;
    GetDlgItemText(kInput, input);
    if (input.IsEmpty() || m_list.GetItemCount() == 0)
        return;
    // The platform takes 140 bytes; cut here on a whole character rather than mid-character there.
    char text[1024] = {};
    // The size counts the terminating zero, so 141 lets 140 bytes of text through. The conversion
    // stands before the loop because all rows get the same text.
    WideToAnsi(input, text, kMaxSmsBytes + 1);
    const bool utf8 = IsDeviceTextUtf8();
    CDevStore& store = CDevStore::GetInstance();
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        CDevBase* device = store.FindById(static_cast<int>(m_list.GetItemData(row)));
        if (!device || device->GetSimNumber().IsEmpty())
            continue;
        char number[64] = {}, phone[64] = {};
        WideToAnsi(device->GetIdno(), number, sizeof number);
        WideToAnsi(device->GetSimNumber(), phone, sizeof phone);
        // A result of 0 means the platform accepted the command, which says nothing yet about the
        // SMS reaching the vehicle.
        const int result = utf8 ? LINKDESK_MCSendSMSEx(number, 0, phone, text)
                                : LINKDESK_MCSendSMS(number, 0, phone, text);
        m_list.SetItemText(row, 2, LangText(result == 0 ? kTakenTextId : kFailedTextId));
    }
    AppendRecord(GetDlgItem(kRecordPane)->GetSafeHwnd(), input);
    ShowWindow(SW_HIDE);
}

void CDlgSmsWindow::OnOK() { Send(); }

// Hidden only: the list and the pane stay for the next opening.
void CDlgSmsWindow::OnCancel() { ShowWindow(SW_HIDE); }
