#pragma once
#include <windows.h>
#include "cstring.h"
#include "imagebutton.h"
#include "skindialog.h"

// The panel behind the top bar's "Other" tab (template 282): five large buttons that open the
// alarm-linkage settings, the alarm-shield settings, the local settings, the local-recording manager
// and the platform's web front end. A hidden child of the main window, shown on demand. Main thread.
class CSettingsLauncherDlg : public CSkinDialog {
public:
    explicit CSettingsLauncherDlg(CWnd* pParent = nullptr);

    // Disables what the logged-in user has no right to (661, 662, 663, 664); the web button stays.
    void ApplyRights();
    // Command 1009: the front end with this login's session, in the default browser.
    void OpenWebFrontEnd();
    // webRoot + "login.html?userSession=" + the session of the directory-server login.
    static CString BuildWebFrontEndAddress(LPCWSTR webRoot);
    // Opens the address for that web root; the address opened.
    static CString OpenWebFrontEndAt(LPCWSTR webRoot);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSizeExtra(UINT type, int cx, int cy) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnCancel() override;

private:
    CImageButton m_btnAlarm;
    CImageButton m_btnShield;
    CImageButton m_btnSystem;
    CImageButton m_btnRecord;
    CImageButton m_btnWeb;
};
