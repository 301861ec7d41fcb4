/*
 * Takes a reporting interval as text from field 1196 and closes with IDOK only once that text
 * passes the digit and range checks; a rejected entry shows a message, leaves the dialog open and
 * keeps m_nInterval as it was.
 */
#include "admin/dlggpsinterval.h"
#include "core/langtext.h"
#include "messageboxdlg.h"

CDlgGpsInterval::CDlgGpsInterval(CWnd* pParent) : CSkinDialog(IDD, pParent), m_nInterval(10) {}

BOOL CDlgGpsInterval::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(64004));
    SetDlgItemText(1256, LangText(64000));
    SetDlgItemText(1252, LangText(64001));
    SetDlgItemText(IDOK, LangText(10001));
    SetDlgItemText(IDCANCEL, LangText(10003));
    SetDlgItemInt(1196, static_cast<UINT>(m_nInterval), FALSE);
    m_btnOk.SubclassDlgItem(IDOK, this);
    m_btnOk.SetImages(nullptr, nullptr);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnCancel.SetImages(nullptr, nullptr);
    CenterWindow();
    return TRUE;
}

int CDlgGpsInterval::Alert(LPCWSTR text) { return ShowMessageText(text, 0); }

void CDlgGpsInterval::OnOK()
{
    CString text;
    GetDlgItemText(1196, text);
    if (text.IsEmpty()) {
        Alert(LangText(64002));
        return;
    }
    // Digits only and at most 9 of them (no overflow); anything else is out of the range as well.
    long value = -1;
    if (text.GetLength() <= 9) {
        value = 0;
        // The first character that is no digit ends the loop: "12a" runs 1, 12, -1, and "007"
        // gives 7.
        for (int i = 0; i < text.GetLength() && value >= 0; ++i)
            value = (text[i] >= L'0' && text[i] <= L'9') ? value * 10 + (text[i] - L'0') : -1;
    }
    if (value < kMinSeconds || value > kMaxSeconds) {
        // _snwprintf adds no terminator when the text fills its count, so the zeroed last element
        // ends the string.
        wchar_t message[512] = {};
        _snwprintf(message, 511, LangText(64003), kMinSeconds, kMaxSeconds);
        Alert(message);
        return;
    }
    m_nInterval = static_cast<int>(value);
    EndDialog(IDOK);
}
