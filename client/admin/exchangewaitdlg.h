#pragma once
#include <atomic>
#include "loadingdlg.h"

// The loading animation run modally while an exchange with a device is under way. The wait may be
// ended from any thread, also before its window exists (an answer can beat the window's creation) or
// when the close message cannot be posted: the end is remembered, a window made after it closes at
// once, and a running wait looks at the flag on a short timer. Reuse: Arm before each run.
class CExchangeWaitDlg : public CLoadingDlg {
public:
    static constexpr UINT_PTR kCheckTimer = 1;
    static constexpr UINT kCheckMs = 100;

    explicit CExchangeWaitDlg(CWnd* pParent = nullptr) : CLoadingDlg(pParent), m_bEnded(false) {}

    void Arm() { m_bEnded = false; }
    // Any thread. The flag first, then the post: a window whose initialisation missed the flag exists
    // by the time the post is made, and the timer sees the flag should the post fail.
    void End()
    {
        MarkEnded();
        HWND hWnd = m_hWnd;
        if (hWnd)
            ::PostMessageW(hWnd, kCloseMessage, 0, 0);
    }
    void MarkEnded() { m_bEnded = true; }
    bool HasEnded() const { return m_bEnded; }

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;

private:
    std::atomic<bool> m_bEnded;
};
