#pragma once
#include <windows.h>
#include "skindialog.h"

// The auto-close setting of an alarm preview (template 236): whether the preview closes itself and
// after how many seconds (5..1800). The caller reads both back after OK. Modal, main thread.
class CDlgAlarmParam : public CSkinDialog {
public:
    enum { IDD = 236 };
    CDlgAlarmParam(CWnd* pParent, int autoClose, int seconds);

    BOOL OnInitDialog() override;
    void OnOK() override;

    int GetAutoClose() const { return m_nAutoClose; }
    int GetSeconds() const { return m_nSeconds; }

protected:
    virtual int AlertText(const CString& text);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int m_nAutoClose;
    int m_nSeconds;
};
