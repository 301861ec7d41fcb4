/*
 * Runs a handle-based socket pool on a fixed set of I/O threads. An open call enters a connection
 * in the handle table and assigns it to a thread; later calls look the handle up, change the
 * connection under its own lock and wake it with Notify where there is work to do. Winsock must be
 * initialized before Start, and Start must succeed before a handle can be opened. The yard's mutex
 * guards the table and the start state, and is released before a connection's lock is taken or a
 * worker is stopped.
 */
#include "yard.h"
#include "tcphelpers.h"
#include <algorithm>
#include <cstring>
#include <new>

namespace {
// A few I/O threads: a slow callback holds up only the connections of its own thread.
constexpr int kIoThreads = 4;
// Sends queued on one connection and not yet made; beyond it a send is refused (a stalled peer).
constexpr size_t kMostQueuedSends = 512;
}

CSockyard& CSockyard::Instance()
{
    static CSockyard yard;
    return yard;
}

int CSockyard::Initialize()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 1;
    std::lock_guard<std::mutex> guard(m_mutex);
    ++m_nWinsockStarts;
    return 0;
}

// Refused on a pool thread, since the Stop below would have that thread wait for itself. Stop runs
// before the buffer pool is released because the I/O threads work with its blocks until they end.
// Each successful WSAStartup needs its own WSACleanup: after three successful Initialize calls the
// loop makes three cleanups. The count is zeroed under the lock, so a second call makes none.
int CSockyard::UnInitialize()
{
    if (IsPoolThread())
        return 1;
    Stop();
    CIoBufferPool::Instance().ReleaseAll();
    int starts;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        starts = m_nWinsockStarts;
        m_nWinsockStarts = 0;
    }
    while (starts-- > 0)
        WSACleanup();
    return 0;
}

int CSockyard::Start(int buffers, int maxConnections)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // A running pool is a success, but the buffer count and connection limit of this call are
    // ignored; new values take effect only after a Stop.
    if (m_bStarted)
        return 0;
    if (m_nWinsockStarts == 0 || maxConnections < 1)
        return 1;
    try {
        // Workers gather in a local vector, so the members stay untouched until all have started;
        // if one fails, those before it are stopped again.
        std::vector<std::shared_ptr<CIoWorker>> workers;
        for (int i = 0; i < kIoThreads; ++i) {
            auto worker = std::make_shared<CIoWorker>(this);
            if (!worker->Start()) {
                for (auto& w : workers)
                    w->Stop();
                return 1;
            }
            workers.push_back(worker);
        }
        m_vecWorkerIds.clear();
        for (auto& w : workers)
            m_vecWorkerIds.push_back(w->GetThreadId());
        m_vecWorkers.swap(workers);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // A negative buffer count reserves nothing: -5 becomes 0.
    CIoBufferPool::Instance().Reserve(std::max(0, buffers));
    m_nMaxConnections = static_cast<size_t>(maxConnections);
    m_bStarted = true;
    return 0;
}

// The ids are kept apart from the workers because Stop empties the worker vector while the threads
// still run. A callback made during shutdown is therefore still recognised as being on a pool
// thread.
bool CSockyard::IsPoolThread() const
{
    DWORD me = GetCurrentThreadId();
    return std::find(m_vecWorkerIds.begin(), m_vecWorkerIds.end(), me) != m_vecWorkerIds.end();
}

int CSockyard::Stop()
{
    std::vector<std::shared_ptr<CIoWorker>> workers;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (IsPoolThread())
            return 1;
        if (!m_bStarted)
            return 0;
        // Cleared before the workers are stopped, so that Register takes no new connection while
        // the pool shuts down. A second Stop in that time returns 0 at once, without waiting for
        // the first.
        m_bStarted = false;
        // Moved out so that the workers can be stopped without the lock, which their threads need
        // in Forget; holding it here would deadlock.
        workers.swap(m_vecWorkers);
    }
    // Each thread finishes its connections (free notices) before it ends; they take the lock to forget them.
    for (auto& w : workers)
        w->Stop();
    std::lock_guard<std::mutex> guard(m_mutex);
    m_mapConns.clear();
    m_vecWorkerIds.clear();
    return 0;
}

// Returns 0 for failure, which is no valid handle because numbering starts at 1. The caller keeps
// ownership of the socket in that case, as OpenUdp shows by closing it.
SOCKYARD_HANDLE CSockyard::Register(bool tcp, SOCKET sock)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_bStarted || m_mapConns.size() >= m_nMaxConnections)
        return 0;
    try {
        // Connections are dealt out in turn: with four workers the first goes to index 0, the
        // fourth to 3 and the fifth to 0 again. A connection is given its thread here, at
        // creation.
        std::shared_ptr<CIoWorker> worker = m_vecWorkers[m_nNextWorker++ % m_vecWorkers.size()];
        SOCKYARD_HANDLE handle = m_hNext;
        auto conn = std::make_shared<CPoolConnection>(handle, tcp, sock, worker);
        m_mapConns[handle] = conn;
        ++m_hNext;
        worker->Adopt(conn);
        return handle;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

SOCKYARD_HANDLE CSockyard::OpenUdp()
{
    SOCKET sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (sock == INVALID_SOCKET)
        return 0;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // No port is set, so the system picks a free one; the local port is fixed before the first
    // send.
    if (bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 || SetNonBlocking(sock) != 0) {
        closesocket(sock);
        return 0;
    }
    SOCKYARD_HANDLE handle = Register(false, sock);
    if (!handle)
        closesocket(sock);
    return handle;
}

// A TCP handle starts without a socket, so callbacks can be set before Bind supplies the connected
// one.
SOCKYARD_HANDLE CSockyard::OpenTcp() { return Register(true, INVALID_SOCKET); }

// The shared pointer keeps the connection alive for the caller even if an I/O thread forgets the
// handle right after the lock is released.
std::shared_ptr<CPoolConnection> CSockyard::Find(SOCKYARD_HANDLE handle)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_mapConns.find(handle);
    return it == m_mapConns.end() ? nullptr : it->second;
}

