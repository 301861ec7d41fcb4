/*
 * Edits an on/off choice and a number of seconds; the members take the new values only once OK has
 * found the number in range, so Cancel leaves them as they were.
 */
#include "alarms/dlgalarmparam.h"
#include "alarms/eventpanelres.h"
#include "core/langtext.h"
#include "messageboxdlg.h"

CDlgAlarmParam::CDlgAlarmParam(CWnd* pParent, int autoClose, int seconds)
    : CSkinDialog(IDD, pParent), m_nAutoClose(autoClose), m_nSeconds(seconds)
{
}

BOOL CDlgAlarmParam::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(39041));
    SetDlgItemText(IDC_ALARMPARAM_GROUP, LangText(39024));
    SetDlgItemText(IDC_ALARMPARAM_AUTOCLOSE, LangText(39031));
    SetDlgItemText(IDC_ALARMPARAM_LABEL, LangText(39032));
    SetDlgItemText(IDC_ALARMPARAM_UNIT, LangText(39021));
    SetDlgItemText(IDOK, LangText(10001));
    SetDlgItemText(IDCANCEL, LangText(10003));
    CheckDlgButton(IDC_ALARMPARAM_AUTOCLOSE, m_nAutoClose ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(IDC_ALARMPARAM_SECONDS, static_cast<UINT>(m_nSeconds), TRUE);
    // The field is open only while the box is checked. OnCommand applies the same rule at each
    // click on the box, so change both together.
    if (CWnd* field = GetDlgItem(IDC_ALARMPARAM_SECONDS))
        field->EnableWindow(m_nAutoClose ? TRUE : FALSE);
    return TRUE;
}

BOOL CDlgAlarmParam::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_ALARMPARAM_AUTOCLOSE && HIWORD(wParam) == BN_CLICKED) {
        const bool on = IsDlgButtonChecked(IDC_ALARMPARAM_AUTOCLOSE) == BST_CHECKED;
        if (CWnd* field = GetDlgItem(IDC_ALARMPARAM_SECONDS))
            field->EnableWindow(on ? TRUE : FALSE);
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

void CDlgAlarmParam::OnOK()
{
    BOOL ok = FALSE;
    const int seconds = static_cast<int>(GetDlgItemInt(IDC_ALARMPARAM_SECONDS, &ok, TRUE));
    // The range holds even while the box is off and the field disabled: 4 or 1801 keeps the dialog
    // open either way, 5 and 1800 pass. Empty or non-numeric text leaves ok FALSE and ends here
    // too.
    if (!ok || seconds < 5 || seconds > 1800) {
        CString message;
        message.Format(LangText(39030), 5, 1800);
        AlertText(message);
        return;
    }
    m_nAutoClose = IsDlgButtonChecked(IDC_ALARMPARAM_AUTOCLOSE) == BST_CHECKED ? 1 : 0;
    m_nSeconds = seconds;
    EndDialog(IDOK);
}

int CDlgAlarmParam::AlertText(const CString& text) { return ShowMessageText(text, 0); }
