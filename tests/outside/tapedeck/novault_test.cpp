// tapedeck without its disk manager: run from a folder of its own, where vaultkeep.dll is missing or
// is a library without the manager's functions. The login's initialisation fails with the reason in
// tapedeck's log; nothing records, searches or opens a window, and nothing crashes.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "tapedeck.h"
#include "tempfolder.h"

namespace {
std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// tapedeck's log lines of this run (one byte per character).
std::string TapedeckLog()
{
    const std::wstring logs = ProgramFolder() + L"Log\\";
    std::string all;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((logs + L"*----tapedeck----*.log").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return all;
    do
        all += TempFolder::ReadFile(logs + data.cFileName);
    while (FindNextFileW(find, &data));
    FindClose(find);
    return all;
}

void ExpectNothingRecords()
{
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(1, TAPEDECK_OpenRecHandle(L"1001", 1, 0, 0, &handle));
    EXPECT_EQ(nullptr, handle);
    handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(1, TAPEDECK_OpenSearchHandle(&handle));
    EXPECT_EQ(nullptr, handle);
    int zero = 0;
    EXPECT_EQ(1, TAPEDECK_ManageRec(nullptr, &zero));
    EXPECT_EQ(0, TAPEDECK_UnInitialize());
}
}  // namespace

TEST(TapedeckWithoutVault, AMissingOrForeignManagerFailsTheLoginWithItsReason)
{
    const std::wstring own = ProgramFolder() + L"vaultkeep.dll";
    DeleteFileW(own.c_str());
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(own.c_str())) << "this program's folder holds no manager";

    EXPECT_EQ(1, TAPEDECK_Initialize(0, L"\\vexra\\novault_127.0.0.1\\", 0, 0, 0));
    EXPECT_NE(std::string::npos, TapedeckLog().find("TAPEDECK_Initialize failed: vaultkeep.dll could not be loaded "
                                                    "from the program's folder (error 126)"))
        << TapedeckLog();
    ExpectNothingRecords();

    // Another library under the manager's name: it is let go again, so the file can be replaced.
    ASSERT_TRUE(CopyFileW((ProgramFolder() + L"..\\geoboard.dll").c_str(), own.c_str(), FALSE));
    EXPECT_EQ(1, TAPEDECK_Initialize(0, L"\\vexra\\novault_127.0.0.1\\", 0, 0, 0));
    EXPECT_NE(std::string::npos, TapedeckLog().find("TAPEDECK_Initialize failed: vaultkeep.dll lacks VAULTKEEP_"))
        << TapedeckLog();
    EXPECT_EQ(nullptr, GetModuleHandleW(L"vaultkeep.dll"));
    ExpectNothingRecords();
    EXPECT_TRUE(DeleteFileW(own.c_str()));
}
