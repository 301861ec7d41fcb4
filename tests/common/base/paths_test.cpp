/*
 * Checks the path and file helpers against real files, mostly in a temporary folder of each test's
 * own. MakeAgedFile gives files a known size and age, on which the listing by age and the quota
 * cleanup depend. The cleanup must delete from the oldest on until the total is below the quota,
 * and pass over a file it cannot delete. The last test takes one path through successful
 * replacements and then through failing ones, where the old content must survive.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "paths.h"
#include "tempfolder.h"

namespace {
// Makes a file of `bytes` bytes whose last write lies `minutesAgo` in the past.
void MakeAgedFile(const std::wstring& path, size_t bytes, int minutesAgo)
{
    TempFolder::WriteFile(path, std::string(bytes, 'x'));
    // The right to write attributes is enough for SetFileTime, and no data is written through this
    // handle that could renew the time.
    HANDLE f = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    // 300 minutes, for example, are 300 * 60 * 10000000 units of 100 ns. The cast comes first so
    // that the product is worked out in 64 bits.
    t.QuadPart -= static_cast<ULONGLONG>(minutesAgo) * 60ull * 10000000ull;
    FILETIME ft{t.LowPart, t.HighPart};
    SetFileTime(f, nullptr, nullptr, &ft);
    CloseHandle(f);
}

// The folder must be the exact start of each path, closing backslash included, because only its
// length is cut off.
std::vector<std::wstring> Names(const std::vector<FileAgeEntry>& list, const std::wstring& folder)
{
    std::vector<std::wstring> names;
    for (const auto& e : list)
        names.push_back(std::wstring(e.path).substr(folder.size()));
    return names;
}
}

TEST(Paths, ProgramFolderAndName)
{
    std::wstring folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(L'\\', folder.back());
    EXPECT_STREQ(L"test_base", GetProgramName());
    EXPECT_EQ(folder, GetProgramFolderW());
    EXPECT_EQ(L"test_base", GetProgramNameW());
    EXPECT_TRUE(FileExists((folder + L"test_base.exe").c_str()));
    wchar_t moduleFolder[MAX_PATH];
    GetModuleFolder(nullptr, moduleFolder);
    EXPECT_EQ(L'\\', moduleFolder[wcslen(moduleFolder) - 1]);
    wchar_t appData[MAX_PATH];
    EXPECT_TRUE(GetAppDataFolder(appData));
}

TEST(Paths, CreateFolderChainTellsWhetherTheFolderExisted)
{
    TempFolder tmp;
    std::wstring root = tmp.Path() + L"a";
    CreateDirectoryW(root.c_str(), nullptr);
    EXPECT_TRUE(CreateFolderChain(root.c_str())) << "an existing folder";
    std::wstring deep = root + L"\\b\\c";
    // False means that the folder was not there before, and a call that makes nothing returns
    // false as well. The FileExists checks, which accept folders too, tell the two apart.
    EXPECT_FALSE(CreateFolderChain(deep.c_str()));
    EXPECT_TRUE(FileExists((root + L"\\b").c_str()));
    EXPECT_TRUE(FileExists(deep.c_str()));
    std::wstring trailing = root + L"\\d\\e\\";
    EXPECT_FALSE(CreateFolderChain(trailing.c_str()));
    EXPECT_TRUE(FileExists((root + L"\\d\\e").c_str()));
    // A name without any backslash gives false and makes nothing.
    EXPECT_FALSE(CreateFolderChain(L"nobackslash"));
    EXPECT_FALSE(FileExists(L"nobackslash"));
}

TEST(Paths, ListFilesByAgeIsOldestFirstAndSkipsFolders)
{
    TempFolder tmp;
    MakeAgedFile(tmp.File(L"new.txt"), 10, 1);
    MakeAgedFile(tmp.File(L"old.bin"), 20, 300);
    MakeAgedFile(tmp.File(L"mid"), 30, 60);
    CreateDirectoryW(tmp.File(L"sub").c_str(), nullptr);
    std::vector<FileAgeEntry> list;
    // Starts at 99 to show that the total is set and not added to: 10 + 20 + 30 must give 60, not
    // 159.
    uint64_t total = 99;
    ListFilesByAge(tmp.Path().c_str(), list, total);
    // The expected order matches neither the order of creation nor that of the names, so only
    // sorting by age can give it.
    EXPECT_EQ((std::vector<std::wstring>{L"old.bin", L"mid", L"new.txt"}), Names(list, tmp.Path()));
    EXPECT_EQ(60u, total);
    EXPECT_EQ(20u, list[0].size);
}

TEST(Paths, DeleteOldestFilesDownToTheQuota)
{
    const size_t MB = 1048576;
    {
        TempFolder tmp;  // exactly at the limit: the oldest go until the total is below it
        MakeAgedFile(tmp.File(L"1"), MB / 2, 50);
        MakeAgedFile(tmp.File(L"2"), MB / 2, 40);
        MakeAgedFile(tmp.File(L"3"), MB / 2, 30);
        MakeAgedFile(tmp.File(L"4"), MB / 2, 20);
        // Four halves make exactly 2 MiB, which is not yet below the limit. Deleting "1" leaves
        // 1.5 MiB, and the cleanup stops there.
        DeleteOldestFiles(tmp.Path().c_str(), 2);
        EXPECT_FALSE(FileExists(tmp.File(L"1").c_str()));
        EXPECT_TRUE(FileExists(tmp.File(L"2").c_str()));
        EXPECT_TRUE(FileExists(tmp.File(L"4").c_str()));
    }
    {
        TempFolder tmp;  // one file larger than the limit
        MakeAgedFile(tmp.File(L"huge"), 2 * MB + 1, 10);
        // Even the only file in the folder goes when it is over the limit by itself.
        DeleteOldestFiles(tmp.Path().c_str(), 2);
        EXPECT_FALSE(FileExists(tmp.File(L"huge").c_str()));
    }
    {
        TempFolder tmp;  // below the limit: nothing goes
        MakeAgedFile(tmp.File(L"a"), MB, 10);
        DeleteOldestFiles(tmp.Path().c_str(), 2);
        EXPECT_TRUE(FileExists(tmp.File(L"a").c_str()));
    }
}

TEST(Paths, DeleteOldestFilesSkipsAFileItCannotDelete)
{
    const size_t MB = 1048576;
    TempFolder tmp;
    MakeAgedFile(tmp.File(L"held"), MB, 50);
    MakeAgedFile(tmp.File(L"next"), MB, 40);
    MakeAgedFile(tmp.File(L"newest"), MB / 2, 30);
    // The handle does not share deletion, so "held" cannot be deleted while it is open.
    HANDLE held = CreateFileW(tmp.File(L"held").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    // The total is 2.5 MiB. Counting "held" as gone would give 1.5 and spare "next"; its size must
    // stay in the total, so "next" goes and "newest" remains.
    DeleteOldestFiles(tmp.Path().c_str(), 2);
    EXPECT_TRUE(FileExists(tmp.File(L"held").c_str()));
    EXPECT_FALSE(FileExists(tmp.File(L"next").c_str()));
    EXPECT_TRUE(FileExists(tmp.File(L"newest").c_str()));
    CloseHandle(held);
}

TEST(Paths, WriteFileReplacingKeepsTheOldFileWhenAStepFails)
{
    TempFolder tmp;
    const std::wstring path = tmp.File(L"data");
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "first", 5)) << "a new file";
    EXPECT_EQ("first", TempFolder::ReadFile(path));
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "second!", 7)) << "an existing file replaced";
    EXPECT_EQ("second!", TempFolder::ReadFile(path));
    // Writing nothing over seven bytes shows that no rest of the longer old content stays behind.
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "", 0)) << "an empty file";
    EXPECT_EQ("", TempFolder::ReadFile(path));
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "kept", 4));

    // The fresh file cannot be made: the old one stays whole.
    ASSERT_TRUE(CreateDirectoryW(tmp.File(L"data.new").c_str(), nullptr));
    // A folder now has the name data.new, under which the fresh content is first written, so the
    // call fails before it touches the old file.
    EXPECT_FALSE(WriteFileReplacing(path.c_str(), "lost", 4));
    EXPECT_EQ("kept", TempFolder::ReadFile(path));
    // Removed so that the next failure has another cause, and so that the later check for a
    // leftover data.new means something.
    RemoveDirectoryW(tmp.File(L"data.new").c_str());

    // The old file cannot be replaced (held open without sharing its deletion): it stays, and no fresh
    // file is left beside it.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_FALSE(WriteFileReplacing(path.c_str(), "lost", 4));
    CloseHandle(held);
    EXPECT_EQ("kept", TempFolder::ReadFile(path));
    EXPECT_FALSE(FileExists(tmp.File(L"data.new").c_str()));

    EXPECT_FALSE(WriteFileReplacing(tmp.File(L"no folder\\data").c_str(), "x", 1));
    EXPECT_FALSE(WriteFileReplacing(L"", "x", 1));
}
