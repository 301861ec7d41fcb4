/*
 * Shows a device's traffic counters and limits and writes changed settings back. StartRead asks
 * for the block, HandleRead stores it in m_block and fills the fields, and OnOK checks the fields,
 * copies them into m_block and sends it. Clearing the counters is a third request, and the month
 * correction runs in a CDlgMonthFlow of its own. Each request has its own handle, and its answer
 * is posted to the window and dispatched by OnAppMessage. Controls stay disabled until a read
 * succeeds and again while a set or clear is out.
 */
#include "admin/dlgnetflowconfig.h"
#include <cstring>
#include "devices/devstore.h"
#include "admin/dlgmonthflow.h"
#include "core/dlgtexts.h"
#include "fieldcheck.h"
#include "core/langtext.h"
#include "admin/mcanswerdrain.h"
#include "messageboxdlg.h"
#include "core/resulttext.h"

namespace {
// The fields that make sense only while monitoring is on; FollowCombo switches them.
const int kSettingFields[] = {1007, 1005, 1006, 1403, 1404, 1008, 1009};
// Everything that is locked during a request. Button 3 and IDCANCEL are absent, so after a failed
// read the user can read again or leave.
const int kEnabledControls[] = {1007, 1005, 1006, 1403, 1404, 1008, 1009, 1281, 1014, 1015, IDOK};

void SetNumber(HWND dlg, int id, int value)
{
    wchar_t text[32] = {};
    // The count of 31 leaves the zeroed last element as terminator; the longest int, -2147483648,
    // takes 11 characters.
    _snwprintf(text, 31, L"%d", value);
    ::SetDlgItemTextW(dlg, id, text);
}
}  // namespace

CDlgNetFlowConfig::CDlgNetFlowConfig(CWnd* pParent)
    : CSkinDialog(IDD, pParent), m_nDeviceId(0), m_block(), m_hRead(nullptr), m_hSet(nullptr), m_hClear(nullptr)
{
}

CDlgNetFlowConfig::~CDlgNetFlowConfig() { ReleaseAll(); }

BOOL CDlgNetFlowConfig::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    CString caption = LangText(68001);
    if (CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId))
        caption += L" - " + device->GetName();
    SetWindowText(caption);
    const DlgText texts[] = {
        {1283, 68007}, {1273, 68008}, {1288, 68009}, {1275, 68011}, {1290, 68009}, {1261, 68013},    {1284, 68029},
        {1274, 68010}, {1289, 68009}, {1286, 68001}, {1280, 68019}, {1278, 68017}, {1285, 68028},    {1276, 68015},
        {1294, 68009}, {1279, 68005}, {1292, 68009}, {1405, 68041}, {1403, 68038}, {1262, 68037},    {1404, 68039},
        {1277, 68040}, {1014, 68021}, {1015, 68020}, {IDOK, 60007}, {3, 39818},    {IDCANCEL, 10002}};
    ApplyDlgTexts(m_hWnd, texts);
    // The lengths match the ranges checked in OnOK: two digits for values up to 31 or 99, seven
    // for 1024000.
    const struct {
        int id, limit;
    } limits[] = {{1007, 2}, {1005, 7}, {1006, 7}, {1008, 2}, {1009, 2}};
    for (const auto& l : limits)
        ::SendDlgItemMessageW(m_hWnd, l.id, EM_LIMITTEXT, l.limit, 0);
    // The order of the two items counts: index 1 is read as monitoring on here, in FollowCombo and
    // in OnOK, and index 0 as off.
    HWND combo = ::GetDlgItem(m_hWnd, 1281);
    ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(LangText(61023))));
    ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(LangText(61022))));
    ::SendMessageW(combo, CB_SETCURSEL, 1, 0);
    m_btnOk.SubclassDlgItem(IDOK, this);
    m_btnOk.SetImages(nullptr, nullptr);
    m_btnRead.SubclassDlgItem(3, this);
    m_btnRead.SetImages(nullptr, nullptr);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnCancel.SetImages(nullptr, nullptr);
    // The fields hold no device values yet, so nothing can be sent until HandleRead enables the
    // controls.
    EnableControls(false);
    StartRead();
    CenterWindow();
    return TRUE;
}