void CSockyard::Forget(SOCKYARD_HANDLE handle)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_mapConns.erase(handle);
}

int CSockyard::Bind(SOCKYARD_HANDLE handle, SOCKET sock)
{
    std::shared_ptr<CPoolConnection> conn = Find(handle);
    if (!conn || !conn->m_bTcp || sock == INVALID_SOCKET)
        return 1;
    {
        std::lock_guard<std::mutex> guard(conn->m_mutex);
        // A connection takes a socket once, and not after a close request. On each failure here
        // the socket is not stored and stays with the caller.
        if (conn->m_eState != CPoolConnection::kUnbound || conn->m_bCloseRequested)
            return 1;
        // A connect may have left an event selection on the socket; the pool polls it instead.
        WSAEventSelect(sock, nullptr, 0);
        if (SetNonBlocking(sock) != 0)
            return 1;
        conn->m_sock = sock;
        conn->m_eState = CPoolConnection::kOpen;
    }
    conn->Notify();
    return 0;
}

// Only leaves a request and wakes the connection. The handle stays in the table until Forget, so a
// repeated Close can still return 0.
int CSockyard::Close(SOCKYARD_HANDLE handle)
{
    std::shared_ptr<CPoolConnection> conn = Find(handle);
    if (!conn)
        return 1;
    {
        std::lock_guard<std::mutex> guard(conn->m_mutex);
        conn->m_bCloseRequested = true;
    }
    conn->Notify();
    return 0;
}

int CSockyard::SetRecvCallback(SOCKYARD_HANDLE handle, void* user, SOCKYARD_RECVDATA_CB callback)
{
    std::shared_ptr<CPoolConnection> conn = Find(handle);
    if (!conn)
        return 1;
    // User pointer and function change together under the lock, so a reader holding it never sees
    // one without its match. The other three setters do the same.
    std::lock_guard<std::mutex> guard(conn->m_mutex);
    conn->m_pRecvUser = user;
    conn->m_pfnRecv = callback;
    return 0;
}

int CSockyard::SetSendCompleteCallback(SOCKYARD_HANDLE handle, void* user, SOCKYARD_SENDCOMPLETE_CB callback)
{
    std::shared_ptr<CPoolConnection> conn = Find(handle);
    if (!conn)
        return 1;
    std::lock_guard<std::mutex> guard(conn->m_mutex);
    conn->m_pSendUser = user;
    conn->m_pfnSendComplete = callback;
    return 0;
}

int CSockyard::SetDisconnectCallback(SOCKYARD_HANDLE handle, void* user, SOCKYARD_DISCONNECT_CB callback)
{
    std::shared_ptr<CPoolConnection> conn = Find(handle);
    if (!conn)
        return 1;
    std::lock_guard<std::mutex> guard(conn->m_mutex);
    conn->m_pDisconnectUser = user;
    conn->m_pfnDisconnect = callback;
    return 0;
}

int CSockyard::SetFreeCallback(SOCKYARD_HANDLE handle, void* user, SOCKYARD_FREECONNECT_CB callback)
{
    std::shared_ptr<CPoolConnection> conn = Find(handle);
    if (!conn)
        return 1;
    std::lock_guard<std::mutex> guard(conn->m_mutex);
    conn->m_pFreeUser = user;
    conn->m_pfnFree = callback;
    return 0;
}

// The peer tells the protocol: UDP needs one and TCP must have none, or the send is refused. A
// return of 0 means queued, not sent.
int CSockyard::Send(SOCKYARD_HANDLE handle, NETIOBUFFER* buffer, const sockaddr_in* peer)
{
    if (!buffer || buffer->wLength == 0 || buffer->wLength > SOCKYARD_IOBUFFER_BYTES)
        return 1;
    bool udp = peer != nullptr;
    if (udp && peer->sin_family != AF_INET)
        return 1;
    std::shared_ptr<CPoolConnection> conn = Find(handle);
    if (!conn || conn->m_bTcp == udp)
        return 1;
    CIoBlock* block = CIoBufferPool::Instance().TakeOver(buffer);
    if (!block)
        return 1;
    {
        std::lock_guard<std::mutex> guard(conn->m_mutex);
        bool open = conn->m_eState == CPoolConnection::kOpen && !conn->m_bCloseRequested;
        // The state is checked under the same lock as the push, so no send is queued after a close
        // request. With 511 waiting one more fits; with 512 the block is handed back and the
        // caller's buffer is left as it was.
        if (!open || conn->m_queSend.size() >= kMostQueuedSends) {
            CIoBufferPool::Instance().HandBack(block);
            return 1;
        }
        CPoolConnection::CPendingSend item{};
        item.pBlock = block;
        item.wLength = buffer->wLength;
        item.uOffset = 0;
        if (udp) {
            item.peer = *peer;
            conn->m_peer = *peer;
            conn->m_bHasPeer = true;
        }
        try {
            conn->m_queSend.push_back(item);
        } catch (const std::bad_alloc&) {
            CIoBufferPool::Instance().HandBack(block);
            return 1;
        }
    }
    // The queue owns the block now; clearing the caller's structure removes its reference, so the
    // block can't be used or released twice. Failed sends skip this.
    std::memset(buffer, 0, sizeof(*buffer));
    conn->Notify();
    return 0;
}
