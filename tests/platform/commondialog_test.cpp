// The file and colour dialogs run the system's dialogs; a timer cancels each one.
#include <gtest/gtest.h>
#include "ccolordialog.h"
#include "cfiledialog.h"
#include "tempfolder.h"
#include "testres.h"
#include "waitfor.h"
#include <atomic>
#include <thread>
#include <vector>
#include "userwindows.h"

namespace {

// Counts the cancel messages posted in one test. The timer callback runs on the thread that shows
// the dialog, so the count needs no lock.
int g_cancelled = 0;

// #32770 is the window class of system dialogs. The cancel is posted, not sent, so the enumeration
// ends before the dialog handles it; returning FALSE stops at the first match.
BOOL CALLBACK CancelDialogWindow(HWND hWnd, LPARAM)
{
    wchar_t name[16] = {};
    GetClassNameW(hWnd, name, 16);
    if (lstrcmpW(name, L"#32770") == 0 && UserCanActOn(hWnd)) {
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
        // With no window the timer belongs to the thread, and the dialog's own modal loop
        // dispatches it while DoModal blocks the test. Windows picks the id, which must be kept
        // for KillTimer. It repeats every 200 ms, so a tick that comes before the dialog is ready
        // does no harm, and the tests accept one cancel or more.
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

// A file dialog with a child template that refuses the first confirmed name.
class CChildFileDialog : public CFileDialog {
public:
    CChildFileDialog(LPCWSTR filter) : CFileDialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter)
    {
        SetTemplate(MAKEINTRESOURCEW(IDD_FILECHILD));
    }
    BOOL OnInitDialog() override
    {
        ++m_nInit;
        // With a template, m_hWnd is the child window made from it, and the system's dialog is its
        // parent.
        m_hSystem = ::GetParent(m_hWnd);
        m_bListInChild = ::GetDlgItem(m_hWnd, IDC_FILECHILD_LIST) != nullptr;
        return TRUE;
    }
    BOOL OnFileNameOK() override
    {
        m_confirmed.push_back(GetPathName());
        // TRUE keeps the dialog open. The first name makes the size 1 and is refused; the second
        // makes it 2, so FALSE lets the dialog close.
        return m_confirmed.size() == 1;
    }
    void OnSize(UINT type, int cx, int cy) override
    {
        CFileDialog::OnSize(type, cx, cy);
        ++m_nSizes;
    }
    int m_nInit = 0;
    std::atomic<int> m_nSizes{0};
    HWND m_hSystem = nullptr;
    bool m_bListInChild = false;
    std::vector<CString> m_confirmed;
};

// The system's dialog of the thread that holds a control of the child template.
HWND FindFileDialog(DWORD thread)
{
    HWND found = nullptr;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM param) -> BOOL {
            // With every filter null this gives the window's first child, and GW_HWNDNEXT then
            // steps through its siblings. Only direct children are tried as the holder of the list
            // control.
            HWND child = FindWindowExW(window, nullptr, nullptr, nullptr);
            for (; child; child = GetWindow(child, GW_HWNDNEXT)) {
                if (IsWindowVisible(window) && GetDlgItem(child, IDC_FILECHILD_LIST)) {
                    *reinterpret_cast<HWND*>(param) = window;
                    // The captureless callback hands its result back through param, and FALSE ends
                    // the enumeration at the first match.
                    return FALSE;
                }
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST(FileDialogTemplate, TheChildReachesTheObjectAndCanKeepTheDialogOpen)
{
    TempFolder folder;
    const std::wstring file = folder.File(L"chosen.cfg");
    TempFolder::WriteFile(file, "x");
    CChildFileDialog dlg(L"Settings (*.cfg)|*.cfg||");
    EXPECT_EQ(dlg.m_ofn.lStructSize, sizeof(OPENFILENAMEW));

    // Taken before the driver starts, since inside its lambda the call would give the driver's own
    // thread.
    const DWORD ui = GetCurrentThreadId();
    bool stayedOpen = false, found = false;
    // DoModal blocks this thread until the dialog closes, so a second thread has to operate it.
    // The flags it writes are read only after join.
    std::thread driver([&] {
        HWND system = nullptr;
        found = WaitFor([&] { return (system = FindFileDialog(ui)) != nullptr; });
        if (!found)
            return;
        const int nameId = GetDlgItem(system, 1148) ? 1148 : 1152;
        SendMessageW(system, CDM_SETCONTROLTEXT, nameId, reinterpret_cast<LPARAM>(file.c_str()));
        // SendMessageW returns only once the dialog's thread has handled the OK, so the first
        // refusal is over when the next line looks at the window.
        SendMessageW(system, WM_COMMAND, IDOK, 0);
        stayedOpen = IsWindow(system) && IsWindowVisible(system);
        // This OK is accepted and closes the dialog, so it is posted and the driver does not wait
        // for a window that is going away.
        PostMessageW(system, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    driver.join();
    ASSERT_TRUE(found);
    EXPECT_EQ(dlg.m_nInit, 1);
    EXPECT_TRUE(dlg.m_bListInChild);
    EXPECT_NE(dlg.m_hSystem, nullptr);
    EXPECT_GT(dlg.m_nSizes.load(), 0);
    EXPECT_TRUE(stayedOpen);
    // Two entries show that both confirmations reached OnFileNameOK, the refused one and the
    // accepted one.
    ASSERT_EQ(dlg.m_confirmed.size(), 2u);
    EXPECT_EQ(dlg.m_confirmed[1], CString(file.c_str()));
    EXPECT_EQ(dlg.GetPathName(), CString(file.c_str()));
    // The object lets go of the child with the dialog.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(FileDialogTemplate, AGivenStructureSizeIsKept)
{
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, nullptr, nullptr, OPENFILENAME_SIZE_VERSION_400W);
    EXPECT_EQ(dlg.m_ofn.lStructSize, DWORD(OPENFILENAME_SIZE_VERSION_400W));
    // Shows that the size given differs from the default, so the check above could not pass by
    // falling back to it.
    EXPECT_LT(dlg.m_ofn.lStructSize, DWORD(sizeof(OPENFILENAMEW)));
}

}  // namespace
