// Recording through the disk manager: the drive it chooses, the day folder, the drive's use count
// while a file is open, and its dialog from the record manager.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "listcell.h"
#include "pump.h"
#include "recmessages.h"
#include "tapedeck.h"
#include "tapelogin.h"
#include "waitfor.h"
#include "windowtext.h"

using namespace TapedeckTest;

namespace {
typedef int(__stdcall* ShowDiskManageFn)(HWND, HWND*);
typedef int(__stdcall* IsDiskWriteFn)(wchar_t);

// 0 when the disk manager may record on the drive (its answer, not a success code).
int IsDiskWrite(wchar_t letter)
{
    auto ask = reinterpret_cast<IsDiskWriteFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"vaultkeep.dll"), "VAULTKEEP_IsDiskWrite")));
    return ask ? ask(letter) : -1;
}

// The use count the disk manager holds for the drive, as its disk panel lists it (column 4 of its
// drive list, read when the panel starts); -1 when the drive is not listed.
int UseCount(wchar_t letter)
{
    auto show = reinterpret_cast<ShowDiskManageFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"vaultkeep.dll"), "VAULTKEEP_ShowDiskManage")));
    if (!show)
        return -1;
    HWND host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 600, 300, nullptr, nullptr, nullptr, nullptr);
    HWND panel = nullptr;
    int count = -1;
    if (show(host, &panel) == 0 && panel) {
        HWND list = GetDlgItem(panel, 1019);
        const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < rows; ++row)
            if (ListCellText(list, row, 0) == std::wstring(1, letter))
                count = _wtoi(ListCellText(list, row, 4).c_str());
    }
    DestroyWindow(host);
    Pump();
    return count;
}

class TapedeckVault : public LoginFolder {};
}  // namespace

// The disk manager of the test prefix records on C: only: a recording's file lies in today's folder
// of its device there, and C: counts the recording from the file's opening until it is closed.
TEST_F(TapedeckVault, ARecordingGoesToTodaysFolderAndCountsOnItsDriveWhileOpen)
{
    ASSERT_NE(nullptr, GetModuleHandleW(L"vaultkeep.dll")) << "loaded by the first initialisation";
    // The settings the test prefix is seeded with: C: alone is recorded on, not the build folder's
    // drive this program runs from.
    wchar_t program[MAX_PATH] = {};
    ASSERT_NE(0u, GetModuleFileNameW(nullptr, program, MAX_PATH));
    const wchar_t other = program[0];
    ASSERT_NE(L'C', other);
    ASSERT_EQ(0, IsDiskWrite(L'C'));
    ASSERT_EQ(1, IsDiskWrite(other));
    ASSERT_EQ(0, UseCount(L'C'));
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(0, TAPEDECK_OpenRecHandle(L"bus 9", 9, 0, 0, &first));
    ASSERT_EQ(0, TAPEDECK_OpenRecHandle(L"bus 9", 9, 1, 0, &second));
    Messages m1, m2;
    ASSERT_EQ(0, TAPEDECK_SetRecMsgCB(first, &m1, OnRecMsg));
    ASSERT_EQ(0, TAPEDECK_SetRecMsgCB(second, &m2, OnRecMsg));
    ASSERT_TRUE(WaitFor([&] { return m1.calls.load() == 1 && m2.calls.load() == 1; }));
    EXPECT_EQ(std::vector<int>{0}, m1.Codes());
    ASSERT_EQ(0, TAPEDECK_InputRecData(first, "K", 1, kKey, 0, 0));
    wchar_t path[MAX_PATH] = {};
    ASSERT_EQ(0, TAPEDECK_GetFileName(first, path));
    const std::wstring day = L"C:" + m_relative + L"bus 9\\" + Today() + L"\\";
    EXPECT_EQ(0u, std::wstring(path).find(day)) << path;
    EXPECT_EQ(std::wstring::npos, std::wstring(path).find(L'\\', day.size())) << path;
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path));
    EXPECT_EQ(2, UseCount(L'C'));
    EXPECT_EQ(0, UseCount(other)) << "listed, never recorded on";

    ASSERT_EQ(0, TAPEDECK_CloseRecHandle(first));
    EXPECT_EQ(1, UseCount(L'C'));
    ASSERT_EQ(0, TAPEDECK_CloseRecHandle(second));
    EXPECT_EQ(0, UseCount(L'C')) << "back to 0 once the recordings stopped";
}

// A recording whose file cannot be opened never counts on its drive.
TEST_F(TapedeckVault, AFileThatCannotBeOpenedCountsNothing)
{
    CreateDirectoryW(m_folder.c_str(), nullptr);
    HANDLE blocker = CreateFileW((m_folder + L"2002").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, blocker);
    CloseHandle(blocker);
    void* handle = nullptr;
    ASSERT_EQ(0, TAPEDECK_OpenRecHandle(L"2002", 1, 0, 0, &handle));
    Messages m;
    ASSERT_EQ(0, TAPEDECK_SetRecMsgCB(handle, &m, OnRecMsg));
    ASSERT_TRUE(WaitFor([&] { return m.calls.load() > 0; }));
    EXPECT_EQ(std::vector<int>{TAPEDECK_REC_OPEN_FAILED}, m.Codes());
    EXPECT_EQ(0, UseCount(L'C'));
    EXPECT_EQ(0, TAPEDECK_CloseRecHandle(handle));
    EXPECT_EQ(0, UseCount(L'C'));
}

// The record manager's "Disks..." runs the disk manager's dialog, modal on the manager's thread, while
// the record manager waits.
TEST_F(TapedeckVault, TheRecordManagersDisksButtonOpensTheDiskDialog)
{
    int zero = 0;
    ASSERT_EQ(0, TAPEDECK_ManageRec(nullptr, &zero));
    Pump();
    HWND manager = FindWindowW(L"TapedeckRecordManager", nullptr);
    ASSERT_NE(nullptr, manager);
    HWND disks = GetDlgItem(manager, 101);
    ASSERT_NE(nullptr, disks);
    const std::wstring text = ::WindowText(disks);
    EXPECT_STREQ(L"Disks...", text.c_str());
    // The dialog runs inside the click; a timer of this thread finds it there and ends it.
    static HWND s_dialog, s_manager;
    static BOOL s_managerEnabled;
    s_dialog = nullptr;
    s_manager = manager;
    s_managerEnabled = TRUE;
    UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
        for (HWND w = FindWindowW(L"#32770", nullptr); w; w = FindWindowExW(nullptr, w, L"#32770", nullptr))
            if (GetDlgItem(w, 2001) && GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) {
                s_dialog = w;
                s_managerEnabled = IsWindowEnabled(s_manager);
                PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
            }
    });
    SendMessageW(manager, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), reinterpret_cast<LPARAM>(disks));
    KillTimer(nullptr, timer);
    EXPECT_NE(nullptr, s_dialog) << "the disk dialog ran";
    EXPECT_FALSE(s_managerEnabled) << "the record manager waited for it: no second dialog";
    EXPECT_TRUE(IsWindowEnabled(manager));
}
