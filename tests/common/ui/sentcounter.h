#pragma once
#include <windows.h>

// Counts the messages sent to one window of this thread while it lives (one counter at a time): how
// many calls a control took for a piece of work.
class SentCounter {
public:
    explicit SentCounter(HWND target)
    {
        s_target = target;
        s_count = 0;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROC, &SentCounter::Hook, nullptr, GetCurrentThreadId());
    }
    ~SentCounter()
    {
        if (m_hook)
            UnhookWindowsHookEx(m_hook);
        s_target = nullptr;
    }
    SentCounter(const SentCounter&) = delete;
    SentCounter& operator=(const SentCounter&) = delete;
    bool Hooked() const { return m_hook != nullptr; }
    int Count() const { return s_count; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && sent && s_target && sent->hwnd == s_target)
            ++s_count;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline HWND s_target = nullptr;
    static inline int s_count = 0;
    HHOOK m_hook;
};
