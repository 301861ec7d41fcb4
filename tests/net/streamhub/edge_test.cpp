// The edge of every streamhub export: a handle that is null, closed already or of another kind is
// refused with the export's documented code and never used; running out of memory fails an Open
// with a null handle; an exception inside an export ends as its failure, not in the host.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "edgetable.h"
#include "streamhub.h"

namespace {
using Family = EdgeFamily<STREAMHUB_HANDLE>;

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

TEST(StreamhubEdge, HandlesThatAreNotLiveAreRefused) { ExpectOnlyLiveHandlesAccepted(kFamilies, kWild); }

TEST(StreamhubEdge, NoMemoryFailsEveryOpenWithANullHandle) { ExpectOpensFailWithoutMemory(kFamilies, kWild); }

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
