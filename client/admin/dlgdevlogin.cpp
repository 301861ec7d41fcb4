/*
 * Asks for the user name and password of one device and closes with IDOK only once both pass the
 * checks in OnOK. SetDevice supplies the starting pair before the dialog opens, and OnInitDialog
 * puts it into the edit fields. OnOK reads the fields back, stores the pair if that is ticked and
 * something changed, and leaves it in members for the caller to fetch afterwards.
 */
#include "admin/dlgdevlogin.h"
#include "devices/devstore.h"
#include "admin/devuserinfostore.h"
#include "core/langtext.h"
#include "messageboxdlg.h"

namespace {
// Accepts plain ASCII letters and digits only. An empty text passes, which is why OnOK tests for
// emptiness separately.
bool IsLettersAndDigits(const CString& text)
{
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')))
            return false;
    }
    return true;
}

void Wipe(CString& text)
{
    if (!text.IsEmpty())
        SecureZeroMemory(text.GetBuffer(), text.GetLength() * sizeof(wchar_t));
}
}  // namespace

CDlgDevLogin::CDlgDevLogin(CWnd* pParent)
    : CSkinDialog(IDD, pParent), m_nDeviceId(0), m_bShowApplyToAll(false), m_bApplyToAll(false)
{
}

CDlgDevLogin::~CDlgDevLogin()
{
    // The typed and stored passwords do not outlive the dialog object in memory.
    Wipe(m_strInitialPassword);
    Wipe(m_strPassword);
}

void CDlgDevLogin::SetDevice(int deviceId, const CString& user, const CString& password)
{
    m_nDeviceId = deviceId;
    // The default also becomes the value OnOK compares against, so leaving "admin" in place does
    // not count as a change.
    m_strInitialUser = user.IsEmpty() ? CString(L"admin") : user;
    m_strInitialPassword = password;
}

BOOL CDlgDevLogin::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    CString caption = LangText(39731);
    if (CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId))
        caption += L"-" + device->GetName();
    SetWindowText(caption);
    SetDlgItemText(1110, LangText(10101));
    SetDlgItemText(1109, LangText(10102));
    SetDlgItemText(1111, LangText(39732));
    SetDlgItemText(1112, LangText(39736));
    SetDlgItemText(IDOK, LangText(10001));
    SetDlgItemText(IDCANCEL, LangText(10003));
    ::SendDlgItemMessageW(m_hWnd, 1012, EM_LIMITTEXT, 10, 0);
    ::SendDlgItemMessageW(m_hWnd, 1013, EM_LIMITTEXT, kMaxLength, 0);
    SetDlgItemText(1012, m_strInitialUser);
    SetDlgItemText(1013, m_strInitialPassword);
    // After SetDevice the user name is never empty, so in effect a stored password decides whether
    // the save box starts ticked.
    const bool both = !m_strInitialUser.IsEmpty() && !m_strInitialPassword.IsEmpty();
    ::SendDlgItemMessageW(m_hWnd, 1111, BM_SETCHECK, both ? BST_CHECKED : BST_UNCHECKED, 0);
    ::ShowWindow(::GetDlgItem(m_hWnd, 1112), m_bShowApplyToAll ? SW_SHOW : SW_HIDE);
    m_btnOk.SubclassDlgItem(IDOK, this);
    m_btnOk.SetImages(nullptr, nullptr);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnCancel.SetImages(nullptr, nullptr);
    return TRUE;
}

int CDlgDevLogin::Alert(LPCWSTR text) { return ShowMessageText(text, 0); }

int CDlgDevLogin::AlertStandard(LPCWSTR text) { return ::MessageBoxW(m_hWnd, text, L"", MB_OK); }

void CDlgDevLogin::StorePair(int deviceId, const CString& user, const CString& password)
{
    CDevUserInfoStore::GetInstance().Set(deviceId, user, password);
}

void CDlgDevLogin::OnOK()
{
    CString user, password;
    GetDlgItemText(1012, user);
    GetDlgItemText(1013, password);
    const bool save = ::SendDlgItemMessageW(m_hWnd, 1111, BM_GETCHECK, 0, 0) == BST_CHECKED;
    const bool applyToAll = ::SendDlgItemMessageW(m_hWnd, 1112, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (!IsLettersAndDigits(user) || !IsLettersAndDigits(password)) {
        Alert(LangText(39735));
        Wipe(password);
        return;
    }
    if (user.IsEmpty() || password.IsEmpty()) {
        Alert(LangText(39733));
        Wipe(password);
        return;
    }
    // The user field accepts 10 typed characters, so a name of 7 to 10 is caught here. The edit
    // limit binds typing only, not a starting text put in by the program.
    if (user.GetLength() > kMaxLength || password.GetLength() > kMaxLength) {
        wchar_t text[512] = {};
        _snwprintf(text, 511, LangText(39734), kMaxLength);
        AlertStandard(text);
        Wipe(password);
        return;
    }
    // An unchanged pair does not rewrite the file.
    if (save && (user != m_strInitialUser || password != m_strInitialPassword))
        StorePair(m_nDeviceId, user, password);
    // Set only after all checks, so a cancelled dialog leaves the getters with empty texts.
    m_strUser = user;
    m_strPassword = password;
    m_bApplyToAll = applyToAll;
    Wipe(password);
    EndDialog(IDOK);
}
