/*
 * Drives the system progress bar by window messages. Create comes first, since the other methods
 * send to the window it makes; the setters for position and step return the previous value.
 */
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "vxcommctrl.h"
#include "cwnd.h"

class CProgressCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id)
    {
        /* The window class has to be registered before a window of it can be created. */
        EnsureCommonControls();
        return CWnd::Create(PROGRESS_CLASSW, L"", style, rect, pParent, id);
    }
    /* The 32-bit message carries each limit in a parameter of its own, so limits beyond 65535 are
       not cut off. */
    void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
    using CWnd::Create;
};
