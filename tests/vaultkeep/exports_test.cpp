// The library as the recording component loads it: by file name, its export table exactly the
// interface's nineteen names, answering before VAULTKEEP_Initialize from an empty table.
#include <gtest/gtest.h>
#include <windows.h>
#include "exportnames.h"
#include "tempfolder.h"
#include "waitfor.h"
#include "vaultkeep.h"

namespace {

// Loads the built library by name and calls it through GetProcAddress, as a host without its
// import library would. The first test compares the whole export table and then calls three
// functions with no Initialize before them. The second follows the module's lifetime through
// Initialize, an early FreeLibrary, a second load and UnInitialize. The function types are written
// out by hand at each cast, so a change to the interface must be repeated here, because the
// compiler cannot compare them.
TEST(VaultkeepExports, LoadsWithExactlyTheNineteenExports)
{
    HMODULE module = ::LoadLibraryW(L"vaultkeep.dll");
    ASSERT_NE(module, nullptr) << ::GetLastError();
    // Compared as a set, so an extra export fails the test just as a missing one does.
    const std::set<std::string> expected = {"VAULTKEEP_Initialize",
                                            "VAULTKEEP_UnInitialize",
                                            "VAULTKEEP_SetLanguage",
                                            "VAULTKEEP_SetAppTitle",
                                            "VAULTKEEP_DiskManage",
                                            "VAULTKEEP_ShowDiskManage",
                                            "VAULTKEEP_SaveDiskConfig",
                                            "VAULTKEEP_GetValidDisk",
                                            "VAULTKEEP_AlterDiskCount",
                                            "VAULTKEEP_SetDiskUseCount",
                                            "VAULTKEEP_IsDiskFull",
                                            "VAULTKEEP_IsDiskWrite",
                                            "VAULTKEEP_GetAllDiskInfo",
                                            "VAULTKEEP_GetAllTheDiskInfo",
                                            "VAULTKEEP_SetDelPath",
                                            "VAULTKEEP_GetDiskNoSpaceOperateType",
                                            "VAULTKEEP_SetDiskNoSpaceOperateType",
                                            "VAULTKEEP_GetReservedSpace",
                                            "VAULTKEEP_SetReservedSpace"};
    EXPECT_EQ(ReadExportNames(module), expected);

    auto getAll = reinterpret_cast<int(VAULTKEEP_API*)(DISKINFO*, int*)>(
        reinterpret_cast<void*>(::GetProcAddress(module, "VAULTKEEP_GetAllDiskInfo")));
    auto getValid = reinterpret_cast<int(VAULTKEEP_API*)(int, wchar_t, wchar_t*)>(
        reinterpret_cast<void*>(::GetProcAddress(module, "VAULTKEEP_GetValidDisk")));
    auto getReserve = reinterpret_cast<int(VAULTKEEP_API*)(int*)>(
        reinterpret_cast<void*>(::GetProcAddress(module, "VAULTKEEP_GetReservedSpace")));
    ASSERT_TRUE(getAll && getValid && getReserve);
    // Starts at 5 so that the 0 from the empty table is seen to be written.
    int count = 5;
    EXPECT_EQ(getAll(nullptr, &count), 0);
    EXPECT_EQ(count, 0);
    wchar_t letter = L'?';
    // 1 reports that no drive was found, and the letter is then left alone; the calls that succeed
    // return 0.
    EXPECT_EQ(getValid(0, L'C', &letter), 1);
    EXPECT_EQ(letter, L'?');
    int reserve = 0;
    EXPECT_EQ(getReserve(&reserve), 0);
    // The reserve in force before any settings have been read.
    EXPECT_EQ(reserve, 1024);
    ::FreeLibrary(module);
}

// A host that frees the library while its cleanup runs: the loader waits for no thread and the code the
// thread runs stays loaded. Loaded again, VAULTKEEP_UnInitialize ends the thread, which lets its hold go.
TEST(VaultkeepExports, FreedWhileTheCleanupRunsTheLibraryStaysUntilUnInitialize)
{
    // Declared first and so destroyed last, which keeps the settings file in place while the
    // library may still use it.
    TempFolder folder;
    HMODULE module = ::LoadLibraryW(L"vaultkeep.dll");
    ASSERT_NE(module, nullptr);
    auto initialize = reinterpret_cast<int(VAULTKEEP_API*)(const wchar_t*, const wchar_t*, int)>(
        reinterpret_cast<void*>(::GetProcAddress(module, "VAULTKEEP_Initialize")));
    auto unInitialize = reinterpret_cast<int(VAULTKEEP_API*)()>(
        reinterpret_cast<void*>(::GetProcAddress(module, "VAULTKEEP_UnInitialize")));
    ASSERT_TRUE(initialize && unInitialize);
    const std::wstring settings = folder.File(L"vaultkeep.ini");
    ::WritePrivateProfileStringW(L"DISKCONFIG", L"DISK_Z", L"0", settings.c_str());
    EXPECT_EQ(initialize(nullptr, settings.c_str(), 0), 0);
    ::FreeLibrary(module);
    // GetModuleHandle adds no reference, and the test has given up its own, so finding the module
    // here shows that the cleanup thread's hold keeps it loaded.
    ASSERT_EQ(::GetModuleHandleW(L"vaultkeep.dll"), module);
    // Takes a new reference. The module never left its address, so the function pointers fetched
    // earlier still hold.
    ASSERT_EQ(::LoadLibraryW(L"vaultkeep.dll"), module);
    EXPECT_EQ(unInitialize(), 0);
    ::FreeLibrary(module);
    // The thread may let its hold go a little after the last FreeLibrary, so the unloading is
    // waited for and not checked once.
    EXPECT_TRUE(WaitFor([] { return ::GetModuleHandleW(L"vaultkeep.dll") == nullptr; }));
}

}  // namespace
