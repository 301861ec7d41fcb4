#pragma once
#include <windows.h>
#include "statuslistctrl.h"

// A status list that tells its parent when the left button is held on it for 300 ms.
class CTimerListCtrl : public CStatusListCtrl {
public:
    CTimerListCtrl() : m_uHoldMessage(0) {}

    // Sent to the parent with wParam 0 and lParam 0; 0 for none. Written by the owner.
    UINT m_uHoldMessage;

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
};
