#pragma once
#include <windows.h>
#include "imagebutton.h"
#include "skindialog.h"

class CPollGroupStore;

// Names a new video poll group and creates it; the creator reads the name after IDOK.
class CDlgGroupName : public CSkinDialog {
public:
    enum { IDD = 249, kMaxNameChars = 31 };
    // Null store: the process-wide one.
    explicit CDlgGroupName(CWnd* pParent = nullptr, CPollGroupStore* pStore = nullptr);

    CString m_strName;

    BOOL OnInitDialog() override;

protected:
    virtual void ShowMessage(int textId);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void OnCreateGroup();

    CPollGroupStore* m_pStore;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;
};
