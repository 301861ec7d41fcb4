#pragma once
#include <windows.h>
#include <cstdint>
#include <memory>
#include <vector>
#include "flatbutton.h"
#include "imagebackdlg.h"
#include "imagebutton.h"
#include "shell/postloginloader.h"
#include "shell/savedloginlist.h"
#include "recentcombo.h"

class CUiImage;

// Messages of the login road: the login code from linkdesk, the loader's steps.
enum : UINT {
    WM_LOGIN_RESULT = WM_USER + 4096,  // 5120, wParam: the login code
    WM_LOADER_STEP = WM_USER + 4097,   // 5121, wParam: the step, lParam: its value
};

// The login dialog (template 142), modal on the login thread while the main thread waits in the main
// window's start. It logs in to the directory server, runs the post-login downloads, checks the
// client's version against the server's and hands over to the main window.
class CDlgLogin : public CImageBackDlg {
public:
    explicit CDlgLogin(CWnd* pParent = nullptr);
    ~CDlgLogin() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override;
    void DrawExtra(CDC* pDC) override;

    void OnLogin();
    void OnExit();
    void OnPortSettings();
    void OnRememberClicked();
    void OnAutoLoginClicked();
    void OnUserSelected();
    void OnServerSelected();
    void OnLoginResult(int code);
    void OnLoaderProgress(int step, LPARAM value);
    void StartUpgrader();

    bool IsBusy() const { return m_bBusy != 0; }
    bool IsLoaderRunning() const { return m_nLoaderRunning != 0; }
    CString GetUserFolder() const { return m_strUserFolder; }

    // The platform title drawn with feature bit 3, by language index 0 to 2.
    static CString GetPlatformTitle(int languageIndex);

protected:
    // The client's own version (the upgrade manifest's).
    virtual int GetClientVersion();
    // The skinned message box with the text, modal on this thread.
    virtual void ShowText(LPCWSTR text);

    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor) override;
    void OnDestroy() override;

private:
    static void CALLBACK LoginStatusCallback(int code, void* user);
    void SetTexts();
    void ApplyLayout();
    void MoveControlBy(int id, int dx, int dy, int grow);
    void SetupRecentList(CRecentCombo& combo, LPCWSTR section);
    void ReadControls();
    void WriteControls();
    void SetInputsEnabled(BOOL enable);
    void LoginFailed(int textId);
    void RegisterLoginCallback();
    void UnregisterLoginCallback();
    void StopLoader();
    void CheckVersion(uint32_t serverVersion);
    void UpdateSavedLogins();
    void SaveLogin();
    void CreateUserFolder();
    void SelectServerByPrefix(const CString& server);

    CFlatButton m_chkRemember;
    CFlatButton m_chkAuto;
    CSkinButton m_btnLogin;
    CSkinButton m_btnExit;
    CImageButton m_btnMin;
    CImageButton m_btnClose;
    CImageButton m_btnPortSet;
    CRecentCombo m_cmbUser;
    CRecentCombo m_cmbServer;
    CRecentCombo m_cmbSaved;
    CSavedLoginList m_savedLogins;
    CString m_strPassword;
    CString m_strUser;
    CString m_strServer;
    CString m_strPort;
    uint16_t m_nPort;
    uint8_t m_bBusy;
    volatile LONG m_nLoaderRunning;
    CPostLoginLoader m_loader;
    CString m_strUserFolder;
    HBRUSH m_hHollowBrush;
    std::unique_ptr<CUiImage> m_pBackImage;
    HFONT m_hBoldFont;
    bool m_bCallbackRegistered;
};
