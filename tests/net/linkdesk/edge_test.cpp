// The edge of every linkdesk export: a handle that is null, closed already or not one of the
// family's own is refused with 1 and never used; running out of memory fails an Open with a null
// handle; an exception inside an export ends as its failure, not in the host.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "allocfault.h"
#include "linkdesk.h"

namespace {
struct Family {
    const char* name;
    int (*open)(LINKDESK_HANDLE*);
    // A call on the handle that gives 0 only for a live handle of this family.
    int (*probe)(LINKDESK_HANDLE);
    int (*close)(LINKDESK_HANDLE);
};

const Family kFamilies[] = {
    {"app information download", [](LINKDESK_HANDLE* h) { return LINKDESK_DOWNOpenAppInfo(h); },
     [](LINKDESK_HANDLE h) { return LINKDESK_DOWNRegAppInfoCB(h, nullptr, nullptr); },
     [](LINKDESK_HANDLE h) { return LINKDESK_DOWNCloseAppInfo(h); }},
    {"device list download", [](LINKDESK_HANDLE* h) { return LINKDESK_DEVOpenDevDownEx(h); },
     [](LINKDESK_HANDLE h) { return LINKDESK_DEVSetCharEx(h, 0); },
     [](LINKDESK_HANDLE h) { return LINKDESK_DEVCloseDevDownEx(h); }},
    {"user information download", [](LINKDESK_HANDLE* h) { return LINKDESK_DEVOpenUserInfoDown(h); },
     [](LINKDESK_HANDLE h) { return LINKDESK_DEVSetUserInfoConfigDown(h, 0); },
     [](LINKDESK_HANDLE h) { return LINKDESK_DEVCloseUserInfoDown(h); }},
    {"alarm query", [](LINKDESK_HANDLE* h) { return LINKDESK_OpenAlarmQuery(h, 0, 0); },
     [](LINKDESK_HANDLE h) { return LINKDESK_SetAlarmQueryMsgCB(h, nullptr, nullptr); },
     [](LINKDESK_HANDLE h) { return LINKDESK_CloseAlarmQuery(h); }},
    {"status poll", [](LINKDESK_HANDLE* h) { return LINKDESK_VSOpenVehiStatus(h); },
     [](LINKDESK_HANDLE h) { return LINKDESK_VSSetStatusCB(h, nullptr, nullptr); },
     [](LINKDESK_HANDLE h) { return LINKDESK_VSCloseVehiStatus(h); }},
    {"running state", [](LINKDESK_HANDLE* h) { return LINKDESK_VROpenVehiRun(h); },
     [](LINKDESK_HANDLE h) { return LINKDESK_VRSetRunningCB(h, nullptr, nullptr); },
     [](LINKDESK_HANDLE h) { return LINKDESK_VRCloseVehiRun(h); }},
    {"alarm subscription", [](LINKDESK_HANDLE* h) { return LINKDESK_VAOpenVehiAlarm(h); },
     [](LINKDESK_HANDLE h) { return LINKDESK_VASetAlarmInfoCB(h, nullptr, nullptr); },
     [](LINKDESK_HANDLE h) { return LINKDESK_VACloseVehiAlarm(h); }},
    {"parameter upload", [](LINKDESK_HANDLE* h) { return LINKDESK_ULOpenDevParamFile(h, "param.bin"); },
     [](LINKDESK_HANDLE h) { return LINKDESK_ULSetUploadMsgCB(h, nullptr, nullptr); },
     [](LINKDESK_HANDLE h) { return LINKDESK_ULCloseUpload(h); }},
    {"configuration set", [](LINKDESK_HANDLE* h) { return LINKDESK_ULOpenSetDevCfg(h, "DEV", 0, "text"); },
     [](LINKDESK_HANDLE h) { return LINKDESK_ULSetSetDCfgMsgCB(h, nullptr, nullptr); },
     [](LINKDESK_HANDLE h) { return LINKDESK_ULCloseSetDevCfg(h); }},
    {"configuration download", [](LINKDESK_HANDLE* h) { return LINKDESK_DLOpenGetDevCfg(h, "DEV"); },
     [](LINKDESK_HANDLE h) { return LINKDESK_DLSetGetDCfgDataCB(h, nullptr, nullptr); },
     [](LINKDESK_HANDLE h) { return LINKDESK_DLCloseGetDevCfg(h); }},
};

// An address no export handed out; were it ever cast and used, the program would fault.
LINKDESK_HANDLE const kWild = reinterpret_cast<LINKDESK_HANDLE>(static_cast<uintptr_t>(0x10));

TEST(LinkdeskEdge, HandlesThatAreNotLiveAreRefused)
{
    std::vector<LINKDESK_HANDLE> live;
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(1, f.probe(nullptr));
        EXPECT_EQ(1, f.close(nullptr));
        EXPECT_EQ(1, f.probe(kWild));
        EXPECT_EQ(1, f.close(kWild));

        LINKDESK_HANDLE stale = nullptr;
        ASSERT_EQ(0, f.open(&stale));
        ASSERT_NE(nullptr, stale);
        EXPECT_EQ(0, f.probe(stale));
        EXPECT_EQ(0, f.close(stale));
        EXPECT_EQ(1, f.probe(stale));
        EXPECT_EQ(1, f.close(stale)) << "a second close";

        LINKDESK_HANDLE handle = nullptr;
        ASSERT_EQ(0, f.open(&handle));
        live.push_back(handle);
    }
    // Every family's handle offered to every other family.
    for (size_t owner = 0; owner < live.size(); ++owner) {
        for (size_t other = 0; other < live.size(); ++other) {
            if (owner == other)
                continue;
            SCOPED_TRACE(std::string(kFamilies[owner].name) + " offered as " + kFamilies[other].name);
            EXPECT_EQ(1, kFamilies[other].probe(live[owner]));
            EXPECT_EQ(1, kFamilies[other].close(live[owner]));
        }
    }
    for (size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE(kFamilies[i].name);
        EXPECT_EQ(0, kFamilies[i].probe(live[i])) << "still live after the foreign calls";
        EXPECT_EQ(0, kFamilies[i].close(live[i]));
    }
}

