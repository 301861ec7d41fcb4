#pragma once
#include <windows.h>
#include <memory>
#include "cstring.h"
#include "shell/configttstexts.h"

class CDevBase;
class CDialog;
class CDlgDevInfo;
class CDlgDevTree;
class CDlgDevUpgrade;
class CDlgSmsMulti;
class CDlgTextChat;
class CModalGuard;
class CWnd;

// What the main window's dialogs need of it.
class IFrameDialogsHost {
public:
    // The owner of the dialogs.
    virtual CWnd* GetFrameWnd() = 0;
    // Null while it does not exist.
    virtual CDlgDevTree* GetDeviceTreePanel() const = 0;

protected:
    ~IFrameDialogsHost() = default;
};

// The modeless dialogs the main window makes hidden on first use and keeps until it ends, and its own
// modal ones (the snapshot, the tour set-up and a device's parameters).
class CFrameDialogs {
public:
    CFrameDialogs(IFrameDialogsHost& host, CModalGuard& modalGuard);
    ~CFrameDialogs();

    // The server the SMS commands go through unless the operator names another (the login's).
    void SetCentreDefault(const CString& server) { m_strCentreDefault = server; }
    // The picture viewer is made with the main window's panels.
    void CreatePictureViewer();
    // Every dialog made goes (the main window ends).
    void DestroyAll();

    void ShowChatDlg();
    void ShowTransparentDataDlg();
    void OpenChatFor(int scope, int device);
    void OpenTransparentDataFor(int scope, int device);
    // The device upgrade dialog, made hidden on first use; null when it cannot be made.
    CDlgDevUpgrade* GetUpgradeDlg();
    int ShowDeviceUpgradeDlg();
    // Makes the upgrade dialog if needed and adds (1 all, 2 a group's family, 3 a device).
    void AddUpgradeDevices(int kind, int value);
    void AddDevicesToUpgrade(int mode, int id);
    // The device information dialog, made hidden on first use; null when it cannot be made.
    CDlgDevInfo* GetDevInfoDlg();
    void ShowDeviceInfoDlg(CDevBase* device);
    int ShowMultiSmsDlg();
    // The SMS commands to several vehicles, made hidden on first use; null when it cannot be made.
    CDlgSmsMulti* GetMultiSmsDlg();
    CDialog* GetTextDispatchDlg();
    CDialog* GetPictureViewerDlg() { return m_pPictureViewer; }
    CDialog* GetSmsWindowDlg();
    void ShowPttIntercomDlg();
    void ShowGeoQueryDlg(const void* areaRecord);
    // The track-in-fence dialog once ShowGeoQueryDlg made it; null before.
    CDialog* GetGeoQueryDlg() const { return m_pFenceQueryDlg; }

    // The modal ones; the first two are dropped while one of the main window's modal dialogs runs.
    void CaptureAndSaveSnapshot(int deviceId, int channel);
    void ShowPollSetupDlg(int windowIndex);
    void ShowDeviceParamDlg(CDevBase* device, int page);
    BOOL IsModalGuardSet() const;

private:
    CWnd* Owner();
    // The text message windows of both kinds, made hidden on first use; the presets they offer.
    CDlgTextChat* TextChatDlg(int kind);

    IFrameDialogsHost& m_host;
    CModalGuard& m_modalGuard;
    CDialog* m_pUpgradeDlg;
    CDialog* m_pDevInfoDlg;
    CDialog* m_pMultiSmsDlg;
    CDialog* m_pDispatchDlg;
    CDialog* m_pPictureViewer;
    CDialog* m_pSmsWindow;
    CDialog* m_pFenceQueryDlg;
    CDialog* m_pChatDlg;
    CDialog* m_pTransparentDataDlg;
    CDialog* m_pIntercomDlg;
    std::unique_ptr<CConfigTtsTexts> m_pTtsTexts;
    CString m_strCentreDefault;
};