// Labels and group boxes on the dialog's white body: without a brush the group boxes fill black.
HBRUSH CDlgNetFlowConfig::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor)
{
    if ((ctlColor == CTLCOLOR_STATIC || ctlColor == CTLCOLOR_BTN) && pDC) {
        ::SetBkColor(pDC->GetSafeHdc(), RGB(255, 255, 255));
        // A stock brush belongs to the system, so nobody has to delete it.
        return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    }
    return CSkinDialog::OnCtlColor(pDC, pWnd, ctlColor);
}

int CDlgNetFlowConfig::Alert(int textId) { return ShowMessageById(textId, 0); }

SYSTEMTIME CDlgNetFlowConfig::GetToday() const
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    return now;
}

bool CDlgNetFlowConfig::DeviceNumber(char (&number)[32]) const { return StoredDeviceNumber(m_nDeviceId, number); }

void CDlgNetFlowConfig::ReleaseAll()
{
    ReleaseMcHandle(m_hSet);
    ReleaseMcHandle(m_hClear);
    ReleaseMcHandle(m_hRead);
}

void CALLBACK CDlgNetFlowConfig::OnReadAnswer(MCAnswer* answer, void* user) { PostMcAnswer(user, kReadAnswer, answer); }
void CALLBACK CDlgNetFlowConfig::OnSetAnswer(MCAnswer* answer, void* user) { PostMcAnswer(user, kSetAnswer, answer); }
void CALLBACK CDlgNetFlowConfig::OnClearAnswer(MCAnswer* answer, void* user)
{
    PostMcAnswer(user, kClearAnswer, answer);
}

void CDlgNetFlowConfig::StartRead()
{
    // An earlier read is dropped first, otherwise its handle would be overwritten by the new one
    // and never released.
    ReleaseMcHandle(m_hRead);
    SetDlgItemText(1282, LangText(68024));
    char number[32];
    // Without a device number the result is set to 1, so that this case and a refused request
    // share the failure path below.
    const int sent = DeviceNumber(number) ? LINKDESK_MCReadNetFlowStatistics(number, reinterpret_cast<void*>(m_hWnd),
                                                                             &OnReadAnswer, &m_hRead)
                                          : 1;
    if (sent != 0) {
        m_hRead = nullptr;
        SetDlgItemText(1282, LangText(68023) + GetResultCodeText(sent));
    }
}

void CDlgNetFlowConfig::EnableControls(bool enable)
{
    for (int id : kEnabledControls)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
    // This has to come after the loop, which enables all the controls: with monitoring off, the
    // setting fields must be disabled again.
    if (enable)
        FollowCombo();
}

void CDlgNetFlowConfig::FollowCombo()
{
    const bool on = ::SendDlgItemMessageW(m_hWnd, 1281, CB_GETCURSEL, 0, 0) == 1;
    // With monitoring off, the combo box, buttons 1014 and 1015 and IDOK remain usable, so the off
    // state itself can be sent.
    for (int id : kSettingFields)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
}

void CDlgNetFlowConfig::ShowBlock()
{
    SetDlgItemText(1000, CNetFlowRules::FormatMb(m_block.fUsedToday));
    SetDlgItemText(1001, CNetFlowRules::FormatMb(m_block.fUsedThisMonth));
    // What is left of the month: a limit of 500 with 120 used gives 380, and with 620 used -120
    // goes to FormatMb.
    SetDlgItemText(1002, CNetFlowRules::FormatMb(static_cast<double>(m_block.fMonthLimit) - m_block.fUsedThisMonth));
    const SYSTEMTIME today = GetToday();
    SetNumber(m_hWnd, 1004,
              CNetFlowRules::DaysUntilSettlement(today.wDay, m_block.nSettleDay, today.wYear, today.wMonth));
    SetDlgItemText(1005, CNetFlowRules::LimitText(m_block.fMonthLimit));
    SetDlgItemText(1006, CNetFlowRules::LimitText(m_block.fDayLimit));
    SetNumber(m_hWnd, 1008, m_block.nDayThreshold);
    SetNumber(m_hWnd, 1009, m_block.nMonthThreshold);
    SetNumber(m_hWnd, 1007, m_block.nSettleDay);
    ::SendDlgItemMessageW(m_hWnd, 1403, BM_SETCHECK, m_block.nDayRemind ? BST_CHECKED : BST_UNCHECKED, 0);
    ::SendDlgItemMessageW(m_hWnd, 1404, BM_SETCHECK, m_block.nMonthRemind ? BST_CHECKED : BST_UNCHECKED, 0);
    ::SendDlgItemMessageW(m_hWnd, 1281, CB_SETCURSEL, m_block.nMonitor ? 1 : 0, 0);
}

