#pragma once
#include <windows.h>
#include "ccombobox.h"
#include "skindialog.h"

// The SMS commands to one vehicle (template 218, modal): its new device number or a state query, the
// text led by the device login the tree's login step gave. The login is wiped when the dialog goes.
class CDlgSmsDevice : public CSkinDialog {
public:
    enum { IDD = 218 };
    enum { kNumber = 0, kState = 1 };

    explicit CDlgSmsDevice(CWnd* pParent = nullptr);
    ~CDlgSmsDevice() override;

    void SetTarget(int deviceId, const CString& user, const CString& password);
    void SetCommand(int index) { m_nCommand = index; }
    void SelectCommand(int index);
    void SetLanguageName(const CString& language) { m_strLanguage = language; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

protected:
    virtual int Alert(int textId);
    virtual void OpenHelp(const CString& path);

private:
    int m_nDeviceId;
    int m_nCommand;
    CString m_strUser;
    CString m_strPassword;
    CString m_strLanguage;
    CComboBox m_command;
    CComboBox m_state;
};
