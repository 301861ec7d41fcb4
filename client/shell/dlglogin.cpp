#include "dlglogin.h"
#include "langtable.h"
#include "resource.h"
#include "uitheme.h"

namespace {
void SetItemText(CWnd* dialog, int id, int textId)
{
    ::SetDlgItemTextW(dialog->GetSafeHwnd(), id, CLangTable::GetInstance()->GetString(textId).c_str());
}
}

CDlgLogin::CDlgLogin(CWnd* pParent) : CDialog(IDD_LOGIN, pParent) {}

BOOL CDlgLogin::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_btnLogin.SubclassDlgItem(IDOK, this);
    m_btnExit.SubclassDlgItem(IDC_LOGIN_EXIT, this);
    m_btnMin.SubclassDlgItem(IDC_LOGIN_MIN, this);
    m_btnClose.SubclassDlgItem(IDC_LOGIN_CLOSE, this);
    m_btnPortSet.SubclassDlgItem(IDC_LOGIN_PORTSET, this);
    SetTexts();
    CString skin = GetSkinPath();
    m_btnMin.SetImages(skin + L"login_btn_min.jpg", skin + L"login_btn_min_over.jpg");
    m_btnClose.SetImages(skin + L"login_btn_close.jpg", skin + L"login_btn_close_over.jpg");
    m_btnPortSet.SetImages(skin + L"dlg_login_btn_sz.jpg", skin + L"dlg_login_btn_sz_over.jpg");
    m_btnLogin.SetImages(nullptr, nullptr);
    m_btnExit.SetImages(nullptr, nullptr);
    // The corner buttons sit along the top right edge, each as large as its picture.
    CRect client;
    GetClientRect(&client);
    CImageButton* corner[3] = {&m_btnPortSet, &m_btnMin, &m_btnClose};
    int right = client.right;
    for (int i = 2; i >= 0; --i) {
        CRect r;
        corner[i]->GetWindowRect(&r);
        right -= r.Width();
        corner[i]->SetWindowPos(nullptr, right, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    return TRUE;
}

void CDlgLogin::SetTexts()
{
    SetWindowText(CLangTable::GetInstance()->GetString(10115).c_str());
    SetItemText(this, IDC_LOGIN_USER_LABEL, 10101);
    SetItemText(this, IDC_LOGIN_PASSWORD_LABEL, 10102);
    SetItemText(this, IDC_LOGIN_SERVER_LABEL, 10107);
    SetItemText(this, IDC_LOGIN_PORT_LABEL, 61026);
    SetItemText(this, IDC_LOGIN_REMEMBER, 10139);
    SetItemText(this, IDC_LOGIN_AUTO, 10140);
    SetItemText(this, IDOK, 10103);
    SetItemText(this, IDC_LOGIN_EXIT, 10002);
}

BOOL CDlgLogin::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_LOGIN_EXIT:
    case IDC_LOGIN_CLOSE:
        OnExit();
        return TRUE;
    case IDC_LOGIN_MIN:
        ShowWindow(SW_MINIMIZE);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

// The login road is not there yet: the login button (and Enter) starts nothing.
void CDlgLogin::OnOK() {}

void CDlgLogin::OnExit() { EndDialog(IDCANCEL); }