void CDlgNetFlowConfig::HandleRead(MCAnswer* answer)
{
    int result = 0;
    // On success the answer's data replaces m_block as a whole, including values taken over by an
    // earlier OK.
    if (!TakePendingAnswer(answer, m_hRead, result, &m_block, sizeof(m_block), &MCAnswer::nValue1))
        return;
    if (result != 0) {
        EnableControls(false);
        SetDlgItemText(1282, LangText(68023) + GetResultCodeText(result));
        return;
    }
    // The fields are filled first because EnableControls reads the combo box that ShowBlock sets.
    ShowBlock();
    EnableControls(true);
    SetDlgItemText(1282, LangText(68022));
}

void CDlgNetFlowConfig::OnOK()
{
    if (IsBusy())
        return;
    const bool on = ::SendDlgItemMessageW(m_hWnd, 1281, CB_GETCURSEL, 0, 0) == 1;
    const bool dayRemind = ::SendDlgItemMessageW(m_hWnd, 1403, BM_GETCHECK, 0, 0) == BST_CHECKED;
    const bool monthRemind = ::SendDlgItemMessageW(m_hWnd, 1404, BM_GETCHECK, 0, 0) == BST_CHECKED;
    // With monitoring off the fields are disabled, so their contents are not checked, though they
    // are still copied into the block below.
    if (on) {
        // The two thresholds are checked only when their reminder is ticked; the settlement day
        // and both limits are checked in each case.
        const struct {
            int id, minimum, maximum, messageTextId;
            bool check;
        } checks[] = {{1007, 1, 31, 68027, true},
                      {1005, 0, 1024000, 68042, true},
                      {1006, 0, 1024000, 68043, true},
                      {1008, 0, 99, 68044, dayRemind},
                      {1009, 0, 99, 68045, monthRemind}};
        // The first bad field ends the attempt. m_block has not been touched yet, so it still
        // holds its former values.
        for (const auto& c : checks) {
            if (c.check && !ValidateNumberRange(this, c.id, c.minimum, c.maximum)) {
                Alert(c.messageTextId);
                return;
            }
        }
    }
    CString text;
    m_block.nMonitor = on ? 1 : 0;
    m_block.nDayRemind = dayRemind ? 1 : 0;
    m_block.nMonthRemind = monthRemind ? 1 : 0;
    GetDlgItemText(1006, text);
    m_block.fDayLimit = CNetFlowRules::LimitFromField(text, m_block.fDayLimit);
    GetDlgItemText(1005, text);
    m_block.fMonthLimit = CNetFlowRules::LimitFromField(text, m_block.fMonthLimit);
    // GetDlgItemInt returns 0 for an empty or non-numeric field, and the null pointer means that
    // this is not reported. An unchecked threshold left blank is therefore sent as 0.
    m_block.nDayThreshold = static_cast<int32_t>(GetDlgItemInt(1008, nullptr, FALSE));
    m_block.nMonthThreshold = static_cast<int32_t>(GetDlgItemInt(1009, nullptr, FALSE));
    GetDlgItemText(1007, text);
    const int settle = _wtoi(text);
    // This matters when the range check was skipped: 45 becomes 1, while an empty field, which
    // _wtoi reads as 0, stays 0.
    m_block.nSettleDay = (settle < 0 || settle > 31) ? 1 : settle;
    // This disables IDOK as well, so a second click cannot send the block again before the answer.
    EnableControls(false);
    SetDlgItemText(IDOK, LangText(60012));
    char number[32];
    const int sent = DeviceNumber(number)
                         ? LINKDESK_MCSetNetFlowParam(number, &m_block, reinterpret_cast<void*>(m_hWnd), &OnSetAnswer,
                                                      &m_hSet)
                         : 1;
    if (sent != 0) {
        // Nothing went out, so no answer will come.
        m_hSet = nullptr;
        SetDlgItemText(IDOK, LangText(60007));
        EnableControls(true);
        SetDlgItemText(1282, LangText(68026) + GetResultCodeText(sent));
    }
}

