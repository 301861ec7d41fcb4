#include "devices/dlggroupname.h"
#include "devices/devres.h"
#include "core/langtext.h"
#include "messageboxdlg.h"
#include "devices/pollgroupstore.h"

CDlgGroupName::CDlgGroupName(CWnd* pParent, CPollGroupStore* pStore)
    : CSkinDialog(IDD, pParent), m_pStore(pStore ? pStore : &CPollGroupStore::GetInstance())
{
}

BOOL CDlgGroupName::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(66002));
    SetDlgItemText(IDC_GROUPNAME_LABEL, LangText(66003));
    if (m_btnOK.SubclassDlgItem(IDC_GROUPNAME_OK, this)) {
        m_btnOK.SetImages(nullptr, nullptr);
        m_btnOK.SetCaption(LangText(10001));
    }
    if (m_btnCancel.SubclassDlgItem(IDC_GROUPNAME_CANCEL, this)) {
        m_btnCancel.SetImages(nullptr, nullptr);
        m_btnCancel.SetCaption(LangText(10003));
    }
    SendDlgItemMessage(IDC_GROUPNAME_EDIT, EM_LIMITTEXT, kMaxNameChars, 0);
    return TRUE;
}

void CDlgGroupName::ShowMessage(int textId) { ShowMessageById(textId, 0); }

BOOL CDlgGroupName::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDC_GROUPNAME_OK) {
            OnCreateGroup();
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_GROUPNAME_CANCEL) {
            EndDialog(IDCANCEL);
            return TRUE;
        }
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

void CDlgGroupName::OnCreateGroup()
{
    CString name;
    GetDlgItemText(IDC_GROUPNAME_EDIT, name);
    name.Trim();
    if (name.IsEmpty()) {
        ShowMessage(66000);
        return;
    }
    // Cut here as the store cuts it (31 bytes, never half a double-byte character), so the name
    // shown, compared and stored is one name: a longer one would be shown whole, found by nobody and
    // could be made twice.
    name = CPollGroupStore::FitName(name);
    if (m_pStore->FindByName(name)) {
        ShowMessage(66001);
        return;
    }
    m_pStore->CreateGroup(name);
    m_strName = name;
    EndDialog(IDOK);
}
