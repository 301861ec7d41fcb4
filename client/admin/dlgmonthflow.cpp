/*
 * Sends a typed traffic correction to a device and keeps the dialog open until the answer comes.
 * m_hAdjust carries the state: it is set while a request is out, so OK either sends or gives up.
 * OnAnswer posts the answer to the window, and OnAppMessage accepts it only if it belongs to
 * m_hAdjust. Each answer has to be released by the code that ends up holding it.
 */
#include "admin/dlgmonthflow.h"
#include <cstring>
#include "core/langtext.h"
#include "admin/mcanswerdrain.h"
#include "messageboxdlg.h"
#include "admin/netflowblock.h"

CDlgMonthFlow::CDlgMonthFlow(CWnd* pParent)
    : CSkinDialog(IDD, pParent), m_nDeviceId(0), m_nSent(0), m_bSuccess(false), m_hAdjust(nullptr)
{
}

CDlgMonthFlow::~CDlgMonthFlow() { Release(); }

BOOL CDlgMonthFlow::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(68036));
    SetDlgItemText(1304, LangText(68010));
    SetDlgItemText(1305, LangText(68009));
    SetDlgItemText(IDOK, LangText(68033));
    SetDlgItemText(IDCANCEL, LangText(10002));
    m_btnOk.SubclassDlgItem(IDOK, this);
    m_btnOk.SetImages(nullptr, nullptr);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnCancel.SetImages(nullptr, nullptr);
    return TRUE;
}

int CDlgMonthFlow::Alert(LPCWSTR text) { return ShowMessageText(text, 0); }

void CDlgMonthFlow::Release()
{
    // The null check and the reset below let OnCancel, OnDestroy and the destructor all call this
    // for the same handle.
    if (m_hAdjust)
        LINKDESK_MCReleaseHandle(m_hAdjust);
    m_hAdjust = nullptr;
}

void CDlgMonthFlow::OnOK()
{
    GetDlgItemText(1000, m_strEntered);
    double value = 0;
    if (!CNetFlowRules::ParseCorrection(m_strEntered, value)) {
        wchar_t text[512] = {};
        _snwprintf(text, 511, LangText(68035), 0, CNetFlowRules::kMaxCorrection);
        Alert(text);
        return;
    }
    if (m_hAdjust) {
        // A second OK while the device has not answered gives the correction up.
        SetDlgItemText(IDOK, LangText(68033));
        ::EnableWindow(::GetDlgItem(m_hWnd, 1000), TRUE);
        Release();
        return;
    }
    char number[32];
    if (!StoredDeviceNumber(m_nDeviceId, number))
        return;
    // The cast drops the fraction: 12.7 goes out as 12, while m_strEntered keeps the typed text.
    m_nSent = static_cast<int>(value);
    ::EnableWindow(::GetDlgItem(m_hWnd, 1000), FALSE);
    SetDlgItemText(IDOK, LangText(68034));
    if (LINKDESK_MCAdjustNetFlowStatistics(number, static_cast<uint32_t>(m_nSent), reinterpret_cast<void*>(m_hWnd),
                                           &OnAnswer, &m_hAdjust) != 0) {
        m_hAdjust = nullptr;
        ::EnableWindow(::GetDlgItem(m_hWnd, 1000), TRUE);
        SetDlgItemText(IDOK, LangText(68033));
        Alert(LangText(68032));
    }
}

void CALLBACK CDlgMonthFlow::OnAnswer(MCAnswer* answer, void* user)
{
    HWND target = reinterpret_cast<HWND>(user);
    // A posted answer belongs to the window; if posting fails nobody else will release it.
    if (!target || !::PostMessageW(target, kAdjustAnswer, 0, reinterpret_cast<LPARAM>(answer)))
        LINKDESK_MCReleaseMsg(answer);
}

BOOL CDlgMonthFlow::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != kAdjustAnswer)
        return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
    *pResult = 0;
    MCAnswer* answer = reinterpret_cast<MCAnswer*>(lParam);
    // A late answer to a request that was given up no longer matches m_hAdjust and is only
    // released.
    if (!answer || !m_hAdjust || answer->hCommand != m_hAdjust) {
        if (answer)
            LINKDESK_MCReleaseMsg(answer);
        return TRUE;
    }
    // The result is copied first because the answer must not be read after its release.
    const int result = answer->nResult;
    LINKDESK_MCReleaseMsg(answer);
    Release();
    ::EnableWindow(::GetDlgItem(m_hWnd, 1000), TRUE);
    m_bSuccess = result == 0;
    Alert(LangText(m_bSuccess ? 68031 : 68032));
    // The dialog closes with IDOK on a refusal too, so callers must also ask IsConfirmed.
    EndDialog(IDOK);
    return TRUE;
}

void CDlgMonthFlow::OnCancel()
{
    Release();
    EndDialog(IDCANCEL);
}

void CDlgMonthFlow::OnDestroy()
{
    Release();
    // Messages still queued when the window goes never reach OnAppMessage, so their answers are
    // collected while m_hWnd is valid.
    DrainPostedAnswers(m_hWnd, kAdjustAnswer, kAdjustAnswer);
    CSkinDialog::OnDestroy();
}
