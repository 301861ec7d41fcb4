/*
 * Wraps the common controls' date and time picker, exchanging times as SYSTEMTIME through DTM_
 * messages.
 */
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "vxcommctrl.h"
#include "cwnd.h"

// Date and time picker.
class CDateTimeCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id)
    {
        // The picker's window class comes from the common controls library and must be registered
        // before a window of it can be made.
        EnsureCommonControls();
        return CWnd::Create(DATETIMEPICK_CLASSW, L"", style, rect, pParent, id);
    }
    // GDT_VALID when a time is shown, GDT_NONE when the box is unchecked.
    DWORD GetTime(SYSTEMTIME& time) const
    {
        return static_cast<DWORD>(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)));
    }
    BOOL SetTime(const SYSTEMTIME& time)
    {
        return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time)));
    }
    // A null format brings back the default format of the control's style.
    BOOL SetFormat(LPCWSTR format)
    {
        return static_cast<BOOL>(SendMessage(DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(format)));
    }
    using CWnd::Create;
};