TEST(LinkdeskEdge, AnAnswerThatWasNotHandedOutIsNotFreed)
{
    MCAnswer forged = {};
    EXPECT_EQ(1, LINKDESK_MCReleaseMsg(&forged));
    EXPECT_EQ(1, LINKDESK_MCReleaseMsg(nullptr));
}

TEST(LinkdeskEdge, NoMemoryFailsEveryOpenWithANullHandle)
{
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        LINKDESK_HANDLE handle = kWild;
        int result = 0, failed = 0;
        {
            CAllocationFault fault;
            result = f.open(&handle);
            failed = fault.Failed();
        }
        EXPECT_GT(failed, 0);
        EXPECT_EQ(1, result);
        EXPECT_EQ(nullptr, handle);
    }
}

TEST(LinkdeskEdge, AnExceptionInsideAnExportIsItsFailure)
{
    LINKDESK_HANDLE handle = nullptr;
    ASSERT_EQ(0, LINKDESK_OpenUserTransparent(&handle));
    const char body[64] = "a request body that must be copied";
    int result = 0, failed = 0;
    {
        CAllocationFault fault;
        result = LINKDESK_SetUserTransData(handle, body, sizeof(body));
        failed = fault.Failed();
    }
    EXPECT_GT(failed, 0) << "the copy of the body threw std::bad_alloc";
    EXPECT_EQ(1, result);
    EXPECT_EQ(0, LINKDESK_SetUserTransData(handle, body, sizeof(body)));
    EXPECT_EQ(0, LINKDESK_CloseUserTransparent(handle));
}
}  // namespace
