#pragma once
#include <atomic>
#include "loadingdlg.h"

// The loading animation run modally while an exchange with a device is under way. The wait may be
// ended from any thread, also before its window exists (an answer can beat the window's creation):
// the end is remembered, and a window made after it closes at once. Reuse: Arm before each run.
class CExchangeWaitDlg : public CLoadingDlg {
public:
    explicit CExchangeWaitDlg(CWnd* pParent = nullptr) : CLoadingDlg(pParent), m_bEnded(false) {}

    void Arm() { m_bEnded = false; }
    // Any thread. The flag first, then the post: a window whose initialisation missed the flag exists
    // by the time the post is made.
    void End()
    {
        m_bEnded = true;
        HWND hWnd = m_hWnd;
        if (hWnd)
            ::PostMessageW(hWnd, kCloseMessage, 0, 0);
    }
    bool HasEnded() const { return m_bEnded; }

    BOOL OnInitDialog() override;

private:
    std::atomic<bool> m_bEnded;
};
