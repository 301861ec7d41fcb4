#pragma once
#include <windows.h>
#include "cstring.h"
#include "imagebutton.h"
#include "linkdesk.h"
#include "skindialog.h"

// The two password dialogs of the shell. Main thread only.

// Changes the logged-in operator's password on the platform (template 213). The platform's answer
// comes on linkdesk's message-centre thread and is posted to the dialog; an answer that arrives after
// the dialog closed is released by the callback. Passwords never reach a log or a message.
class CChangePasswordDlg : public CSkinDialog {
public:
    static constexpr UINT kAnswerMessage = WM_USER + 8449;
    static constexpr int kMinLength = 4;
    static constexpr int kMaxLength = 16;

    explicit CChangePasswordDlg(CWnd* pParent = nullptr);
    ~CChangePasswordDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDestroy() override;

    bool IsPending() const { return m_hPending != nullptr; }

protected:
    // A skinned message box; its button result.
    virtual int Alert(LPCWSTR text, int style);
    // The application's user-information number (2 may not change the password).
    virtual int GetUserInfoNumber() const;

private:
    // Runs on the message-centre thread: only posts (the user value is the dialog's window).
    static void CALLBACK OnAnswer(MCAnswer* answer, void* user);
    void HandleAnswer(MCAnswer* answer);
    void EnableInput(BOOL enable);
    void ReleasePending();
    void AlertFormatted(int textId);

    CSkinButton m_btnOk;
    CSkinButton m_btnCancel;
    LINKDESK_HANDLE m_hPending;
};

// Asks for the platform login password before a device control command (template 250); the caller
// sends the command with it and the platform checks it.
class CPasswordConfirmDlg : public CSkinDialog {
public:
    explicit CPasswordConfirmDlg(CWnd* pParent = nullptr);
    ~CPasswordConfirmDlg() override;

    void SetTarget(int kind, int value)
    {
        m_nKind = kind;
        m_nValue = value;
    }
    void SetDeviceId(int id) { m_nDeviceId = id; }
    CString GetPassword() const { return m_strPassword; }
    // The caption for a command kind and value (before the device name).
    static CString GetKindCaption(int kind, int value);

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    virtual int Alert(LPCWSTR text, int style);

private:
    CSkinButton m_btnOk;
    CSkinButton m_btnCancel;
    CString m_strPassword;
    int m_nDeviceId;
    int m_nKind;
    int m_nValue;
};
