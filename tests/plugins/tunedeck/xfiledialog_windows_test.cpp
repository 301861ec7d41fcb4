// The file dialog with its recent folders under the system's dialog, in process, driven from a second
// thread while the dialog runs.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <string>
#include <thread>
#include "ctunedeckapp.h"
#include "tempfolder.h"
#include "waitfor.h"
#include "xfiledialog.h"
#include "windowtext.h"

namespace {

// Finds the system dialog by its contents rather than its title: a visible top-level window of the
// thread with a direct child that holds both controls 1001 and 1002. Gives null when there is none
// yet, so the caller can poll.
HWND FindRecentFolderDialog(DWORD thread)
{
    HWND found = nullptr;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM param) -> BOOL {
            for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                if (IsWindowVisible(window) && GetDlgItem(child, 1002) && GetDlgItem(child, 1001)) {
                    *reinterpret_cast<HWND*>(param) = window;
                    // Returning FALSE ends the enumeration at the first match.
                    return FALSE;
                }
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// GetDlgItem looks only at direct children, and the list sits one level deeper, so each child of
// the system dialog is asked in turn.
HWND RecentList(HWND system)
{
    for (HWND child = GetWindow(system, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (HWND list = GetDlgItem(child, 1002))
            return list;
    }
    return nullptr;
}

// Screen coordinates make controls with different parents comparable. The rectangle stays all zero
// if the window cannot be measured.
RECT ScreenRect(HWND window)
{
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

std::wstring Text(HWND window)
{
    return ::WindowText(window);
}

// Drops the last character whatever it is, so the folder passed in must end with its slash.
std::wstring NoSlash(const std::wstring& folder) { return folder.substr(0, folder.size() - 1); }

std::wstring IniValue(const std::wstring& ini, LPCWSTR key)
{
    wchar_t value[MAX_PATH] = {};
    // The default text tells a key that is absent from one that is present but empty.
    GetPrivateProfileStringW(L"FolderHistory", key, L"<none>", value, MAX_PATH, ini.c_str());
    return value;
}

// Filled by the driver thread and checked on the test's thread only after the join, so it needs no
// lock. The initial -1 marks a count that was never read.
struct Seen {
    bool found = false;
    int listed = -1;
    std::wstring caption;
    RECT type = {}, list = {}, typeLabel = {}, listLabel = {};
    bool opened = false;
    std::wstring nameAfterJump;
};

TEST(XFileDialogWindows, RecentFoldersListJumpAndAreSavedOnConfirming)
{
    TempFolder profileFolder, first, second;
    CtunedeckApp app;
    // The profile points into a temporary folder, so the history is read from and saved to a file
    // of this test alone.
    app.m_strProfileName = profileFolder.File(L"tunedeck.ini").c_str();
    const std::wstring ini = profileFolder.File(L"tunedeck.ini");
    WritePrivateProfileStringW(L"FolderHistory", L"Folder0000", NoSlash(first.Path()).c_str(), ini.c_str());
    WritePrivateProfileStringW(L"FolderHistory", L"Folder0001", L"C:\\vexra-no-such-folder", ini.c_str());
    WritePrivateProfileStringW(L"FolderHistory", L"Folder0002", NoSlash(second.Path()).c_str(), ini.c_str());
    WritePrivateProfileStringW(L"FolderHistory", L"Folder", NoSlash(first.Path()).c_str(), ini.c_str());
    const std::wstring chosen = second.File(L"bus.conf");
    TempFolder::WriteFile(chosen, "conf");

    CXFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                        L"SysConf Files (*.conf)|*.conf||");
    dialog.SetTitle(L"Pick a configuration");
    // Taken here because inside the lambda the call would give the driver's own thread, which has
    // no dialog.
    const DWORD ui = GetCurrentThreadId();
    Seen seen;
    // DoModal holds this thread until the dialog closes, so the steps run on another one, started
    // beforehand.
    std::thread driver([&] {
        HWND system = nullptr;
        seen.found = WaitFor([&] { return (system = FindRecentFolderDialog(ui)) != nullptr; });
        if (!seen.found)
            return;
        HWND list = RecentList(system);
        seen.listed = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
        seen.caption = Text(system);
        seen.type = ScreenRect(GetDlgItem(system, 1136));
        seen.typeLabel = ScreenRect(GetDlgItem(system, 1089));
        seen.list = ScreenRect(list);
        seen.listLabel = ScreenRect(GetDlgItem(GetParent(list), 1001));

        // The second folder of the list: the dialog goes there and the typed name stays.
        const int nameId = GetDlgItem(system, 1148) ? 1148 : 1152;
        SendMessageW(system, CDM_SETCONTROLTEXT, nameId, reinterpret_cast<LPARAM>(L"typed.conf"));
        SendMessageW(list, CB_SETCURSEL, 1, 0);
        // CB_SETCURSEL sends no notification to the parent, so the message a user's choice would
        // cause is sent by hand. Index 1 is the second folder, because the missing one between
        // them is not listed.
        SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(1002, CBN_SELENDOK), reinterpret_cast<LPARAM>(list));
        seen.opened = WaitFor([&] {
            wchar_t folder[MAX_PATH] = {};
            SendMessageW(system, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
            return lstrcmpiW(folder, NoSlash(second.Path()).c_str()) == 0;
        });
        seen.nameAfterJump = Text(GetDlgItem(system, nameId));

        SendMessageW(system, CDM_SETCONTROLTEXT, nameId, reinterpret_cast<LPARAM>(chosen.c_str()));
        // Posted rather than sent, so the driver does not wait inside the dialog's handling of OK.
        PostMessageW(system, WM_COMMAND, IDOK, 0);
    });
    const INT_PTR result = dialog.DoModal();
    // Joined before the first ASSERT, since a return with the thread still joinable would end the
    // program.
    driver.join();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(seen.listed, 2);  // the missing folder is left out
    EXPECT_EQ(seen.caption, L"Pick a configuration");
    // The list below the type box, as wide; its label below the type label.
    EXPECT_EQ(seen.list.left, seen.type.left);
    EXPECT_EQ(seen.list.right, seen.type.right);
    EXPECT_GT(seen.list.top, seen.type.bottom);
    EXPECT_EQ(seen.listLabel.left, seen.typeLabel.left);
    EXPECT_GT(seen.listLabel.top, seen.typeLabel.bottom);
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(seen.nameAfterJump, L"typed.conf");

    EXPECT_EQ(CString(dialog.GetPathName()).CompareNoCase(chosen.c_str()), 0);
    // The chosen file's folder moves to the front and the former first one follows. The missing
    // folder is dropped, so three stored entries shrink to two and the third key is gone.
    EXPECT_EQ(IniValue(ini, L"Folder0000"), NoSlash(second.Path()));
    EXPECT_EQ(IniValue(ini, L"Folder0001"), NoSlash(first.Path()));
    EXPECT_EQ(IniValue(ini, L"Folder0002"), L"<none>");
    EXPECT_EQ(IniValue(ini, L"Folder"), NoSlash(second.Path()));
}

}  // namespace
