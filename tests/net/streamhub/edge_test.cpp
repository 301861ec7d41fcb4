// The edge of every streamhub export: a handle that is null, closed already or of another kind is
// refused with the export's documented code and never used; running out of memory fails an Open
// with a null handle; an exception inside an export ends as its failure, not in the host.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "allocfault.h"
#include "streamhub.h"

namespace {
struct Family {
    const char* name;
    int (*open)(STREAMHUB_HANDLE*);
    // A call on the handle that gives 0 only for a live handle of this kind.
    int (*probe)(STREAMHUB_HANDLE);
    int (*close)(STREAMHUB_HANDLE);
    int refused;  // what close gives for a handle that is not live (0 for most channel kinds)
};

const Family kFamilies[] = {
    {"live video", [](STREAMHUB_HANDLE* h) { return STREAMHUB_OpenRealPlay("DEV", 1, 0, 0, 0, h); },
     [](STREAMHUB_HANDLE h) { return STREAMHUB_SetRealDecCallBack(h, nullptr, nullptr); },
     [](STREAMHUB_HANDLE h) { return STREAMHUB_CloseRealPlay(h); }, 0},
    {"listen", [](STREAMHUB_HANDLE* h) { return STREAMHUB_RAOpenRealAudio("DEV", 1, 0, 0, 0, h); },
     [](STREAMHUB_HANDLE h) { return STREAMHUB_RASetRAudioMsgCallBack(h, nullptr, nullptr); },
     [](STREAMHUB_HANDLE h) { return STREAMHUB_RACloseRealAudio(h); }, 0},
    {"snapshot", [](STREAMHUB_HANDLE* h) { return STREAMHUB_SNOpenSnapshot(h, "DEV", 1); },
     [](STREAMHUB_HANDLE h) { return STREAMHUB_SNSetSnapDataCB(h, nullptr, nullptr); },
     [](STREAMHUB_HANDLE h) { return STREAMHUB_SNCloseSnapshot(h); }, 0},
    {"broadcast", [](STREAMHUB_HANDLE* h) { return STREAMHUB_BCOpenBroadcast(h); },
     [](STREAMHUB_HANDLE h) { return STREAMHUB_BCSetBroadcastMsgCallBack(h, nullptr, nullptr); },
     [](STREAMHUB_HANDLE h) { return STREAMHUB_BCCloseBroadcast(h); }, 1},
    {"playback", [](STREAMHUB_HANDLE* h) { return STREAMHUB_PBOpenPlayBack(h); },
     [](STREAMHUB_HANDLE h) { return STREAMHUB_PBSetPlayMsgCallBack(h, nullptr, nullptr); },
     [](STREAMHUB_HANDLE h) { return STREAMHUB_PBClosePlayback(h); }, 0},
    {"record search", [](STREAMHUB_HANDLE* h) { return STREAMHUB_SFOpenSrchFile(h, "DEV", 1, 1); },
     [](STREAMHUB_HANDLE h) { return STREAMHUB_SFSetSearchMsgCB(h, nullptr, nullptr); },
     [](STREAMHUB_HANDLE h) { return STREAMHUB_SFCloseSearchFile(h); }, 1},
    {"file download", [](STREAMHUB_HANDLE* h) { return STREAMHUB_DFOpenDownFile(h, 0); },
     [](STREAMHUB_HANDLE h) { return STREAMHUB_DFSetDFileMsgCB(h, nullptr, nullptr); },
     [](STREAMHUB_HANDLE h) { return STREAMHUB_DFCloseDownFile(h); }, 1},
};

// A value no export handed out; were it ever cast and used, the program would fault.
const STREAMHUB_HANDLE kWild = 0x10;

TEST(StreamhubEdge, HandlesThatAreNotLiveAreRefused)
{
    std::vector<STREAMHUB_HANDLE> live;
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(1, f.probe(0));
        EXPECT_EQ(f.refused, f.close(0));
        EXPECT_EQ(1, f.probe(kWild));
        EXPECT_EQ(f.refused, f.close(kWild));

        STREAMHUB_HANDLE stale = 0;
        ASSERT_EQ(0, f.open(&stale));
        ASSERT_NE(0u, stale);
        EXPECT_EQ(0, f.probe(stale));
        EXPECT_EQ(0, f.close(stale));
        EXPECT_EQ(1, f.probe(stale));
        EXPECT_EQ(f.refused, f.close(stale)) << "a second close";

        STREAMHUB_HANDLE handle = 0;
        ASSERT_EQ(0, f.open(&handle));
        live.push_back(handle);
    }
    for (size_t owner = 0; owner < live.size(); ++owner) {
        for (size_t other = 0; other < live.size(); ++other) {
            if (owner == other)
                continue;
            SCOPED_TRACE(std::string(kFamilies[owner].name) + " offered as " + kFamilies[other].name);
            EXPECT_EQ(1, kFamilies[other].probe(live[owner]));
            EXPECT_EQ(kFamilies[other].refused, kFamilies[other].close(live[owner]));
        }
    }
    for (size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE(kFamilies[i].name);
        EXPECT_EQ(0, kFamilies[i].probe(live[i])) << "still live after the foreign calls";
        EXPECT_EQ(0, kFamilies[i].close(live[i]));
    }
}

TEST(StreamhubEdge, NoMemoryFailsEveryOpenWithANullHandle)
{
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        STREAMHUB_HANDLE handle = kWild;
        int result = 0, failed = 0;
        {
            CAllocationFault fault;
            result = f.open(&handle);
            failed = fault.Failed();
        }
        EXPECT_GT(failed, 0);
        EXPECT_EQ(1, result);
        EXPECT_EQ(0u, handle);
    }
}

TEST(StreamhubEdge, AnExceptionInsideAnExportIsItsFailure)
{
    STREAMHUB_HANDLE cast = 0;
    ASSERT_EQ(0, STREAMHUB_BCOpenBroadcast(&cast));
    const char* device = "A-DEVICE-NUMBER-LONGER-THAN-A-SHORT-STRING";
    int result = 0, failed = 0;
    {
        CAllocationFault fault;
        result = STREAMHUB_BCAddDevice(cast, device, 1);
        failed = fault.Failed();
    }
    EXPECT_GT(failed, 0) << "the device's key threw std::bad_alloc";
    EXPECT_EQ(1, result);
    EXPECT_EQ(0, STREAMHUB_BCAddDevice(cast, device, 1)) << "nothing was half added";
    EXPECT_EQ(0, STREAMHUB_BCCloseBroadcast(cast));
}
}  // namespace
