#pragma once
#include <gtest/gtest.h>
#include <ole2.h>
#include "cwinapp.h"
#include "cwnd.h"

// A test with a main frame whose modal windows the test ends itself: every 20 ms, while the code under
// test waits in a modal loop, each visible window of the thread that has a window object is offered to
// Drive, which answers false once it has acted on one (the walk then waits for the next tick).
class ModalDriverTest : public ::testing::Test {
protected:
    virtual bool Drive(HWND window, CWnd* object) = 0;

    void SetUp() override
    {
        OleInitialize(nullptr);
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 500, 400, nullptr,
                                     nullptr));
        m_app.m_pMainWnd = &m_frame;
        s_current = this;
        m_timer = SetTimer(nullptr, 0, 20, Tick);
    }
    void TearDown() override
    {
        KillTimer(nullptr, m_timer);
        s_current = nullptr;
        m_app.m_pMainWnd = nullptr;
        m_frame.DestroyWindow();
        OleUninitialize();
    }

    CWinApp m_app{L"vxtest"};
    CWnd m_frame;

private:
    static BOOL CALLBACK Offer(HWND window, LPARAM)
    {
        if (!s_current || !IsWindowVisible(window))
            return TRUE;
        CWnd* object = CWnd::FromHandlePermanent(window);
        return !object || s_current->Drive(window, object);
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (s_current)
            EnumThreadWindows(GetCurrentThreadId(), Offer, 0);
    }

    inline static ModalDriverTest* s_current = nullptr;
    UINT_PTR m_timer = 0;
};
