#pragma once
// No shown control of a skinned dialog lies under its 30-pixel title bar, where it would hide the
// caption (the skin's two bars are the children as wide as the dialog).
#include <gtest/gtest.h>
#include <windows.h>

inline void ExpectControlsBelowTheTitleBar(HWND dialog)
{
    RECT client = {};
    ::GetClientRect(dialog, &client);
    int checked = 0;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!(::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE))
            continue;
        RECT r = {};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        if (r.right - r.left >= client.right - client.left - 4)
            continue;
        EXPECT_GE(r.top, 31) << "control " << ::GetDlgCtrlID(child);
        ++checked;
    }
    EXPECT_GT(checked, 0);
}