void CDlgNetFlowConfig::HandleSet(MCAnswer* answer)
{
    int result = 0;
    if (!TakePendingAnswer(answer, m_hSet, result))
        return;
    SetDlgItemText(IDOK, LangText(60007));
    // Success and failure both give the controls back, so values the device refused can be changed
    // and sent again.
    EnableControls(true);
    SetDlgItemText(1282, result == 0 ? LangText(68025) : LangText(68026) + GetResultCodeText(result));
}

BOOL CDlgNetFlowConfig::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == 3 && code == BN_CLICKED) {
        StartRead();
        return TRUE;
    }
    // Windows sends CBN_SELCHANGE for the user's choice but not for CB_SETCURSEL, which is why
    // ShowBlock relies on EnableControls to bring the fields into line.
    if (id == 1281 && code == CBN_SELCHANGE) {
        FollowCombo();
        return TRUE;
    }
    if (id == 1014 && code == BN_CLICKED) {
        // The controls stay locked until kClearAnswer arrives. If the request cannot be sent no
        // answer will come, so they are enabled again right away.
        EnableControls(false);
        ReleaseMcHandle(m_hClear);
        char number[32];
        if (!DeviceNumber(number) || LINKDESK_MCClearNetFlowStatistics(number, reinterpret_cast<void*>(m_hWnd),
                                                                       &OnClearAnswer, &m_hClear) != 0) {
            m_hClear = nullptr;
            EnableControls(true);
        }
        return TRUE;
    }
    if (id == 1015 && code == BN_CLICKED) {
        RunMonthCorrection();
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

void CDlgNetFlowConfig::RunMonthCorrection()
{
    int sent = 0;
    if (!RunMonthFlowDlg(sent))
        return;
    // The field shows what the device was sent (a whole number), not the typed decimal.
    SetDlgItemText(1001, CNetFlowRules::FormatMb(sent));
    CString limit;
    GetDlgItemText(1005, limit);
    // The limit is taken from the field, so one typed but not yet sent counts too: 500 there and
    // 120 sent show 380. Only the display changes; m_block keeps its month figure until the next
    // read.
    SetDlgItemText(1002, CNetFlowRules::FormatMb(CNetFlowRules::LimitFromField(limit, m_block.fMonthLimit) - sent));
}

bool CDlgNetFlowConfig::RunMonthFlowDlg(int& sent)
{
    CDlgMonthFlow dialog(this);
    dialog.SetDeviceId(m_nDeviceId);
    // IDOK alone is not enough, because CDlgMonthFlow also ends with it when the device refuses
    // the correction.
    if (dialog.DoModal() != IDOK || !dialog.IsConfirmed())
        return false;
    sent = dialog.GetSentValue();
    return true;
}

BOOL CDlgNetFlowConfig::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    MCAnswer* answer = reinterpret_cast<MCAnswer*>(lParam);
    if (message == kReadAnswer) {
        HandleRead(answer);
    } else if (message == kSetAnswer) {
        HandleSet(answer);
    } else if (message == kClearAnswer) {
        // The comparison is made before the release, after which hCommand can no longer be read.
        // An answer to an earlier clear request is released without enabling anything.
        const bool ours = answer && m_hClear && answer->hCommand == m_hClear;
        if (answer)
            LINKDESK_MCReleaseMsg(answer);
        if (ours) {
            ReleaseMcHandle(m_hClear);
            EnableControls(true);
        }
    } else {
        return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
    *pResult = 0;
    return TRUE;
}

void CDlgNetFlowConfig::OnCancel()
{
    ReleaseAll();
    EndDialog(IDCANCEL);
}

void CDlgNetFlowConfig::OnDestroy()
{
    ReleaseAll();
    // Done before the window is gone, since answers still in its queue would otherwise never be
    // released.
    DrainPostedAnswers(m_hWnd, kReadAnswer, kClearAnswer);
    CSkinDialog::OnDestroy();
}
