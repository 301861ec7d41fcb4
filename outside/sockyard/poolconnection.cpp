/*
 * Sets a connection's first state, unbound for TCP and open for UDP, and signals its I/O thread.
 */
#include "poolconnection.h"
#include "ioworker.h"

CPoolConnection::CPoolConnection(SOCKYARD_HANDLE handle, bool tcp, SOCKET sock, std::shared_ptr<CIoWorker> worker)
    : m_hHandle(handle), m_bTcp(tcp), m_pWorker(std::move(worker)), m_sock(sock), m_eState(tcp ? kUnbound : kOpen),
      m_bCloseRequested(false), m_peer(), m_bHasPeer(false), m_pRecvUser(nullptr), m_pfnRecv(nullptr),
      m_pSendUser(nullptr), m_pfnSendComplete(nullptr), m_pDisconnectUser(nullptr), m_pfnDisconnect(nullptr),
      m_pFreeUser(nullptr), m_pfnFree(nullptr), m_bAttention(false)
{
}

void CPoolConnection::Notify()
{
    // Set before the wake: a thread woken first could find no flag and poll again.
    m_bAttention.store(true);
    m_pWorker->Wake();
}
