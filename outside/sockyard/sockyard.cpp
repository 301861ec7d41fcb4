// The exported interface; the work is done by CSockyard.
#include "sockyard.h"
#include "exportguard.h"
#include "iobufferpool.h"
#include "yard.h"

int SOCKYARD_API SOCKYARD_Initialize(void)
try {
    return CSockyard::Instance().Initialize();
}
// The argument is 1 in functions returning int and 0 in the two returning a handle.
VX_EXPORT_CATCH(1)

int SOCKYARD_API SOCKYARD_UnInitialize(void)
try {
    return CSockyard::Instance().UnInitialize();
}
VX_EXPORT_CATCH(1)

int SOCKYARD_API SOCKYARD_StartSockyard(int buffers, int maxConnections)
try {
    return CSockyard::Instance().Start(buffers, maxConnections);
}
VX_EXPORT_CATCH(1)

int SOCKYARD_API SOCKYARD_StopSockyard(void)
try {
    return CSockyard::Instance().Stop();
}
VX_EXPORT_CATCH(1)

SOCKYARD_HANDLE SOCKYARD_API SOCKYARD_OpenUdpListen(void)
try {
    return CSockyard::Instance().OpenUdp();
}
VX_EXPORT_CATCH(0)

SOCKYARD_HANDLE SOCKYARD_API SOCKYARD_OpenConnect(void)
try {
    // Starts unbound, and the I/O thread polls only open connections, so no data flows in that
    // state.
    return CSockyard::Instance().OpenTcp();
}
VX_EXPORT_CATCH(0)

int SOCKYARD_API SOCKYARD_BindTcpConn(SOCKYARD_HANDLE conn, SOCKET sock)
try {
    return CSockyard::Instance().Bind(conn, sock);
}
VX_EXPORT_CATCH(1)

int SOCKYARD_API SOCKYARD_CloseConnect(SOCKYARD_HANDLE conn)
try {
    // The three close functions make this same call; the kind of handle is not checked here.
    return CSockyard::Instance().Close(conn);
}
VX_EXPORT_CATCH(1)

int SOCKYARD_API SOCKYARD_CloseTcpConn(SOCKYARD_HANDLE conn)
try {
    return CSockyard::Instance().Close(conn);
}
VX_EXPORT_CATCH(1)

int SOCKYARD_API SOCKYARD_CloseUdpListen(SOCKYARD_HANDLE conn)
try {
    return CSockyard::Instance().Close(conn);
}
VX_EXPORT_CATCH(1)

int SOCKYARD_API SOCKYARD_SetConnRecvDataCB(SOCKYARD_HANDLE conn, void* user, SOCKYARD_RECVDATA_CB cb)
try {
    // The callback's data lies in a receive buffer that its I/O thread reuses for other
    // connections, so copy what must outlive the call.
    return CSockyard::Instance().SetRecvCallback(conn, user, cb);
}
VX_EXPORT_CATCH(1)

int SOCKYARD_API SOCKYARD_SetConnSendCompleteCB(SOCKYARD_HANDLE conn, void* user, SOCKYARD_SENDCOMPLETE_CB cb)
try {
    // Tells that the socket took the whole buffer, not that the peer got it. The block is recycled
    // once the callback returns.
    return CSockyard::Instance().SetSendCompleteCallback(conn, user, cb);
}
VX_EXPORT_CATCH(1)

int SOCKYARD_API SOCKYARD_SetConnDisConnectCB(SOCKYARD_HANDLE conn, void* user, SOCKYARD_DISCONNECT_CB cb)
try {
    // Comes for TCP only, and not once a close was requested. The connection stays in its thread's
    // list until it is closed.
    return CSockyard::Instance().SetDisconnectCallback(conn, user, cb);
}
VX_EXPORT_CATCH(1)

int SOCKYARD_API SOCKYARD_SetConnFreeConnectCB(SOCKYARD_HANDLE conn, void* user, SOCKYARD_FREECONNECT_CB cb)
try {
    // The last callback of a connection: the handle is already forgotten, so it can free what user
    // points to.
    return CSockyard::Instance().SetFreeCallback(conn, user, cb);
}
VX_EXPORT_CATCH(1)

int SOCKYARD_API SOCKYARD_GetNetIOBuffer(NETIOBUFFER* buffer)
try {
    return CIoBufferPool::Instance().Attach(buffer);
}
VX_EXPORT_CATCH(1)

int SOCKYARD_API SOCKYARD_FreeNetIOBuffer(NETIOBUFFER* buffer)
try {
    // Refuses a block that a send has taken over, since its state is no longer kCaller.
    return CIoBufferPool::Instance().Release(buffer);
}
VX_EXPORT_CATCH(1)

int SOCKYARD_API SOCKYARD_SendTcpData(SOCKYARD_HANDLE conn, NETIOBUFFER* buffer)
try {
    return CSockyard::Instance().Send(conn, buffer, nullptr);
}
VX_EXPORT_CATCH(1)

int SOCKYARD_API SOCKYARD_SendUdpData(SOCKYARD_HANDLE conn, NETIOBUFFER* buffer, const sockaddr_in* peer)
try {
    // A null peer is what SOCKYARD_SendTcpData passes, so it is refused here; the caller still
    // holds the buffer.
    if (!peer)
        return 1;
    return CSockyard::Instance().Send(conn, buffer, peer);
}
VX_EXPORT_CATCH(1)
