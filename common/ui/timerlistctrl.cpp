/*
 * Pressing the button starts a hold timer and releasing it cancels the timer; the base class still
 * gets each of these messages.
 */
#include "timerlistctrl.h"

void CTimerListCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    SetTimer(1, 300);
    CStatusListCtrl::OnLButtonDown(flags, point);
}

void CTimerListCtrl::OnLButtonUp(UINT flags, CPoint point)
{
    KillTimer(1);
    CStatusListCtrl::OnLButtonUp(flags, point);
}

void CTimerListCtrl::OnTimer(UINT_PTR id)
{
    if (id == 1) {
        // WM_TIMER repeats until killed; killing it before the blocking send makes one hold notify
        // once.
        KillTimer(1);
        HWND parent = ::GetParent(m_hWnd);
        if (m_uHoldMessage && parent)
            ::SendMessageW(parent, m_uHoldMessage, 0, 0);
    }
    CStatusListCtrl::OnTimer(id);
}
