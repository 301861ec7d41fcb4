/*
 * Reads a scale and a volume from two decimal edits and offers them to the owner, which decides
 * whether the point joins its table. Cancel only hides the window, so its controls live on for the
 * next showing.
 */
#include "admin/dlgoilvalue.h"
#include "core/langtext.h"

CDlgOilValue::CDlgOilValue(IOilValueOwner* pOwner, CWnd* pParent) : CSkinDialog(IDD, pParent), m_pOwner(pOwner) {}

BOOL CDlgOilValue::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(10034));
    SetDlgItemText(1470, LangText(27087));
    SetDlgItemText(1469, LangText(27088));
    m_editScale.SubclassDlgItem(1000, this);
    m_editScale.AllowDecimalPoint(TRUE);
    m_editVolume.SubclassDlgItem(1001, this);
    m_editVolume.AllowDecimalPoint(TRUE);
    m_btnOk.SubclassDlgItem(IDOK, this);
    m_btnOk.SetImages(nullptr, nullptr);
    m_btnOk.SetCaption(LangText(10001));
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnCancel.SetImages(nullptr, nullptr);
    m_btnCancel.SetCaption(LangText(10003));
    return TRUE;
}

void CDlgOilValue::OnOK()
{
    CString scale, volume;
    GetDlgItemText(1000, scale);
    GetDlgItemText(1001, volume);
    if (scale.IsEmpty() || volume.IsEmpty() || !m_pOwner)
        return;
    // A taken point empties both edits; a refused one leaves the texts in place so the operator
    // can correct them.
    if (m_pOwner->AddPoint(scale, volume)) {
        SetDlgItemText(1000, L"");
        SetDlgItemText(1001, L"");
    } else {
        m_pOwner->Alert(27089);
    }
}

void CDlgOilValue::OnCancel() { ShowWindow(SW_HIDE); }
