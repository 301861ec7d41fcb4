/*
 * Runs the built Upgrade.exe twice and checks that each run exits with code 0 and appends its
 * argument to a log as one UTF-8 line ending in CR LF. UpgradeCopy prepares a private copy of the
 * program, the runs go through ShellExecuteExW and then CreateProcessW, and WaitAndExitCode must
 * see each process end before the log is read. The second check expects both lines, so it depends
 * on the first run having written its own.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <string>
#include "paths.h"
#include "tempfolder.h"

namespace {

// A copy of the built stand-in in a folder of its own, so its log is this test's alone.
struct UpgradeCopy {
    TempFolder root;
    std::wstring program;
    std::wstring log;
    UpgradeCopy()
    {
        std::wstring folder = root.File(L"Upgrade\\");
        CreateDirectoryW(folder.c_str(), nullptr);
        program = folder + L"Upgrade.exe";
        log = folder + L"Upgrade.log";
        std::wstring built = std::wstring(GetProgramFolder()) + L"Upgrade\\Upgrade.exe";
        // A failed copy is only recorded here, because a constructor cannot use ASSERT; the test
        // asserts on the flag before it starts anything.
        copied = CopyFileW(built.c_str(), program.c_str(), FALSE) != FALSE;
    }
    // This initialiser runs before the constructor's body, so the result stored there is not
    // overwritten.
    bool copied = false;
};

DWORD WaitAndExitCode(HANDLE process)
{
    // STILL_ACTIVE is 259, so a process that outlasts the 20 seconds yields a code that cannot
    // match the expected 0. The handle is closed on either path, and the caller must not use it
    // again.
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process, 20000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}

std::string Utf8(const std::wstring& text)
{
    // The length -1 makes the count include the terminator: "ab" gives 3 bytes and a string of 2.
    // The second call then writes its terminator onto the string's own. A result of 0 (failure) or
    // 1 (empty text) leaves the string empty.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(bytes > 0 ? bytes - 1 : 0, '\0');
    if (bytes > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], bytes, nullptr, nullptr);
    return out;
}

}  // namespace

TEST(UpgradeStandIn, LogsTheArgumentOfEachRunAsOneLineAndEnds)
{
    UpgradeCopy upgrade;
    ASSERT_TRUE(upgrade.copied) << "Upgrade\\Upgrade.exe lies beside the programs";

    // As the login road starts it: the shell's default verb, shown normally.
    const wchar_t handover[] = L"vexra.exe;vexra;127.0.0.1,6605;vexra;8080";
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // Without SEE_MASK_NOCLOSEPROCESS hProcess would stay null and there would be nothing to wait
    // on.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = upgrade.program.c_str();
    info.lpParameters = handover;
    info.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExW(&info));
    ASSERT_NE(nullptr, info.hProcess);
    EXPECT_EQ(0u, WaitAndExitCode(info.hProcess));
    EXPECT_EQ(Utf8(handover) + "\r\n", TempFolder::ReadFile(upgrade.log));

    // Started directly, its quoted name skipped, a second text with spaces and CJK appended verbatim.
    const std::wstring second = L"\x5ba2\x6237\x7aef.exe;vexra;server one,6605;vexra;80";
    // CreateProcessW may write into its command line, so this has to be a modifiable string and
    // not a literal.
    std::wstring line = L"\"" + upgrade.program + L"\"  " + second;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(upgrade.program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    CloseHandle(process.hThread);
    EXPECT_EQ(0u, WaitAndExitCode(process.hProcess));
    EXPECT_EQ(Utf8(handover) + "\r\n" + Utf8(second) + "\r\n", TempFolder::ReadFile(upgrade.log));
}
