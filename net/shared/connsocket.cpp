/*
 * Keeps one socket handle behind a lock, with INVALID_SOCKET meaning none, so closing twice does
 * no harm.
 */
#include "connsocket.h"
#include "tcphelpers.h"

CConnSocket::CConnSocket() : m_hSocket(INVALID_SOCKET) {}

CConnSocket::~CConnSocket() { Close(); }

bool CConnSocket::Attach(SOCKET sock, HANDLE stopEvent)
{
    CAutoLock guard(&m_lock);
    if (m_hSocket != INVALID_SOCKET)
        CloseSocket(m_hSocket);
    m_hSocket = INVALID_SOCKET;
    // Tested under the lock: a stop that sets the event and then calls Close is either seen here
    // or closes the socket stored below.
    if (stopEvent && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0) {
        CloseSocket(sock);
        return false;
    }
    m_hSocket = sock;
    return true;
}

SOCKET CConnSocket::Get()
{
    CAutoLock guard(&m_lock);
    return m_hSocket;
}

void CConnSocket::Close()
{
    CAutoLock guard(&m_lock);
    if (m_hSocket != INVALID_SOCKET) {
        CloseSocket(m_hSocket);
        m_hSocket = INVALID_SOCKET;
    }
}

bool CConnSocket::IsOpen()
{
    CAutoLock guard(&m_lock);
    return m_hSocket != INVALID_SOCKET;
}
