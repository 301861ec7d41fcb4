#pragma once
#include <windows.h>
#include "imagebutton.h"
#include "linkdesk.h"
#include "admin/netflowblock.h"
#include "skindialog.h"

// One device's traffic usage and limits (template 237): read when it opens and on "read again",
// sent with OK. The answers come on linkdesk's thread and are posted to the window; an answer
// whose post fails is released by the callback. Main thread only otherwise.
class CDlgNetFlowConfig : public CSkinDialog {
public:
    enum { IDD = 237 };
    static constexpr UINT kReadAnswer = WM_USER + 8449;
    static constexpr UINT kSetAnswer = WM_USER + 8450;
    static constexpr UINT kClearAnswer = WM_USER + 8451;

    explicit CDlgNetFlowConfig(CWnd* pParent = nullptr);
    ~CDlgNetFlowConfig() override;

    void SetDeviceId(int deviceId) { m_nDeviceId = deviceId; }
    const NetFlowBlock& GetBlock() const { return m_block; }
    bool IsBusy() const { return m_hRead || m_hSet || m_hClear; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDestroy() override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor) override;

protected:
    virtual int Alert(int textId);
    // Today's date (local time).
    virtual SYSTEMTIME GetToday() const;
    // The month correction, modal; true with the whole number the device confirmed.
    virtual bool RunMonthFlowDlg(int& sent);

private:
    static void CALLBACK OnReadAnswer(MCAnswer* answer, void* user);
    static void CALLBACK OnSetAnswer(MCAnswer* answer, void* user);
    static void CALLBACK OnClearAnswer(MCAnswer* answer, void* user);
    bool DeviceNumber(char (&number)[32]) const;
    void StartRead();
    void HandleRead(MCAnswer* answer);
    void HandleSet(MCAnswer* answer);
    void EnableControls(bool enable);
    void FollowCombo();
    void ShowBlock();
    void ReleaseAll();
    void RunMonthCorrection();

    CSkinButton m_btnOk;
    CSkinButton m_btnRead;
    CSkinButton m_btnCancel;
    int m_nDeviceId;
    NetFlowBlock m_block;
    LINKDESK_HANDLE m_hRead;
    LINKDESK_HANDLE m_hSet;
    LINKDESK_HANDLE m_hClear;
};
