// The edge of sockyard's exports: a connection handle that is null, freed or never handed out is
// refused with 1 and never used; running out of memory fails an open with no handle and a buffer
// request with 1 and an empty descriptor.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include "edgetable.h"
#include "sockyard.h"

namespace {
int __stdcall SignalFreed(void* user)
{
    SetEvent(static_cast<HANDLE>(user));
    return 0;
}

// A closed connection stays known until its free notice; the table's close waits for it, after which
// the handle is stale.
int CloseAndWaitFreed(SOCKYARD_HANDLE handle)
{
    HANDLE freed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const bool watched = SOCKYARD_SetConnFreeConnectCB(handle, freed, SignalFreed) == 0;
    const int result = SOCKYARD_CloseConnect(handle);
    if (result == 0 && watched) {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(freed, 10000)) << "no free notice";
    }
    CloseHandle(freed);
    return result;
}

int ProbeConnection(SOCKYARD_HANDLE handle) { return SOCKYARD_SetConnRecvDataCB(handle, nullptr, nullptr); }

using Family = EdgeFamily<SOCKYARD_HANDLE>;
// One close serves every kind, so each kind is a table of its own.
const Family kTcp[] = {{"TCP connection",
                        [](SOCKYARD_HANDLE* h) {
                            *h = SOCKYARD_OpenConnect();
                            return *h ? 0 : 1;
                        },
                        ProbeConnection, CloseAndWaitFreed, 1}};
const Family kUdp[] = {{"UDP endpoint",
                        [](SOCKYARD_HANDLE* h) {
                            *h = SOCKYARD_OpenUdpListen();
                            return *h ? 0 : 1;
                        },
                        ProbeConnection, CloseAndWaitFreed, 1}};

// Handles count up from 1 and are never reused: this one was never handed out.
const SOCKYARD_HANDLE kWild = 0x7FFF0010;

class SockyardEdge : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, SOCKYARD_Initialize());
        ASSERT_EQ(0, SOCKYARD_StartSockyard(0, 64));
    }
    void TearDown() override
    {
        EXPECT_EQ(0, SOCKYARD_StopSockyard());
        EXPECT_EQ(0, SOCKYARD_UnInitialize());
    }
};
}  // namespace

TEST_F(SockyardEdge, HandlesThatAreNotLiveAreRefused)
{
    ExpectOnlyLiveHandlesAccepted(kTcp, kWild);
    ExpectOnlyLiveHandlesAccepted(kUdp, kWild);

    // Every other call on a connection refuses them too, and leaves the buffer with the caller.
    const SOCKYARD_HANDLE freed = [] {
        SOCKYARD_HANDLE h = SOCKYARD_OpenConnect();
        EXPECT_EQ(0, CloseAndWaitFreed(h));
        return h;
    }();
    NETIOBUFFER buffer{};
    ASSERT_EQ(0, SOCKYARD_GetNetIOBuffer(&buffer));
    buffer.wLength = 4;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    peer.sin_port = htons(9);
    for (SOCKYARD_HANDLE handle : {SOCKYARD_HANDLE(0), freed, kWild}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(1, SOCKYARD_BindTcpConn(handle, INVALID_SOCKET));
        EXPECT_EQ(1, SOCKYARD_SetConnSendCompleteCB(handle, nullptr, nullptr));
        EXPECT_EQ(1, SOCKYARD_SetConnDisConnectCB(handle, nullptr, nullptr));
        EXPECT_EQ(1, SOCKYARD_SetConnFreeConnectCB(handle, nullptr, nullptr));
        EXPECT_EQ(1, SOCKYARD_SendTcpData(handle, &buffer));
        EXPECT_EQ(1, SOCKYARD_SendUdpData(handle, &buffer, &peer));
        EXPECT_EQ(1, SOCKYARD_CloseTcpConn(handle));
        EXPECT_EQ(1, SOCKYARD_CloseUdpListen(handle));
    }
    EXPECT_EQ(0, SOCKYARD_FreeNetIOBuffer(&buffer)) << "the refused sends left the buffer with the caller";
}

TEST_F(SockyardEdge, NoMemoryFailsEveryOpenWithNoHandle)
{
    ExpectOpensFailWithoutMemory(kTcp, kWild);
    ExpectOpensFailWithoutMemory(kUdp, kWild);
}

TEST_F(SockyardEdge, NoMemoryForANewBufferIsRefusedWithAnEmptyDescriptor)
{
    NETIOBUFFER buffer{};
    int result = 0, failed = 0;
    {
        CAllocationFault fault;
        result = SOCKYARD_GetNetIOBuffer(&buffer);
        failed = fault.Failed();
    }
    EXPECT_GT(failed, 0) << "the pool started with no buffer made, so this one had to be made";
    EXPECT_EQ(1, result);
    EXPECT_EQ(nullptr, buffer.pData);
    ASSERT_EQ(0, SOCKYARD_GetNetIOBuffer(&buffer)) << "with memory again";
    EXPECT_EQ(0, SOCKYARD_FreeNetIOBuffer(&buffer));
}
