#pragma once
#include <windows.h>
#include "imagebutton.h"
#include "skindialog.h"

// Edits the directory server's port (the services' GetDirPort/SetDirPort).
class CPortDlg : public CSkinDialog {
public:
    enum { IDD = 368 };
    explicit CPortDlg(CWnd* pParent = nullptr);

    // The port in the text, or 0 unless it is all digits and 1 to 65535.
    static int ParsePort(LPCWSTR text);

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;
    CString m_strPort;
};
