#pragma once
#include <windows.h>
#include <functional>
#include <map>
#include "ccombobox.h"
#include "alarms/vehicletextdlg.h"

// The SMS commands to several vehicles (template 217): restart times, a new centre address or the
// mobile-network switch, each text led by the vehicle's device login. Made hidden by the main window
// and filled by the device tree's menu or by drops. The logins are kept with the rows, never shown, and
// wiped when the rows go. Main thread.
class CDlgSmsMulti : public CVehicleTextDlg {
public:
    enum { IDD = 217 };
    enum { kRestart = 0, kCentre = 1, kNetwork = 2 };

    explicit CDlgSmsMulti(CWnd* pParent = nullptr);
    ~CDlgSmsMulti() override;

    // The login given to the rows added from now on (without a login step of their own).
    void SetTarget(int deviceId, const CString& user, const CString& password);
    void SelectCommand(int index);
    int GetCommand() const;
    void AddVehicles(int what, int id) override;
    bool ContainsVehicle(int deviceId) const;
    void Send();
    // Rows removed, fields back to their start, the shared login cleared (the tree's, through the hook).
    void Reset();
    void SetResetHook(const std::function<void()>& hook) { m_onReset = hook; }
    // The address the operator logged in to: the centre address field's start.
    void SetCentreDefault(const CString& address) { m_strCentreDefault = address; }
    void SetLanguageName(const CString& language) { m_strLanguage = language; }
    // The help document of a language: the program folder's SendMessageDoc\chinese.pdf or english.pdf,
    // the folder itself for any other language.
    static CString HelpPath(const CString& programFolder, const CString& language);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

protected:
    // Opens the document with the shell; a test records it.
    virtual void OpenHelp(const CString& path);
    // One dropped device gets its device login first (the tree's shared one when it is set).
    void DropVehicles(int what, int id) override;

private:
    struct Login {
        CString user;
        CString password;
    };
    void ShowCommandFields();
    bool AppendVehicle(int deviceId);
    static void Wipe(CString& text);
    void WipeLogins();

    CListCtrl m_list;
    CComboBox m_command;
    CComboBox m_network;
    Login m_current;
    std::map<int, Login> m_logins;  // device id -> its login
    std::function<void()> m_onReset;
    CString m_strCentreDefault;
    CString m_strLanguage;
};
