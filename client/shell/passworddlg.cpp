/*
 * Two dialogs that take passwords. The first checks its three fields locally, sends the change
 * through linkdesk and stays open with its inputs disabled until the answer returns: OnAnswer
 * posts it to the window, OnAppMessage routes it to HandleAnswer, and that either closes the
 * dialog or enables the inputs again. The handle in m_hPending ties these steps together, since it
 * marks a request as running and identifies the answer that belongs to it. The second dialog sends
 * nothing; it keeps the typed text for its caller to read.
 */
#include "shell/passworddlg.h"
#include "shell/clientapp.h"
#include "devices/devstore.h"
#include "core/langtext.h"
#include "messageboxdlg.h"
#include "shell/resource.h"
#include "core/resulttext.h"
#include "textconv.h"

namespace {
// An ANSI copy of a password, wiped when it goes.
class CSecretA {
public:
    explicit CSecretA(const CString& text) : m_szText() { WideToAnsi(text, m_szText, sizeof(m_szText)); }
    // SecureZeroMemory is used because the optimiser may drop a plain memset on a buffer that is
    // about to go out of scope.
    ~CSecretA() { SecureZeroMemory(m_szText, sizeof(m_szText)); }
    const char* Get() const { return m_szText; }

private:
    char m_szText[128];
};
}  // namespace

// ---- change password ----

CChangePasswordDlg::CChangePasswordDlg(CWnd* pParent) : CSkinDialog(IDD_CHANGE_PASSWORD, pParent), m_hPending(nullptr)
{
}

CChangePasswordDlg::~CChangePasswordDlg() { ReleasePending(); }

BOOL CChangePasswordDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    CClientApp* app = GetClientApp();
    SetDlgItemText(1192, app ? static_cast<LPCWSTR>(app->GetLoggedInUser()) : L"");
    SetDlgItemText(1188, LangText(33039));
    SetDlgItemText(1189, LangText(33040));
    SetDlgItemText(1190, LangText(33041));
    SetDlgItemText(IDOK, LangText(10001));
    SetDlgItemText(IDCANCEL, LangText(10003));
    SetWindowText(LangText(33042));
    SetDlgItemText(1191, LangText(10101));
    wchar_t range[256] = {};
    _snwprintf(range, 255, LangText(33049), kMinLength, kMaxLength);
    for (int id : {1268, 1269, 1270})
        SetDlgItemText(id, range);
    for (int id : {1000, 1001, 1002})
        ::SendDlgItemMessageW(m_hWnd, id, EM_LIMITTEXT, kMaxLength, 0);
    m_btnOk.SubclassDlgItem(IDOK, this);
    m_btnOk.SetImages(nullptr, nullptr);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnCancel.SetImages(nullptr, nullptr);
    return TRUE;
}

int CChangePasswordDlg::Alert(LPCWSTR text, int style) { return ShowMessageText(text, style); }

int CChangePasswordDlg::GetUserInfoNumber() const
{
    CClientApp* app = GetClientApp();
    return app ? app->GetUserInfoNumber() : 0;
}

void CChangePasswordDlg::AlertFormatted(int textId)
{
    wchar_t text[512] = {};
    _snwprintf(text, 511, LangText(textId), kMinLength, kMaxLength);
    Alert(text, 0);
}

void CChangePasswordDlg::EnableInput(BOOL enable)
{
    for (int id : {1000, 1001, 1002, IDOK})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
}

// Nulling the handle makes a repeat call do nothing, which matters because cancelling, the
// window's destruction and the destructor can all come here for one request.
void CChangePasswordDlg::ReleasePending()
{
    if (m_hPending) {
        LINKDESK_MCReleaseHandle(m_hPending);
        m_hPending = nullptr;
    }
}

void CChangePasswordDlg::OnOK()
{
    if (m_hPending)
        return;
    if (GetUserInfoNumber() == 2) {
        Alert(LangText(33050), 0);
        return;
    }
    CString oldPassword, newPassword, confirmation;
    GetDlgItemText(1000, oldPassword);
    GetDlgItemText(1001, newPassword);
    GetDlgItemText(1002, confirmation);
    if (oldPassword.IsEmpty()) {
        Alert(LangText(33045), 0);
        return;
    }
    if (newPassword.IsEmpty()) {
        Alert(LangText(33043), 0);
        return;
    }
    if (confirmation.IsEmpty()) {
        Alert(LangText(33044), 0);
        return;
    }
    // Holds references, so the table makes no further copies of the passwords. The loop reports
    // only the first bad field in this order: with limits 4 and 16, a 3-character old password
    // shows 33046 and the other two are not looked at.
    const struct {
        const CString& text;
        int messageTextId;
    } lengths[] = {{oldPassword, 33046}, {newPassword, 33047}, {confirmation, 33048}};
    for (const auto& field : lengths) {
        if (field.text.GetLength() < kMinLength || field.text.GetLength() > kMaxLength) {
            AlertFormatted(field.messageTextId);
            return;
        }
    }
    if (newPassword != confirmation) {
        Alert(LangText(33038), 0);
        return;
    }
    EnableInput(FALSE);
    CSecretA oldA(oldPassword), newA(newPassword);
    LINKDESK_HANDLE handle = nullptr;
    const int sent = LINKDESK_MCChangeUsrPwd(oldA.Get(), newA.Get(), reinterpret_cast<void*>(m_hWnd), &OnAnswer,
                                             &handle);
    if (sent != 0) {
        // Nothing was sent, so no answer will come: say why and let the operator try again.
        Alert(FormatResultMessage(sent), 0);
        EnableInput(TRUE);
        return;
    }
    // The posted answer waits in this thread's queue until OnOK has returned, so HandleAnswer
    // finds the handle here to compare with.
    m_hPending = handle;
}

