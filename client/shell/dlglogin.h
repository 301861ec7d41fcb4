#pragma once
#include "cdialog.h"
#include "imagebutton.h"

// The login dialog (template 142) on the login thread. So far it offers the way out: exit, the close
// button and Esc end it with IDCANCEL, which cancels the client. The login itself comes next.
class CDlgLogin : public CDialog {
public:
    explicit CDlgLogin(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnExit();

private:
    void SetTexts();

    CSkinButton m_btnLogin;
    CSkinButton m_btnExit;
    CImageButton m_btnMin;
    CImageButton m_btnClose;
    CImageButton m_btnPortSet;
};
