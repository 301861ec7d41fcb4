#pragma once
#include <windows.h>
#include <cstdint>
#include "admin/devconfigtransfers.h"
#include "admin/exchangewaitdlg.h"
#include "linkdesk.h"
#include "loadingdlg.h"
#include "skindialog.h"
#include "tunedeck.h"

class CBatchConfigOps;
class CConfigPlugin;
class CDevBase;

// The remote configuration of one device (template 214): the device's configuration panel plug-in
// fills the dialog, and the panel's device traffic goes through the dialog to linkdesk. A panel in
// direct mode exchanges one frame at a time, and moves whole configuration files through the file
// callback; each waits in a modal loading animation. A panel in file mode gets the device's whole
// configuration as a temporary file, and the dialog sends back what the panel wrote and has the device
// apply it. Main thread only, except PostTransferState (linkdesk's threads).
class CDlgDevConfig : public CSkinDialog, private IDevConfigTransferHost {
public:
    enum { IDD = 214 };
    static constexpr UINT kTransparentAnswerMessage = WM_USER + 6406;  // 7430, wParam: the MCAnswer
    static constexpr UINT kShowPanelMessage = WM_USER + 6408;          // 7432
    // Transfer states: wParam the kind (1 failed, 2 finished, 3 progress or, for the download, its
    // end), lParam the result code or the percent.
    static constexpr UINT kDownloadStateMessage = WM_USER + 6403;  // 7427
    static constexpr UINT kUploadStateMessage = WM_USER + 6404;    // 7428
    static constexpr UINT kSetStateMessage = WM_USER + 6405;       // 7429
    static constexpr uint32_t kMaxConfigBytes = CDevConfigTransfers::kMaxConfigBytes;
    static constexpr int kWriteFailedCode = CDevConfigTransfers::kWriteFailedCode;
    static constexpr int kTooLargeCode = CDevConfigTransfers::kTooLargeCode;
    static constexpr int kUnreadableCode = CDevConfigTransfers::kUnreadableCode;
    // Where the panel's area goes inside the client rectangle, in pixels.
    static constexpr int kPanelTop = 30;
    static constexpr int kPanelBottomDirect = 10;
    // How long an exchange waits for its answer before the loading animation shows.
    static constexpr DWORD kQuickAnswerMs = 40;
    // The longest a direct-mode file transfer is waited for (Escape ends the wait sooner).
    static constexpr DWORD kTransferDeadlineMs = 60000;
    // An exchange's wait: Escape only, the library's time-out coming long before this.
    static constexpr DWORD kExchangeCancelDeadlineMs = 600000;

    explicit CDlgDevConfig(CWnd* pParent = nullptr);
    ~CDlgDevConfig() override;

    // Set by the opener before the dialog runs.
    void SetDeviceId(int id) { m_nDeviceId = id; }
    // 1 for the encoding parameters (menu command ID_DEV_PARAM_EXT), 0 otherwise.
    void SetEncodingParams(int flag) { m_nEncodingParams = flag; }

    // The plug-in number of a device: its sub-type for classes 1 and 2 (class 1 sub-type 6 only
    // with the encoding flag, else 0), 106 for class 6, else 5 with feature bit 0 and 0 without.
    static int ChoosePluginNumber(int devClass, int subType, int encodingFlag, bool feature0);

    CConfigPlugin* GetPlugin() const { return m_pPlugin; }
    HWND GetPanelWnd() const { return m_hPanel; }
    LINKDESK_HANDLE GetCommandHandle() const { return m_hCommand; }
    int GetErrorCode() const { return m_nError; }

    // The callbacks the panel is given (user: the dialog). The exchange blocks until the device or the
    // library answered; 1 with the answer copied, 0 after its failure was shown.
    static int WINAPI TransparentExchange(int mode, TransparentData* request, TransparentData* answer, void* user);
    static int WINAPI TransferConfigFile(int flag, const char* path, void* user);
    // A direct-mode file transfer's deadline (tests shorten it).
    void SetTransferDeadline(DWORD ms) { m_nTransferDeadlineMs = ms; }
    HWND GetWaitWindow() const { return m_wait.GetSafeHwnd(); }

    bool IsFileMode() const;
    LINKDESK_HANDLE GetDownloadHandle() const { return m_transfers.GetDownloadHandle(); }
    LINKDESK_HANDLE GetUploadHandle() const { return m_transfers.GetUploadHandle(); }
    LINKDESK_HANDLE GetSetHandle() const { return m_transfers.GetSetHandle(); }
    LPCWSTR GetPathA() const { return m_szPathA; }
    LPCWSTR GetPathB() const { return m_szPathB; }
    const char* GetDestName() const { return m_transfers.GetDestName(); }

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnCancel() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    // A skinned message box; its button result. Tests count them.
    virtual int Alert(LPCWSTR text, int style);
    // Runs the wait until the answer's handler or the callback ends it.
    virtual void RunWait();
    // The device selection (template 216) that leads to the batch configuration, modal.
    virtual void RunDeviceSelection(CBatchConfigOps& ops);

private:
    int Exchange(int mode, const TransparentData* request, TransparentData* answer);
    // Runs on linkdesk's message-centre thread: only posts, or ends the wait itself when it cannot.
    static void CALLBACK OnMCAnswer(MCAnswer* answer, void* user);
    void OnTransparentAnswer(MCAnswer* answer);
    void OnShowPanel();
    // Posts a transfer state; when it cannot, a direct-mode wait ends failed here instead.
    void PostTransferState(Stage stage, int kind, int code) override;
    int StartGetConfig();
    void StartParamUpload(LPCWSTR path);
    void StartSetConfig();
    void OnDownloadStateMessage(int kind, int code);
    void OnUploadStateMessage(int kind, int code);
    void OnSetStateMessage(int kind, int code);
    // The end of a send or a set: the controls back and the result kept. A direct-mode wait ends;
    // true in file mode, where the caller tells the operator.
    bool EndSendStage(int success, int code);
    void OnConfig();
    // Button 1004: the devices that get this configuration too.
    void OnSaveToDevices();
    void StopTransfers();
    void EnableFileButtons(bool enable);
    void EnablePanel(bool enable);
    void SetStatus(const CString& text);
    void ShowLoading(bool show);
    // A failure's message: our own side's texts, else the result code's.
    static CString FailureText(int code);
    void DeleteTemporaryFiles();
    void SetTexts(CDevBase* device);
    void FitToPlugin();
    // File mode: the buttons and the two text lines into the band below the panel's area.
    void MoveFileControlsBelowPanel(const RECT& client);
    // Asks before a running transfer is cut; deletes the temporary files once nothing runs.
    bool CanClose();
    void ReleaseCommand();

    int m_nDeviceId;
    int m_nEncodingParams;
    CConfigPlugin* m_pPlugin;
    HWND m_hPanel;
    wchar_t m_szPathA[MAX_PATH];
    wchar_t m_szPathB[MAX_PATH];
    wchar_t m_szPathC[MAX_PATH];
    // Direct mode: the operator's file to import (never deleted).
    wchar_t m_szImport[MAX_PATH];
    DWORD m_nTransferDeadlineMs;
    CDevConfigTransfers m_transfers;
    int m_nSetStopped;
    int m_nUploadStopped;
    CLoadingDlg* m_pLoading;  // modeless animation of file transfers
    CExchangeWaitDlg m_wait;
    LINKDESK_HANDLE m_hCommand;
    TransparentData m_answer;
    int m_nSuccess;
    int m_nError;
    bool m_bClosing;
};
