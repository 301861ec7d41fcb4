// The file and colour dialogs run the system's dialogs; a timer cancels each one.
#include <gtest/gtest.h>
#include "ccolordialog.h"
#include "cfiledialog.h"

namespace {

int g_cancelled = 0;

BOOL CALLBACK CancelDialogWindow(HWND hWnd, LPARAM)
{
    wchar_t name[16] = {};
    GetClassNameW(hWnd, name, 16);
    if (lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(hWnd)) {
        PostMessageW(hWnd, WM_COMMAND, IDCANCEL, 0);
        ++g_cancelled;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK CancelTimer(HWND, UINT, UINT_PTR, DWORD)
{
    EnumThreadWindows(GetCurrentThreadId(), CancelDialogWindow, 0);
}

class CommonDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_cancelled = 0;
        m_timer = SetTimer(nullptr, 0, 200, CancelTimer);
    }
    void TearDown() override { KillTimer(nullptr, m_timer); }
    UINT_PTR m_timer = 0;
};

TEST_F(CommonDialog, FileDialogCancelledGivesIdCancelAndKeepsTheName)
{
    CFileDialog dlg(TRUE, L"txt", L"start.txt", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, L"Text (*.txt)|*.txt||");
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_GE(g_cancelled, 1);
    EXPECT_EQ(CString(L"start.txt"), dlg.GetPathName());
    EXPECT_EQ(CString(L"txt"), dlg.GetFileExt());
}

TEST_F(CommonDialog, ColourDialogCancelledKeepsTheInitialColour)
{
    CColorDialog dlg(RGB(10, 20, 30));
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_GE(g_cancelled, 1);
    EXPECT_EQ(RGB(10, 20, 30), dlg.GetColor());
}

}  // namespace
