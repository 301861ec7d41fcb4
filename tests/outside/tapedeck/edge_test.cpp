// The edge of tapedeck's exports: a record handle that is null, closed or never handed out is refused
// with 1 and never used, and an open that runs out of memory fails with a null handle.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "edgetable.h"
#include "tapedeck.h"
#include "tempfolder.h"

namespace {
using Family = EdgeFamily<void*>;
const Family kFamilies[] = {
    {"recording", [](void** h) { return TAPEDECK_OpenRecHandle(L"1001", 1, 0, 0, h); },
     [](void* h) { return TAPEDECK_SetRecMsgCB(h, nullptr, nullptr); },
     [](void* h) { return TAPEDECK_CloseRecHandle(h); }, 1},
};

// Record handles are small ids: a pointer-like value was never handed out.
void* const kWild = reinterpret_cast<void*>(static_cast<uintptr_t>(0x7FFF0010));

// A login folder of its own on the recording drive, removed afterwards. Nothing is recorded: no
// callback is set and no frame is fed, so no file is made.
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
