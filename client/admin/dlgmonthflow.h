#pragma once
#include <windows.h>
#include "cstring.h"
#include "imagebutton.h"
#include "linkdesk.h"
#include "skindialog.h"

// Corrects the traffic a device counted this month (template 258) to a whole number of MB. The
// device's answer comes on linkdesk's thread and is posted to the window. Main thread only otherwise.
class CDlgMonthFlow : public CSkinDialog {
public:
    enum { IDD = 258 };
    static constexpr UINT kAdjustAnswer = WM_USER + 8452;

    explicit CDlgMonthFlow(CWnd* pParent = nullptr);
    ~CDlgMonthFlow() override;

    void SetDeviceId(int deviceId) { m_nDeviceId = deviceId; }
    // After OK: what was typed, the whole number sent, and whether the device confirmed it.
    CString GetEnteredText() const { return m_strEntered; }
    int GetSentValue() const { return m_nSent; }
    bool IsConfirmed() const { return m_bSuccess; }
    bool IsPending() const { return m_hAdjust != nullptr; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDestroy() override;

protected:
    virtual int Alert(LPCWSTR text);

private:
    static void CALLBACK OnAnswer(MCAnswer* answer, void* user);
    void Release();

    CSkinButton m_btnOk;
    CSkinButton m_btnCancel;
    int m_nDeviceId;
    CString m_strEntered;
    int m_nSent;
    bool m_bSuccess;
    LINKDESK_HANDLE m_hAdjust;
};
