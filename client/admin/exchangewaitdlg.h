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

    explicit CExchangeWaitDlg(CWnd* pParent = nullptr)
        : CLoadingDlg(pParent), m_bEnded(false), m_bCancellable(false), m_bCancelled(false), m_nDeadline(0)
    {
    }

    void Arm()
    {
        m_bEnded = false;
        m_bCancellable = false;
        m_bCancelled = false;
    }
    // After Arm: Escape ends this run, and so does the deadline `ms` from now; WasCancelled tells.
    void AllowCancel(DWORD ms)
    {
        m_bCancellable = true;
        m_nDeadline = GetTickCount64() + ms;
    }
    bool WasCancelled() const { return m_bCancelled; }
    // The deadline passed (looked at on the timer, and by a caller's own loop).
    bool PastDeadline() const { return m_bCancellable && GetTickCount64() >= m_nDeadline; }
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
    void OnCancel() override;

private:
    void Cancel();

    std::atomic<bool> m_bEnded;
    bool m_bCancellable;
    bool m_bCancelled;
    ULONGLONG m_nDeadline;
};