void CALLBACK CChangePasswordDlg::OnAnswer(MCAnswer* answer, void* user)
{
    // The window, not the object: after the dialog closed the post fails and the answer goes here.
    HWND target = reinterpret_cast<HWND>(user);
    if (!target || !::PostMessageW(target, kAnswerMessage, 0, reinterpret_cast<LPARAM>(answer)))
        LINKDESK_MCReleaseMsg(answer);
}

BOOL CChangePasswordDlg::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == kAnswerMessage) {
        HandleAnswer(reinterpret_cast<MCAnswer*>(lParam));
        *pResult = 0;
        return TRUE;
    }
    return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
}

void CChangePasswordDlg::HandleAnswer(MCAnswer* answer)
{
    // An answer counts only while its command is the pending one. Any other, such as one for a
    // request already given up, is released here and leaves the dialog as it is.
    if (!answer || !m_hPending || answer->hCommand != m_hPending) {
        if (answer)
            LINKDESK_MCReleaseMsg(answer);
        return;
    }
    // Copied out first, because the answer is released before the message box opens. The box runs
    // its own message loop, and by then neither the handle nor the answer is left for another
    // handler to find.
    const int result = answer->nResult;
    ReleasePending();
    LINKDESK_MCReleaseMsg(answer);
    if (result == 0) {
        Alert(LangText(33036), 0);
        EndDialog(IDOK);
        return;
    }
    Alert(LangText(10525) + (result == 72 ? LangText(33037) : GetResultCodeText(result)), 0);
    EnableInput(TRUE);
}

void CChangePasswordDlg::OnCancel()
{
    // With the handle null, an answer still queued fails the check in HandleAnswer, so it can
    // neither show a message nor end the dialog a second time.
    ReleasePending();
    EndDialog(IDCANCEL);
}

void CChangePasswordDlg::OnDestroy()
{
    ReleasePending();
    // Answers already posted are released with the queue's drain below.
    MSG msg;
    while (::PeekMessageW(&msg, m_hWnd, kAnswerMessage, kAnswerMessage, PM_REMOVE)) {
        if (msg.lParam)
            LINKDESK_MCReleaseMsg(reinterpret_cast<MCAnswer*>(msg.lParam));
    }
    CSkinDialog::OnDestroy();
}

// ---- password confirmation ----

CPasswordConfirmDlg::CPasswordConfirmDlg(CWnd* pParent)
    : CSkinDialog(IDD_PASSWORD_CONFIRM, pParent), m_nDeviceId(-1), m_nKind(-1), m_nValue(0)
{
}

CPasswordConfirmDlg::~CPasswordConfirmDlg()
{
    // The typed password does not outlive the dialog object in memory.
    if (!m_strPassword.IsEmpty())
        SecureZeroMemory(m_strPassword.GetBuffer(), m_strPassword.GetLength() * sizeof(wchar_t));
}

// Kinds 1 to 10 index the table from zero, so kind 3 gives 16072. Kind 13 chooses by whether value
// is zero, kind 14 appends a one-based number (value 0 shows 1), and other kinds, including 11, 12
// and the initial -1, give an empty caption.
CString CPasswordConfirmDlg::GetKindCaption(int kind, int value)
{
    static const int kTextIds[] = {16070, 16071, 16072, 16073, 16074, 16075, 64100, 64101, 16068, 16069};
    if (kind >= 1 && kind <= 10)
        return LangText(kTextIds[kind - 1]);
    if (kind == 13)
        return LangText(value ? 64104 : 64105);
    if (kind == 14) {
        wchar_t text[256] = {};
        _snwprintf(text, 255, L"%s %d", static_cast<LPCWSTR>(LangText(64108)), value + 1);
        return text;
    }
    return CString();
}

BOOL CPasswordConfirmDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    CString caption = GetKindCaption(m_nKind, m_nValue);
    if (CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId))
        caption += L"-" + device->GetName();
    SetWindowText(caption);
    SetDlgItemText(1109, LangText(10102));
    SetDlgItemText(IDOK, LangText(10001));
    SetDlgItemText(IDCANCEL, LangText(10003));
    SetDlgItemText(1019, LangText(10027));
    ::SendDlgItemMessageW(m_hWnd, 1013, EM_LIMITTEXT, 128, 0);
    m_btnOk.SubclassDlgItem(IDOK, this);
    m_btnOk.SetImages(nullptr, nullptr);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnCancel.SetImages(nullptr, nullptr);
    return TRUE;
}

int CPasswordConfirmDlg::Alert(LPCWSTR text, int style) { return ShowMessageText(text, style); }

void CPasswordConfirmDlg::OnOK()
{
    // Read into the member before closing, because the edit control is gone once the dialog's
    // window is destroyed. An empty entry keeps the dialog open; no minimum length applies here.
    GetDlgItemText(1013, m_strPassword);
    if (m_strPassword.IsEmpty()) {
        Alert(LangText(39733), 0);
        return;
    }
    EndDialog(IDOK);
}
