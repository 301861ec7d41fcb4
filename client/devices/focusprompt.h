#pragma once
#include <windows.h>
#include "imagebutton.h"
#include "skindialog.h"

// Asks whether a channel opened while no video window is free may take over the active window; the
// do-not-ask-again box stores the answer (preview cover settings) and switches the question off.
class CFocusPromptDlg : public CSkinDialog {
public:
    explicit CFocusPromptDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    int m_nDontAsk;

private:
    void ReadCheck();

    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;
};
