// The edge of every linkdesk export: a handle that is null, closed already or not one of the
// family's own is refused with 1 and never used; running out of memory fails an Open with a null
// handle; an exception inside an export ends as its failure, not in the host.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "edgetable.h"
#include "linkdesk.h"

namespace {
using Family = EdgeFamily<LINKDESK_HANDLE>;

// A row holds a label, an open that writes the new handle, one call that uses a live handle
// without starting work, the close, and a number. The lambdas fit exports with different extra
// arguments (a null callback, a file name, a device name) to one signature per column, so both
// table tests can run the rows in a loop. Take the open, the use and the close of a row from the
// same family: a handle of another kind is meant to be refused.
const Family kFamilies[] = {
    {"app information download", [](LINKDESK_HANDLE* h) { return LINKDESK_DOWNOpenAppInfo(h); },
     [](LINKDESK_HANDLE h) { return LINKDESK_DOWNRegAppInfoCB(h, nullptr, nullptr); },
     [](LINKDESK_HANDLE h) { return LINKDESK_DOWNCloseAppInfo(h); }, 1},
    {"device list download", [](LINKDESK_HANDLE* h) { return LINKDESK_DEVOpenDevDownEx(h); },
     [](LINKDESK_HANDLE h) { return LINKDESK_DEVSetCharEx(h, 0); },
     [](LINKDESK_HANDLE h) { return LINKDESK_DEVCloseDevDownEx(h); }, 1},
    {"user information download", [](LINKDESK_HANDLE* h) { return LINKDESK_DEVOpenUserInfoDown(h); },
     [](LINKDESK_HANDLE h) { return LINKDESK_DEVSetUserInfoConfigDown(h, 0); },
     [](LINKDESK_HANDLE h) { return LINKDESK_DEVCloseUserInfoDown(h); }, 1},
    {"alarm query", [](LINKDESK_HANDLE* h) { return LINKDESK_OpenAlarmQuery(h, 0, 0); },
     [](LINKDESK_HANDLE h) { return LINKDESK_SetAlarmQueryMsgCB(h, nullptr, nullptr); },
     [](LINKDESK_HANDLE h) { return LINKDESK_CloseAlarmQuery(h); }, 1},
    {"status poll", [](LINKDESK_HANDLE* h) { return LINKDESK_VSOpenVehiStatus(h); },
     [](LINKDESK_HANDLE h) { return LINKDESK_VSSetStatusCB(h, nullptr, nullptr); },
     [](LINKDESK_HANDLE h) { return LINKDESK_VSCloseVehiStatus(h); }, 1},
    {"running state", [](LINKDESK_HANDLE* h) { return LINKDESK_VROpenVehiRun(h); },
     [](LINKDESK_HANDLE h) { return LINKDESK_VRSetRunningCB(h, nullptr, nullptr); },
     [](LINKDESK_HANDLE h) { return LINKDESK_VRCloseVehiRun(h); }, 1},
    {"alarm subscription", [](LINKDESK_HANDLE* h) { return LINKDESK_VAOpenVehiAlarm(h); },
     [](LINKDESK_HANDLE h) { return LINKDESK_VASetAlarmInfoCB(h, nullptr, nullptr); },
     [](LINKDESK_HANDLE h) { return LINKDESK_VACloseVehiAlarm(h); }, 1},
    {"parameter upload", [](LINKDESK_HANDLE* h) { return LINKDESK_ULOpenDevParamFile(h, "param.bin"); },
     [](LINKDESK_HANDLE h) { return LINKDESK_ULSetUploadMsgCB(h, nullptr, nullptr); },
     [](LINKDESK_HANDLE h) { return LINKDESK_ULCloseUpload(h); }, 1},
    {"configuration set", [](LINKDESK_HANDLE* h) { return LINKDESK_ULOpenSetDevCfg(h, "DEV", 0, "text"); },
     [](LINKDESK_HANDLE h) { return LINKDESK_ULSetSetDCfgMsgCB(h, nullptr, nullptr); },
     [](LINKDESK_HANDLE h) { return LINKDESK_ULCloseSetDevCfg(h); }, 1},
    {"configuration download", [](LINKDESK_HANDLE* h) { return LINKDESK_DLOpenGetDevCfg(h, "DEV"); },
     [](LINKDESK_HANDLE h) { return LINKDESK_DLSetGetDCfgDataCB(h, nullptr, nullptr); },
     [](LINKDESK_HANDLE h) { return LINKDESK_DLCloseGetDevCfg(h); }, 1},
};

// An address no export handed out; were it ever cast and used, the program would fault.
LINKDESK_HANDLE const kWild = reinterpret_cast<LINKDESK_HANDLE>(static_cast<uintptr_t>(0x10));

// kWild covers what a null check alone would miss. It is not null, but 0x10 lies in the lowest
// addresses, which Windows keeps unmapped, so reading through it faults at once instead of giving
// the expected 1.
TEST(LinkdeskEdge, HandlesThatAreNotLiveAreRefused) { ExpectOnlyLiveHandlesAccepted(kFamilies, kWild); }

TEST(LinkdeskEdge, AnAnswerThatWasNotHandedOutIsNotFreed)
{
    // A real, zeroed record on the stack: its memory is readable, so nothing but a record of the
    // answers handed out can tell it from a genuine one. Passing it on to a heap free would
    // corrupt the heap.
    MCAnswer forged = {};
    EXPECT_EQ(1, LINKDESK_MCReleaseMsg(&forged));
    EXPECT_EQ(1, LINKDESK_MCReleaseMsg(nullptr));
}

// Runs over the same rows as the test above, so a new family needs no more than its row to be
// covered by both.
TEST(LinkdeskEdge, NoMemoryFailsEveryOpenWithANullHandle) { ExpectOpensFailWithoutMemory(kFamilies, kWild); }

TEST(LinkdeskEdge, AnExceptionInsideAnExportIsItsFailure)
{
    LINKDESK_HANDLE handle = nullptr;
    ASSERT_EQ(0, LINKDESK_OpenUserTransparent(&handle));
    // sizeof passes all 64 bytes, the zeros after the text included. That is more than a
    // std::string keeps in place, so even a copy into one has to go to the heap.
    const char body[64] = "a request body that must be copied";
    int result = 0, failed = 0;
    {
        // The fault lives for this one call. The outcome is kept in plain ints and checked after
        // the brace, because the EXPECT macros may allocate themselves; Failed() has to be read
        // before the object goes out of scope.
        CAllocationFault fault;
        result = LINKDESK_SetUserTransData(handle, body, sizeof(body));
        failed = fault.Failed();
    }
    // Shows that the fault was really hit. Without it, the 1 below could come from some other
    // refusal and the test would prove nothing about exceptions.
    EXPECT_GT(failed, 0) << "the copy of the body threw std::bad_alloc";
    EXPECT_EQ(1, result);
    // The same handle and body are accepted once memory is back, so the failed call left the
    // object usable and it still closes normally.
    EXPECT_EQ(0, LINKDESK_SetUserTransData(handle, body, sizeof(body)));
    EXPECT_EQ(0, LINKDESK_CloseUserTransparent(handle));
}
}  // namespace
