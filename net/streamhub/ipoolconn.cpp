/*
 * Wraps one pool handle, TCP or UDP, and decides when it may close. Sends raise a pending count
 * and completions lower it, so a requested close waits until the count reaches zero or
 * CloseIfOverdue forces it. The static callbacks recover the object from the user pointer, update
 * stamps and counters, and forward to the virtual hooks. m_connLock guards the handle and must be
 * re-entrant, since CloseWhenSent and CloseIfOverdue call Close while holding it.
 */
#include "ipoolconn.h"
#include <cstring>
#include "processrun.h"
#include "timeutil.h"

CIPoolConn::CIPoolConn()
    : m_pOwner(nullptr), m_nRefCount(0), m_hConn(0), m_bTcp(0), m_bFreed(1), m_dwRecvStamp(GetTickNow()),
      m_dwSendStamp(GetTickNow()), m_nPendingSends(0), m_bCloseWhenSent(0), m_dwCloseAsked(0)
{
    memset(&m_peer, 0, sizeof(m_peer));
}

CIPoolConn::~CIPoolConn() { Close(); }

void CIPoolConn::SetOwner(CIOChannel* owner)
{
    {
        CAutoLock lock(&m_ownerLock);
        m_pOwner = owner;
        if (owner) {
            InterlockedIncrement(&m_nRefCount);
            return;
        }
        InterlockedDecrement(&m_nRefCount);
    }
    CloseWhenSent();
}

void CIPoolConn::CloseWhenSent()
{
    CAutoLock lock(&m_connLock);
    if (!m_hConn)
        return;
    m_dwCloseAsked = GetTickNow();
    InterlockedExchange(&m_bCloseWhenSent, 1);
    // Checked after the flag is set: a completion in between sees the flag or leaves the count at 0.
    if (m_nPendingSends <= 0)
        Close();
}

void CIPoolConn::CloseIfOverdue(uint32_t ms)
{
    CAutoLock lock(&m_connLock);
    if (m_hConn && m_bCloseWhenSent && HasTickElapsed(m_dwCloseAsked, ms))
        Close();
}

bool CIPoolConn::HasConnection()
{
    CAutoLock lock(&m_connLock);
    return m_hConn != 0;
}

int CIPoolConn::OpenUdp()
{
    CAutoLock lock(&m_connLock);
    if (m_hConn)
        return 0;
    m_hConn = SOCKYARD_OpenUdpListen();
    if (!m_hConn)
        return 1;
    m_bTcp = 0;
    RegisterCallbacks();
    return 0;
}

// Success is 1 here but 0 in OpenUdp. An object that already has a connection returns 0, leaving
// the new socket with the caller.
int CIPoolConn::OpenTcp(SOCKET sock)
{
    CAutoLock lock(&m_connLock);
    if (m_hConn)
        return 0;
    m_hConn = SOCKYARD_OpenConnect();
    if (!m_hConn)
        return 0;
    // Registered before the bind, so the first events on the socket already find their callbacks.
    // This also clears m_bFreed, so after a refused bind IsFreed() stays false until the free
    // notice arrives.
    RegisterCallbacks();
    if (SOCKYARD_BindTcpConn(m_hConn, sock) != 0) {
        SOCKYARD_CloseConnect(m_hConn);
        m_hConn = 0;
        return 0;
    }
    m_bTcp = 1;
    return 1;
}

// The zeroed handle makes a repeated call do nothing, and Send then refuses buffers. It does not
// wait for pending sends; use CloseWhenSent when the last data must still go out.
void CIPoolConn::Close()
{
    CAutoLock lock(&m_connLock);
    if (!m_hConn)
        return;
    if (m_bTcp)
        SOCKYARD_CloseTcpConn(m_hConn);
    else
        SOCKYARD_CloseUdpListen(m_hConn);
    m_hConn = 0;
    m_nPendingSends = 0;
    m_bCloseWhenSent = 0;
}

// Takes over the buffer in both outcomes, so the caller must not touch or free it afterwards.
// Without a connection the result stays 1 and the buffer is freed here.
int CIPoolConn::Send(NETIOBUFFER* buffer)
{
    m_dwSendStamp = GetTickNow();
    int result = 1;
    {
        CAutoLock lock(&m_connLock);
        if (m_hConn) {
            // Counted before the send: its completion may come before the call returns.
            InterlockedIncrement(&m_nPendingSends);
            result = m_bTcp ? SOCKYARD_SendTcpData(m_hConn, buffer) : SOCKYARD_SendUdpData(m_hConn, buffer, &m_peer);
            if (result != 0)
                InterlockedDecrement(&m_nPendingSends);
        }
    }
    if (result == 0)
        return 0;
    SOCKYARD_FreeNetIOBuffer(buffer);
    return 1;
}

void CIPoolConn::RegisterCallbacks()
{
    SOCKYARD_SetConnRecvDataCB(m_hConn, this, RecvDataCB);
    SOCKYARD_SetConnSendCompleteCB(m_hConn, this, SendCompleteCB);
    SOCKYARD_SetConnDisConnectCB(m_hConn, this, DisconnectCB);
    SOCKYARD_SetConnFreeConnectCB(m_hConn, this, FreeConnectCB);
    InterlockedExchange(&m_bFreed, 0);
}

int __stdcall CIPoolConn::RecvDataCB(NETIOBUFFER* data, uintptr_t extra, void* user)
{
    auto* self = static_cast<CIPoolConn*>(user);
    self->m_dwRecvStamp = GetTickNow();
    if (data && data->pData)
        self->OnRecvData(data->pData, data->wLength, extra);
    return 0;
}

int __stdcall CIPoolConn::SendCompleteCB(NETIOBUFFER* sent, uintptr_t extra, void* user)
{
    auto* self = static_cast<CIPoolConn*>(user);
    // The hook runs before the count drops, so this send still counts as pending while the hook
    // uses the buffer, and CloseWhenSent keeps waiting.
    self->OnSendComplete(sent, extra);
    if (InterlockedDecrement(&self->m_nPendingSends) <= 0 && self->m_bCloseWhenSent)
        self->Close();
    return 0;
}

int __stdcall CIPoolConn::DisconnectCB(void* user)
{
    auto* self = static_cast<CIPoolConn*>(user);
    DebugTrace("DoDisConnectCallBack");
    // The subclass hears of the loss first, while the handle is still held; Close then clears it.
    self->OnDisconnected();
    self->Close();
    return 0;
}

int __stdcall CIPoolConn::FreeConnectCB(void* user)
{
    auto* self = static_cast<CIPoolConn*>(user);
    DebugTrace("DoFreeConnectCallBack");
    InterlockedExchange(&self->m_bFreed, 1);
    return 0;
}
