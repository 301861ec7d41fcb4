#pragma once
#include <windows.h>
#include "cdialog.h"
#include "cfont.h"
#include "cstatic.h"
#include "gifstatic.h"

// The loading animation: "loading.gif" of the theme on a window whose white is transparent. Made
// once by its owner (modeless, or run modally) and shown and hidden as work starts and ends.
class CLoadingDlg : public CDialog {
public:
    enum { IDD = 342, kCloseMessage = 9216 };
    explicit CLoadingDlg(CWnd* pParent = nullptr);
    ~CLoadingDlg() override;

    void ShowCentered(CWnd* pWnd);
    void HideAnimation();
    void PostClose() { PostMessage(kCloseMessage); }
    CGifStatic& GetGif() { return m_gif; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    CStatic m_text;
    CGifStatic m_gif;
    HBRUSH m_hWhiteBrush;
    CString m_strText;
    CFont m_font;
};
