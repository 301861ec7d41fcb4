#pragma once
#include <gtest/gtest.h>
#include <windows.h>

// A visible top-level window away from the screen's corner, for dialogs that must open centred on it.
class COwnerWindow {
public:
    COwnerWindow()
        : m_hWnd(CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 230, 170, 700, 520, nullptr, nullptr,
                                 nullptr, nullptr))
    {
    }
    ~COwnerWindow() { DestroyWindow(m_hWnd); }
    COwnerWindow(const COwnerWindow&) = delete;
    COwnerWindow& operator=(const COwnerWindow&) = delete;
    HWND Handle() const { return m_hWnd; }

    // The dialog's centre is the owner's (to a pixel of rounding).
    void ExpectCentres(HWND dialog) const
    {
        RECT owner = {}, shown = {};
        GetWindowRect(m_hWnd, &owner);
        GetWindowRect(dialog, &shown);
        EXPECT_NEAR((shown.left + shown.right) / 2, (owner.left + owner.right) / 2, 1);
        EXPECT_NEAR((shown.top + shown.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
    }

private:
    HWND m_hWnd;
};
