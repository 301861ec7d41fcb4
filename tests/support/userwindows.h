#pragma once
#include <windows.h>
#include <algorithm>
#include <vector>

// What a test that drives windows may act on: only what a user could click. A window behind a modal
// one is disabled, so acting on it (a posted OK or Cancel) reaches a dialog whose own loop is not the
// one running, and the modal window in front, which the run waits for, is never answered.

// Shown and enabled.
inline bool UserCanActOn(HWND window) { return window && IsWindowVisible(window) && IsWindowEnabled(window); }

// The thread's top-level windows a user could act on, front first. The order is taken from the
// desktop's own stacking, not from the enumeration: a window this walk misses (made or destroyed
// meanwhile) follows in the enumeration's order.
inline std::vector<HWND> UserWindows(DWORD thread)
{
    std::vector<HWND> found;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM list) -> BOOL {
            if (UserCanActOn(window))
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    std::vector<HWND> ordered;
    ordered.reserve(found.size());
    for (HWND window = GetTopWindow(nullptr); window && ordered.size() < found.size();
         window = GetWindow(window, GW_HWNDNEXT))
        if (std::find(found.begin(), found.end(), window) != found.end())
            ordered.push_back(window);
    for (HWND window : found)
        if (std::find(ordered.begin(), ordered.end(), window) == ordered.end())
            ordered.push_back(window);
    return ordered;
}

// The frontmost of them that match accepts; null when none does.
template <class Match>
HWND FrontUserWindow(DWORD thread, Match match)
{
    for (HWND window : UserWindows(thread))
        if (match(window))
            return window;
    return nullptr;
}

// Whether the window is a dialog (a message box or any other).
inline bool IsDialogWindow(HWND window)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return wcscmp(name, L"#32770") == 0;
}
