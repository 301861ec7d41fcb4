#pragma once
#include <windows.h>
#include "cstring.h"
#include "imagebutton.h"
#include "skindialog.h"

// A device's own login (template 184): the user name and password the device itself checks. With
// "save" ticked a changed pair goes into the login store, the only place that writes it.
// Main thread only.
class CDlgDevLogin : public CSkinDialog {
public:
    enum { IDD = 184 };
    static constexpr int kMaxLength = 6;

    explicit CDlgDevLogin(CWnd* pParent = nullptr);
    ~CDlgDevLogin() override;

    // Before the dialog is shown; an empty user name starts as "admin".
    void SetDevice(int deviceId, const CString& user, const CString& password);
    // Offers the check box that applies the pair to the further vehicles.
    void SetShowApplyToAll(bool show) { m_bShowApplyToAll = show; }

    CString GetUserName() const { return m_strUser; }
    CString GetPassword() const { return m_strPassword; }
    bool GetApplyToAll() const { return m_bApplyToAll; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    // The skinned box and the standard Windows box (OK button); tests record them instead.
    virtual int Alert(LPCWSTR text);
    virtual int AlertStandard(LPCWSTR text);
    // Stores a changed pair; the store by default.
    virtual void StorePair(int deviceId, const CString& user, const CString& password);

private:
    CSkinButton m_btnOk;
    CSkinButton m_btnCancel;
    int m_nDeviceId;
    CString m_strInitialUser;
    CString m_strInitialPassword;
    CString m_strUser;
    CString m_strPassword;
    bool m_bShowApplyToAll;
    bool m_bApplyToAll;
};
