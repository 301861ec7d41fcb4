#pragma once
#include <windows.h>
#include "imagebutton.h"
#include "skindialog.h"

// How often a device reports its position (template 242): seconds from 1 to 3600. The caller sends
// the value after OK. Main thread only.
class CDlgGpsInterval : public CSkinDialog {
public:
    enum { IDD = 242 };
    static constexpr int kMinSeconds = 1;
    static constexpr int kMaxSeconds = 3600;

    explicit CDlgGpsInterval(CWnd* pParent = nullptr);

    int GetInterval() const { return m_nInterval; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    virtual int Alert(LPCWSTR text);

private:
    CSkinButton m_btnOk;
    CSkinButton m_btnCancel;
    int m_nInterval;
};
