#pragma once
#include <windows.h>
#include "exchangewaitdlg.h"
#include "linkdesk.h"
#include "loadingdlg.h"
#include "skindialog.h"
#include "tunedeck.h"

class CConfigPlugin;
class CDevBase;

// The remote configuration of one device (template 214): the device's configuration panel plug-in
// fills the dialog, and the panel's device traffic goes through the dialog to linkdesk's transparent
// channel. A panel in direct mode exchanges one frame at a time and the dialog waits for each answer
// in a modal loading animation. Moving whole configuration files (file mode) is not done yet: such a
// plug-in gets no download, and the file callback answers 0. Main thread only, modal.
class CDlgDevConfig : public CSkinDialog {
public:
    enum { IDD = 214 };
    static constexpr UINT kTransparentAnswerMessage = WM_USER + 6406;  // 7430, wParam: the MCAnswer
    static constexpr UINT kShowPanelMessage = WM_USER + 6408;          // 7432
    // Where the panel's area goes inside the client rectangle, in pixels.
    static constexpr int kPanelTop = 30;
    static constexpr int kPanelBottomDirect = 10;
    // How long an exchange waits for its answer before the loading animation shows.
    static constexpr DWORD kQuickAnswerMs = 40;

    explicit CDlgDevConfig(CWnd* pParent = nullptr);
    ~CDlgDevConfig() override;

    // Set by the opener before the dialog runs.
    void SetDeviceId(int id) { m_nDeviceId = id; }
    // 1 for the encoding parameters (menu command 32999), 0 otherwise.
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

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnCancel() override;
    void OnDestroy() override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    // A skinned message box; its button result. Tests count them.
    virtual int Alert(LPCWSTR text, int style);
    // Runs the wait until the answer's handler or the callback ends it.
    virtual void RunWait();

private:
    int Exchange(int mode, const TransparentData* request, TransparentData* answer);
    // Runs on linkdesk's message-centre thread: only posts, or ends the wait itself when it cannot.
    static void CALLBACK OnMCAnswer(MCAnswer* answer, void* user);
    void OnTransparentAnswer(MCAnswer* answer);
    void OnShowPanel();
    void SetTexts(CDevBase* device);
    void FitToPlugin();
    // Closing is always allowed in direct mode: no transfer outlives its wait.
    bool CanClose();
    void ReleaseCommand();

    int m_nDeviceId;
    int m_nEncodingParams;
    CConfigPlugin* m_pPlugin;
    HWND m_hPanel;
    wchar_t m_szPathA[MAX_PATH];
    CLoadingDlg* m_pLoading;  // modeless animation of file transfers
    CExchangeWaitDlg m_wait;
    LINKDESK_HANDLE m_hCommand;
    TransparentData m_answer;
    int m_nSuccess;
    int m_nError;
    bool m_bClosing;
};
