#pragma once
#include <gtest/gtest.h>
#include <ole2.h>
#include "cwinapp.h"
#include "cwnd.h"
#include "userwindows.h"

// A test with a main frame whose modal windows the test ends itself: every 20 ms, while the code under
// test waits in a modal loop, each window of the thread a user could act on (shown and enabled: never
// a dialog disabled behind the box in front of it) that has a window object is offered to Drive, front
// first, which answers false once it has acted on one (the walk then waits for the next tick).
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
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        for (HWND window : UserWindows(GetCurrentThreadId())) {
            CWnd* object = CWnd::FromHandlePermanent(window);
            if (!s_current || (object && !s_current->Drive(window, object)))
                return;
        }
    }

    inline static ModalDriverTest* s_current = nullptr;
    UINT_PTR m_timer = 0;
};
