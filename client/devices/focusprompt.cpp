/*
 * Shows a two-button question with texts from the language table and ends with IDOK or IDCANCEL.
 * Either button reads the check box first, and only a ticked box writes that answer to the device
 * tree settings.
 */
#include "devices/focusprompt.h"
#include "devices/devres.h"
#include "devices/devtreehost.h"
#include "core/langtext.h"

CFocusPromptDlg::CFocusPromptDlg(CWnd* pParent) : CSkinDialog(IDD_FOCUSPROMPT, pParent), m_nDontAsk(0) {}

BOOL CFocusPromptDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(39701));
    SetDlgItemText(IDC_FOCUS_TEXT, LangText(39702));
    SetDlgItemText(IDC_FOCUS_CHECK, LangText(39703));
    if (m_btnOK.SubclassDlgItem(IDOK, this)) {
        m_btnOK.SetImages(nullptr, nullptr);
        m_btnOK.SetCaption(LangText(10001));
    }
    if (m_btnCancel.SubclassDlgItem(IDCANCEL, this)) {
        m_btnCancel.SetImages(nullptr, nullptr);
        m_btnCancel.SetCaption(LangText(10003));
    }
    return TRUE;
}

void CFocusPromptDlg::ReadCheck() { m_nDontAsk = IsDlgButtonChecked(IDC_FOCUS_CHECK) == BST_CHECKED ? 1 : 0; }

void CFocusPromptDlg::OnOK()
{
    // Read while the check box still exists; m_nDontAsk stays available to the caller after the
    // window is gone. OK stores 1 as the lasting answer, Cancel stores 0.
    ReadCheck();
    if (m_nDontAsk)
        CDevTreeSettings::Get().SetPreviewCover(0, 1);
    EndDialog(IDOK);
}

void CFocusPromptDlg::OnCancel()
{
    ReadCheck();
    if (m_nDontAsk)
        CDevTreeSettings::Get().SetPreviewCover(0, 0);
    EndDialog(IDCANCEL);
}
