/*
 * Attaches a CWnd to its window while the system is still creating it, so the object already sees
 * the earliest messages. Begin names the waiting object and End must follow on the same thread;
 * between them a CBT hook claims the first window created that is not an input-method helper.
 */
#include "createhook.h"
#include "cwnd.h"
#include "dispatcherror.h"

namespace {
// Kept per thread because the hook watches only its own thread, so creations on different threads
// do not mix.
thread_local HHOOK t_hook = nullptr;
thread_local int t_depth = 0;
thread_local CWnd* t_pending = nullptr;

// Input-method helper windows may be created by the system in the middle of our creation.
bool IsSystemHelperWindow(HWND hWnd)
{
    wchar_t name[32] = {};
    GetClassNameW(hWnd, name, 32);
    return lstrcmpiW(name, L"IME") == 0 || lstrcmpiW(name, L"MSCTFIME UI") == 0;
}
}  // namespace

void CCreateHook::Begin(CWnd* pWnd)
{
    // Nested creations share one hook: depth 0 to 1 installs it, and End removes it on the way
    // from 1 to 0.
    if (t_depth++ == 0)
        t_hook = SetWindowsHookExW(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
    t_pending = pWnd;
}

void CCreateHook::End()
{
    t_pending = nullptr;
    if (--t_depth == 0 && t_hook) {
        UnhookWindowsHookEx(t_hook);
        t_hook = nullptr;
    }
}

LRESULT CALLBACK CCreateHook::CbtProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && t_pending) {
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        if (!IsSystemHelperWindow(hWnd)) {
            CWnd* pWnd = t_pending;
            // Cleared before the calls below, so a window created inside PreSubclassWindow is not
            // attached to the same object.
            t_pending = nullptr;
            pWnd->AttachAndSubclass(hWnd);
            try {
                pWnd->PreSubclassWindow();
            } catch (...) {
                CDispatchError::ReportCurrent(L"PreSubclassWindow", hWnd, 0);
            }
        }
    }
    return CallNextHookEx(t_hook, code, wParam, lParam);
}
