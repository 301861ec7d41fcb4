// The edge of tapedeck's exports: a record handle that is null, closed or never handed out is refused
// with 1 and never used, an open that runs out of memory fails with a null handle, and a recording
// whose file cannot be written refuses what it is handed.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <string>
#include <vector>
#include "edgetable.h"
#include "importpatch.h"
#include "recmessages.h"
#include "tapedeck.h"
#include "tempfolder.h"
#include "waitfor.h"

namespace {
using Family = EdgeFamily<void*>;
const Family kFamilies[] = {
    {"recording", [](void** h) { return TAPEDECK_OpenRecHandle(L"1001", 1, 0, 0, h); },
     [](void* h) { return TAPEDECK_SetRecMsgCB(h, nullptr, nullptr); },
     [](void* h) { return TAPEDECK_CloseRecHandle(h); }, 1},
};

// Record handles are small ids: a pointer-like value was never handed out.
void* const kWild = reinterpret_cast<void*>(static_cast<uintptr_t>(0x7FFF0010));

// A login folder of its own on the recording drive, removed afterwards.
class TapedeckEdge : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t name[64];
        _snwprintf(name, 64, L"\\vexra\\edge%lu_%lu\\", GetCurrentProcessId(), GetTickCount());
        name[63] = 0;
        wchar_t windows[MAX_PATH] = {};
        GetWindowsDirectoryW(windows, MAX_PATH);
        m_folder = std::wstring(windows, 2) + name;
        ASSERT_EQ(0, TAPEDECK_Initialize(0, name, 0, 0, 0));
    }
    void TearDown() override
    {
        EXPECT_EQ(0, TAPEDECK_UnInitialize());
        TempFolder::RemoveTree(m_folder);
    }
    std::wstring m_folder;
};
}  // namespace

TEST_F(TapedeckEdge, RecordHandlesThatAreNotLiveAreRefused)
{
    ExpectOnlyLiveHandlesAccepted(kFamilies, kWild);

    // Every other call on a record handle refuses a value that is not live, and leaves the name empty.
    void* closed = nullptr;
    ASSERT_EQ(0, TAPEDECK_OpenRecHandle(L"1001", 1, 0, 0, &closed));
    ASSERT_EQ(0, TAPEDECK_CloseRecHandle(closed));
    const char frame[4] = {1, 2, 3, 4};
    for (void* handle : {static_cast<void*>(nullptr), closed, kWild}) {
        EXPECT_EQ(1, TAPEDECK_InputRecData(handle, frame, sizeof(frame), 0, 0, 0));
        wchar_t name[MAX_PATH] = L"x";
        EXPECT_EQ(1, TAPEDECK_GetFileName(handle, name));
        EXPECT_EQ(L'\0', name[0]);
    }
}

TEST_F(TapedeckEdge, NoMemoryFailsTheOpenWithANullHandle) { ExpectOpensFailWithoutMemory(kFamilies, kWild); }

TEST_F(TapedeckEdge, UnInitializeEndsEveryHandleLeft)
{
    void* handle = nullptr;
    ASSERT_EQ(0, TAPEDECK_OpenRecHandle(L"1001", 1, 0, 0, &handle));
    ASSERT_EQ(0, TAPEDECK_UnInitialize());
    EXPECT_EQ(1, TAPEDECK_SetRecMsgCB(handle, nullptr, nullptr));
    EXPECT_EQ(1, TAPEDECK_CloseRecHandle(handle));
}

namespace {
// The disk, as the recorder's writes see it: full while the flag is set.
std::atomic<bool> g_diskFull{false};
decltype(&WriteFile) g_realWriteFile = nullptr;
BOOL WINAPI WriteFileUnlessFull(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (g_diskFull) {
        if (written)
            *written = 0;
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return g_realWriteFile(file, data, bytes, written, overlapped);
}
}  // namespace

// The disk fills up while a channel records: the failed write is reported once, and every frame
// handed in afterwards is refused with that code instead of being taken as recorded.
TEST_F(TapedeckEdge, AfterAFailedWriteEveryFrameIsRefused)
{
    ImportPatch patch(L"kernel32.dll", "WriteFile", reinterpret_cast<void*>(&WriteFileUnlessFull));
    ASSERT_TRUE(patch.Active());
    g_realWriteFile = reinterpret_cast<decltype(&WriteFile)>(patch.Original());
    void* handle = nullptr;
    ASSERT_EQ(0, TAPEDECK_OpenRecHandle(L"3005", 1, 0, 0, &handle));
    TapedeckTest::Messages messages;
    ASSERT_EQ(0, TAPEDECK_SetRecMsgCB(handle, &messages, TapedeckTest::OnRecMsg));
    ASSERT_TRUE(WaitFor([&] { return messages.Codes() == std::vector<int>{0}; })) << "the file is open";
    g_diskFull = true;
    EXPECT_EQ(0, TAPEDECK_InputRecData(handle, "K", 1, TapedeckTest::kKey, 1, 0)) << "queued before the write";
    ASSERT_TRUE(WaitFor([&] { return messages.Codes().size() >= 2; }));
    EXPECT_EQ((std::vector<int>{0, TAPEDECK_REC_WRITE_FAILED}), messages.Codes());
    for (int type : {TapedeckTest::kKey, TapedeckTest::kPicture, 1})
        EXPECT_EQ(TAPEDECK_REC_WRITE_FAILED, TAPEDECK_InputRecData(handle, "x", 1, type, 2, 0)) << type;
    g_diskFull = false;
    EXPECT_EQ(TAPEDECK_REC_WRITE_FAILED, TAPEDECK_InputRecData(handle, "x", 1, TapedeckTest::kKey, 3, 0))
        << "a failed recording stays failed";
    ASSERT_EQ(0, TAPEDECK_CloseRecHandle(handle));
    EXPECT_EQ((std::vector<int>{0, TAPEDECK_REC_WRITE_FAILED}), messages.Codes());
}
