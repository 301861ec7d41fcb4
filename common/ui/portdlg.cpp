/*
 * Shows the directory port in an edit and stores it through the services when OK is pressed with a
 * valid number.
 */
#include "portdlg.h"
#include "messageboxdlg.h"
#include "uiservices.h"
#include "uitext.h"

namespace {
const int kPortEdit = 1001;
const int kPortLabel = 1462;
}  // namespace

CPortDlg::CPortDlg(CWnd* pParent) : CSkinDialog(IDD, pParent) {}

int CPortDlg::ParsePort(LPCWSTR text)
{
    if (!text || !*text)
        return 0;
    long value = 0;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p < L'0' || *p > L'9')
            return 0;
        value = value * 10 + (*p - L'0');
        // Checked at each digit, so value cannot overflow however long the text is: "65536" fails
        // at its last digit. Leading zeros do no harm, as "0080" gives 80.
        if (value > 65535)
            return 0;
    }
    return static_cast<int>(value);
}

BOOL CPortDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(UiText(37023));
    SetDlgItemText(kPortLabel, UiText(61026));
    wchar_t port[16];
    _snwprintf(port, 16, L"%d", CUiServices::Get().GetDirPort());
    // _snwprintf writes no terminator when the text fills the buffer.
    port[15] = 0;
    m_strPort = port;
    SetDlgItemText(kPortEdit, m_strPort);
    if (m_btnOK.SubclassDlgItem(IDOK, this)) {
        m_btnOK.SetImages(nullptr, nullptr);
        m_btnOK.SetCaption(UiText(10001));
    }
    if (m_btnCancel.SubclassDlgItem(IDCANCEL, this)) {
        m_btnCancel.SetImages(nullptr, nullptr);
        m_btnCancel.SetCaption(UiText(10003));
    }
    return TRUE;
}

void CPortDlg::OnOK()
{
    GetDlgItemText(kPortEdit, m_strPort);
    int port = ParsePort(m_strPort);
    // Zero stands for bad text as well as for a typed 0. The dialog stays open with the text as
    // typed, and the stored port is not touched.
    if (port < 1) {
        ShowMessageById(61000, 0);
        return;
    }
    CUiServices::Get().SetDirPort(port);
    EndDialog(IDOK);
}
