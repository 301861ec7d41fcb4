// The exported interface; the work is done by CSockyard.
#include "sockyard.h"
#include "iobufferpool.h"
#include "yard.h"

int SOCKYARD_API SOCKYARD_Initialize(void) { return CSockyard::Instance().Initialize(); }
int SOCKYARD_API SOCKYARD_UnInitialize(void) { return CSockyard::Instance().UnInitialize(); }
int SOCKYARD_API SOCKYARD_StartSockyard(int buffers, int maxConnections)
{
    return CSockyard::Instance().Start(buffers, maxConnections);
}
int SOCKYARD_API SOCKYARD_StopSockyard(void) { return CSockyard::Instance().Stop(); }

SOCKYARD_HANDLE SOCKYARD_API SOCKYARD_OpenUdpListen(void) { return CSockyard::Instance().OpenUdp(); }
SOCKYARD_HANDLE SOCKYARD_API SOCKYARD_OpenConnect(void) { return CSockyard::Instance().OpenTcp(); }
int SOCKYARD_API SOCKYARD_BindTcpConn(SOCKYARD_HANDLE conn, SOCKET sock) { return CSockyard::Instance().Bind(conn, sock); }
int SOCKYARD_API SOCKYARD_CloseConnect(SOCKYARD_HANDLE conn) { return CSockyard::Instance().Close(conn); }
int SOCKYARD_API SOCKYARD_CloseTcpConn(SOCKYARD_HANDLE conn) { return CSockyard::Instance().Close(conn); }
int SOCKYARD_API SOCKYARD_CloseUdpListen(SOCKYARD_HANDLE conn) { return CSockyard::Instance().Close(conn); }

int SOCKYARD_API SOCKYARD_SetConnRecvDataCB(SOCKYARD_HANDLE conn, void* user, SOCKYARD_RECVDATA_CB cb)
{
    return CSockyard::Instance().SetRecvCallback(conn, user, cb);
}
int SOCKYARD_API SOCKYARD_SetConnSendCompleteCB(SOCKYARD_HANDLE conn, void* user, SOCKYARD_SENDCOMPLETE_CB cb)
{
    return CSockyard::Instance().SetSendCompleteCallback(conn, user, cb);
}
int SOCKYARD_API SOCKYARD_SetConnDisConnectCB(SOCKYARD_HANDLE conn, void* user, SOCKYARD_DISCONNECT_CB cb)
{
    return CSockyard::Instance().SetDisconnectCallback(conn, user, cb);
}
int SOCKYARD_API SOCKYARD_SetConnFreeConnectCB(SOCKYARD_HANDLE conn, void* user, SOCKYARD_FREECONNECT_CB cb)
{
    return CSockyard::Instance().SetFreeCallback(conn, user, cb);
}

int SOCKYARD_API SOCKYARD_GetNetIOBuffer(NETIOBUFFER* buffer) { return CIoBufferPool::Instance().Attach(buffer); }
int SOCKYARD_API SOCKYARD_FreeNetIOBuffer(NETIOBUFFER* buffer) { return CIoBufferPool::Instance().Release(buffer); }
int SOCKYARD_API SOCKYARD_SendTcpData(SOCKYARD_HANDLE conn, NETIOBUFFER* buffer)
{
    return CSockyard::Instance().Send(conn, buffer, nullptr);
}
int SOCKYARD_API SOCKYARD_SendUdpData(SOCKYARD_HANDLE conn, NETIOBUFFER* buffer, const sockaddr_in* peer)
{
    if (!peer)
        return 1;
    return CSockyard::Instance().Send(conn, buffer, peer);
}
