#pragma once
#include <windows.h>

class CWnd;

// Attaches a CWnd to the next window its thread creates, before that window's first message
// (WH_CBT, HCBT_CREATEWND), so WM_NCCREATE and WM_CREATE reach the object; the object's
// PreSubclassWindow runs there. Per thread.
class CCreateHook {
public:
    static void Begin(CWnd* pWnd);
    static void End();

private:
    static LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam);
};
