#pragma once
#include "video/control/bkpttx.h"
#include "ccombobox.h"
#include "video/control/pttintercomsettings.h"
#include "skindialog.h"

// The push-to-talk intercom (template 353): hosts the outside push-to-talk control, takes the radio's
// serial port and the PTT account, hands them to the control and joins or leaves the temporary
// group. Modeless; the main window makes it hidden on first use and destroys it with itself. Closing
// only hides it: the control and its connection stay.
class CPttIntercomDlg : public CSkinDialog {
public:
    enum { IDD = 353 };
    explicit CPttIntercomDlg(CWnd* pParent = nullptr);
    ~CPttIntercomDlg() override;

    // Before Create: the control file to register (default plugin\BKTalkBack\BKPttX.ocx in the
    // program folder).
    void SetControlFile(LPCWSTR path) { m_strControlFile = path; }
    bool IsControlReady() const { return m_bControlReady; }
    bool IsJoined() const { return m_bJoined; }
    CBKPttX& GetControl() { return m_ctrlPtt; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;

private:
    void SetTexts();
    void CreateControl();
    void ShowSettings();
    // The edits' texts into the members.
    void ReadFields();
    void OnConnect();
    void OnGroup();

    CString m_strBaudRate;
    CString m_strGroupId;
    CString m_strServer;
    CString m_strMsId;
    CString m_strMsName;
    CString m_strPassword;
    CString m_strPort;
    CComboBox m_cmbSerialPort;
    CBKPttX m_ctrlPtt;
    bool m_bControlReady;
    bool m_bJoined;
    CString m_strControlFile;
};
