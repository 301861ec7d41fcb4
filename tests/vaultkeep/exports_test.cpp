// The library as the recording component loads it: by file name, its export table exactly the
// interface's nineteen names, answering before VAULTKEEP_Initialize from an empty table.
#include <gtest/gtest.h>
#include <windows.h>
#include "exportnames.h"
#include "vaultkeep.h"

namespace {

TEST(VaultkeepExports, LoadsWithExactlyTheNineteenExports)
{
    HMODULE module = ::LoadLibraryW(L"vaultkeep.dll");
    ASSERT_NE(module, nullptr) << ::GetLastError();
    const std::set<std::string> expected = {
        "VAULTKEEP_Initialize",         "VAULTKEEP_UnInitialize",
        "VAULTKEEP_SetLanguage",        "VAULTKEEP_SetAppTitle",
        "VAULTKEEP_DiskManage",         "VAULTKEEP_ShowDiskManage",
        "VAULTKEEP_SaveDiskConfig",     "VAULTKEEP_GetValidDisk",
        "VAULTKEEP_AlterDiskCount",     "VAULTKEEP_SetDiskUseCount",
        "VAULTKEEP_IsDiskFull",         "VAULTKEEP_IsDiskWrite",
        "VAULTKEEP_GetAllDiskInfo",     "VAULTKEEP_GetAllTheDiskInfo",
        "VAULTKEEP_SetDelPath",         "VAULTKEEP_GetDiskNoSpaceOperateType",
        "VAULTKEEP_SetDiskNoSpaceOperateType", "VAULTKEEP_GetReservedSpace",
        "VAULTKEEP_SetReservedSpace"};
    EXPECT_EQ(ReadExportNames(module), expected);

    auto getAll = reinterpret_cast<int(VAULTKEEP_API*)(DISKINFO*, int*)>(
        reinterpret_cast<void*>(::GetProcAddress(module, "VAULTKEEP_GetAllDiskInfo")));
    auto getValid = reinterpret_cast<int(VAULTKEEP_API*)(int, wchar_t, wchar_t*)>(
        reinterpret_cast<void*>(::GetProcAddress(module, "VAULTKEEP_GetValidDisk")));
    auto getReserve = reinterpret_cast<int(VAULTKEEP_API*)(int*)>(
        reinterpret_cast<void*>(::GetProcAddress(module, "VAULTKEEP_GetReservedSpace")));
    ASSERT_TRUE(getAll && getValid && getReserve);
    int count = 5;
    EXPECT_EQ(getAll(nullptr, &count), 0);
    EXPECT_EQ(count, 0);
    wchar_t letter = L'?';
    EXPECT_EQ(getValid(0, L'C', &letter), 1);
    EXPECT_EQ(letter, L'?');
    int reserve = 0;
    EXPECT_EQ(getReserve(&reserve), 0);
    EXPECT_EQ(reserve, 1024);
    ::FreeLibrary(module);
}

}  // namespace
