#include "ioworker.h"
#include <algorithm>
#include <cstring>
#include "tcphelpers.h"
#include "yard.h"

namespace {
// Safety net only: every change of work wakes the thread through its wake socket.
constexpr INT kPollTimeoutMs = 1000;
// Datagrams read from one endpoint per round, so one busy endpoint cannot starve the others.
constexpr int kDatagramsPerRound = 32;
// Under Wine every poll and every receive is a round trip to the wineserver, which costs more than the
// data. After a round that received data the thread lets the next data gather for this long before it
// polls again: each poll then finds many sockets ready and each receive takes what came meanwhile. This
// is the bound on how long received bytes wait in the socket (a live picture comes every 40 ms).
constexpr int kGatherMs = 10;
// One receive takes up to this much; it is handed on in pieces of one I/O buffer.
constexpr int kReceiveBytes = 256 * 1024;
// Full receives in a row from one connection per round before the others get their turn.
constexpr int kReceivesPerRound = 4;
// How long a closed connection that sent a goodbye waits for the peer to close. Closing at once with
// the peer's data unread resets the connection, and a peer busy sending (a live stream) then loses the
// goodbye it had not read yet.
constexpr ULONGLONG kLingerMs = 2000;

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

NETIOBUFFER DescribeData(char* data, int length)
{
    NETIOBUFFER d{};
    d.pData = data;
    d.wCapacity = static_cast<uint16_t>(SOCKYARD_IOBUFFER_BYTES);
    d.wLength = static_cast<uint16_t>(length);
    return d;
}
}

CIoWorker::CIoWorker(CSockyard* yard)
    : m_pYard(yard), m_wake(INVALID_SOCKET), m_wakeAddress(), m_bWakePending(false), m_bStop(false),
      m_vecReceive(kReceiveBytes)
{
}

CIoWorker::~CIoWorker()
{
    if (m_wake != INVALID_SOCKET)
        closesocket(m_wake);
}

int CIoWorker::Start()
{
    m_wake = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (m_wake == INVALID_SOCKET)
        return 0;
    m_wakeAddress.sin_family = AF_INET;
    m_wakeAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_wakeAddress.sin_port = 0;
    int length = sizeof(m_wakeAddress);
    if (bind(m_wake, reinterpret_cast<sockaddr*>(&m_wakeAddress), sizeof(m_wakeAddress)) != 0 ||
        getsockname(m_wake, reinterpret_cast<sockaddr*>(&m_wakeAddress), &length) != 0 || SetNonBlocking(m_wake) != 0)
        return 0;
    return m_thread.Start(&CIoWorker::ThreadProc, this);
}

void CIoWorker::Stop()
{
    m_bStop.store(true);
    m_bWakePending.store(false);
    Wake();
    m_thread.Stop(10000);
}

void CIoWorker::Adopt(const std::shared_ptr<CPoolConnection>& conn)
{
    {
        std::lock_guard<std::mutex> guard(m_inboxMutex);
        m_vecInbox.push_back(conn);
    }
    Wake();
}

void CIoWorker::Wake()
{
    // The thread itself (a callback sending or closing) looks at every connection before it polls again.
    if (GetCurrentThreadId() == m_thread.GetThreadId() && !m_bStop.load())
        return;
    // One datagram in flight is enough: the thread looks at every connection after waking.
    if (m_bWakePending.exchange(true))
        return;
    char byte = 1;
    sendto(m_wake, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&m_wakeAddress), sizeof(m_wakeAddress));
}

void CIoWorker::DrainWake()
{
    // Cleared only after draining: a wake sent while draining could be read here and leave the flag set
    // with no datagram on its way, and every later wake would then be swallowed. The work a suppressed
    // wake announces is looked at after this, at the top of the loop.
    char bytes[16];
    while (recv(m_wake, bytes, sizeof(bytes), 0) > 0) {
    }
    m_bWakePending.store(false);
}

uint32_t CIoWorker::ThreadProc(void* self)
{
    static_cast<CIoWorker*>(self)->Loop();
    return 0;
}

void CIoWorker::AdoptInbox()
{
    std::lock_guard<std::mutex> guard(m_inboxMutex);
    for (auto& conn : m_vecInbox) {
        conn->m_bAttention.store(true);
        m_vecConns.push_back(conn);
    }
    m_vecInbox.clear();
}

void CIoWorker::HandleAttention()
{
    for (size_t i = 0; i < m_vecConns.size();) {
        std::shared_ptr<CPoolConnection> conn = m_vecConns[i];
        if (conn->m_bAttention.exchange(false) && !HandleRequests(conn)) {
            m_vecConns[i] = m_vecConns.back();
            m_vecConns.pop_back();
            continue;
        }
        ++i;
    }
}

void CIoWorker::Loop()
{
    std::vector<WSAPOLLFD> fds;
    std::vector<std::shared_ptr<CPoolConnection>> polled;
    bool gather = false;
    ULONGLONG polledAt = 0;
    for (;;) {
        if (gather) {
            // A plain sleep is spent in this process; a wait on the sockets would go to the wineserver.
            ULONGLONG elapsed = GetTickCount64() - polledAt;
            if (elapsed < static_cast<ULONGLONG>(kGatherMs))
                Sleep(static_cast<DWORD>(kGatherMs - elapsed));
        }
        AdoptInbox();
        if (m_bStop.load()) {
            // Connections opened while stopping reach the inbox under the yard's lock before the stop.
            for (auto& conn : m_vecConns)
                Finish(conn);
            m_vecConns.clear();
            CloseLingering(true);
            return;
        }
        HandleAttention();

        fds.clear();
        polled.clear();
        WSAPOLLFD wake{};
        wake.fd = m_wake;
        wake.events = POLLRDNORM;
        fds.push_back(wake);
        for (auto& conn : m_vecConns) {
            std::lock_guard<std::mutex> guard(conn->m_mutex);
            if (conn->m_eState != CPoolConnection::kOpen || conn->m_bCloseRequested)
                continue;
            WSAPOLLFD fd{};
            fd.fd = conn->m_sock;
            fd.events = POLLRDNORM;
            if (!conn->m_queSend.empty())
                fd.events |= POLLWRNORM;
            fds.push_back(fd);
            polled.push_back(conn);
        }
        const size_t lingerAt = fds.size();
        for (const CLingering& item : m_vecLingering) {
            WSAPOLLFD fd{};
            fd.fd = item.sock;
            fd.events = POLLRDNORM;
            fds.push_back(fd);
        }

        int ready = WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), PollTimeout());
        polledAt = GetTickCount64();
        gather = false;
        if (ready == SOCKET_ERROR) {
            Sleep(1);  // not expected; never spin on it
            continue;
        }
        if (fds[0].revents)
            DrainWake();
        for (size_t i = 1; i < lingerAt; ++i) {
            if (fds[i].revents && Service(polled[i - 1], fds[i].revents))
                gather = true;
        }
        ServeLingering(fds.data() + lingerAt, fds.size() - lingerAt);
        CloseLingering(false);
        // Sends and closes the callbacks asked for go out now, not after the gathering pause.
        HandleAttention();
    }
}

bool CIoWorker::HandleRequests(const std::shared_ptr<CPoolConnection>& conn)
{
    bool close;
    bool sends;
    {
        std::lock_guard<std::mutex> guard(conn->m_mutex);
        close = conn->m_bCloseRequested;
        sends = conn->m_eState == CPoolConnection::kOpen && !conn->m_queSend.empty();
    }
    if (close) {
        Finish(conn);
        return false;
    }
    if (sends)
        Flush(conn);
    return true;
}

bool CIoWorker::Service(const std::shared_ptr<CPoolConnection>& conn, short events)
{
    bool received = false;
    if (events & (POLLRDNORM | POLLHUP | POLLERR | POLLNVAL))
        received = conn->m_bTcp ? ReceiveTcp(conn) : ReceiveUdp(conn);
    if (events & POLLWRNORM)
        Flush(conn);
    return received;
}

bool CIoWorker::ReceiveTcp(const std::shared_ptr<CPoolConnection>& conn)
{
    bool received = false;
    for (int round = 0; round < kReceivesPerRound; ++round) {
        SOCKET sock;
        {
            std::lock_guard<std::mutex> guard(conn->m_mutex);
            if (conn->m_eState != CPoolConnection::kOpen || conn->m_bCloseRequested)
                return received;
            sock = conn->m_sock;
        }
        int n = recv(sock, m_vecReceive.data(), kReceiveBytes, 0);
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
            return received;
        if (n <= 0) {
            Disconnect(conn);
            return received;
        }
        received = true;
        // Handed on in pieces of one I/O buffer, in order; a callback that closes its connection stops it.
        for (int at = 0; at < n; at += SOCKYARD_IOBUFFER_BYTES) {
            SOCKYARD_RECVDATA_CB callback;
            void* user;
            {
                std::lock_guard<std::mutex> guard(conn->m_mutex);
                if (conn->m_bCloseRequested)
                    return received;
                callback = conn->m_pfnRecv;
                user = conn->m_pRecvUser;
            }
            if (callback) {
                NETIOBUFFER data = DescribeData(m_vecReceive.data() + at, std::min(n - at, SOCKYARD_IOBUFFER_BYTES));
                callback(&data, conn->m_hHandle, user);
            }
        }
        // A receive that did not fill the buffer took what there was: asking again would only hear
        // "would block", one more round trip. The next poll says when more has come.
        if (n < kReceiveBytes)
            return received;
    }
    return received;
}

bool CIoWorker::ReceiveUdp(const std::shared_ptr<CPoolConnection>& conn)
{
    bool received = false;
    for (int i = 0; i < kDatagramsPerRound; ++i) {
        SOCKET sock;
        {
            std::lock_guard<std::mutex> guard(conn->m_mutex);
            if (conn->m_bCloseRequested)
                return received;
            sock = conn->m_sock;
        }
        sockaddr_in from{};
        int fromLength = sizeof(from);
        int n = recvfrom(sock, m_vecReceive.data(), SOCKYARD_IOBUFFER_BYTES, 0, reinterpret_cast<sockaddr*>(&from),
                         &fromLength);
        if (n == SOCKET_ERROR) {
            int error = WSAGetLastError();
            if (error == WSAEMSGSIZE)
                continue;    // larger than a buffer: dropped whole, never delivered cut
            return received;  // would block, or an ICMP error of an earlier send: nothing to read
        }
        received = true;
        SOCKYARD_RECVDATA_CB callback = nullptr;
        void* user = nullptr;
        {
            std::lock_guard<std::mutex> guard(conn->m_mutex);
            if (conn->m_bCloseRequested)
                return received;
            // Answers count only from the address and port the endpoint last sent to.
            if (conn->m_bHasPeer && SameAddress(conn->m_peer, from)) {
                callback = conn->m_pfnRecv;
                user = conn->m_pRecvUser;
            }
        }
        if (callback) {
            NETIOBUFFER data = DescribeData(m_vecReceive.data(), n);
            callback(&data, conn->m_hHandle, user);
        }
    }
    return received;
}

void CIoWorker::Flush(const std::shared_ptr<CPoolConnection>& conn)
{
    for (;;) {
        CPoolConnection::CPendingSend* item;
        SOCKET sock;
        {
            std::lock_guard<std::mutex> guard(conn->m_mutex);
            if (conn->m_eState != CPoolConnection::kOpen || conn->m_bCloseRequested || conn->m_queSend.empty())
                return;
            // Hosts only push at the back, which keeps this element in place.
            item = &conn->m_queSend.front();
            sock = conn->m_sock;
        }
        const char* data = item->pBlock->data + item->uOffset;
        int left = static_cast<int>(item->wLength - item->uOffset);
        int n = conn->m_bTcp
                    ? send(sock, data, left, 0)
                    : sendto(sock, data, left, 0, reinterpret_cast<const sockaddr*>(&item->peer), sizeof(item->peer));
        bool done;
        if (n == SOCKET_ERROR) {
            if (WSAGetLastError() == WSAEWOULDBLOCK)
                return;
            if (conn->m_bTcp) {
                Disconnect(conn);
                return;
            }
            done = false;  // a datagram that cannot go is dropped; the endpoint stays
        } else {
            item->uOffset += static_cast<uint32_t>(n);
            if (conn->m_bTcp && item->uOffset < item->wLength)
                continue;
            done = true;
        }
        CPoolConnection::CPendingSend sent = *item;
        SOCKYARD_SENDCOMPLETE_CB callback;
        void* user;
        {
            std::lock_guard<std::mutex> guard(conn->m_mutex);
            conn->m_queSend.pop_front();
            callback = done ? conn->m_pfnSendComplete : nullptr;
            user = conn->m_pSendUser;
        }
        if (callback) {
            NETIOBUFFER d = DescribeData(sent.pBlock->data, sent.wLength);
            callback(&d, conn->m_hHandle, user);
        }
        CIoBufferPool::Instance().Recycle(sent.pBlock);
    }
}

void CIoWorker::Disconnect(const std::shared_ptr<CPoolConnection>& conn)
{
    SOCKET sock;
    std::deque<CPoolConnection::CPendingSend> dropped;
    SOCKYARD_DISCONNECT_CB callback;
    void* user;
    {
        std::lock_guard<std::mutex> guard(conn->m_mutex);
        if (conn->m_eState != CPoolConnection::kOpen)
            return;
        conn->m_eState = CPoolConnection::kDisconnected;
        sock = conn->m_sock;
        conn->m_sock = INVALID_SOCKET;
        dropped.swap(conn->m_queSend);
        callback = conn->m_bCloseRequested ? nullptr : conn->m_pfnDisconnect;
        user = conn->m_pDisconnectUser;
    }
    if (sock != INVALID_SOCKET)
        CloseSocket(sock);
    for (auto& item : dropped)
        CIoBufferPool::Instance().Recycle(item.pBlock);
    if (callback)
        callback(user);
}

bool CIoWorker::SendWithoutWaiting(SOCKET sock, bool tcp, const std::deque<CPoolConnection::CPendingSend>& queue)
{
    for (const auto& item : queue) {
        const char* data = item.pBlock->data + item.uOffset;
        int left = static_cast<int>(item.wLength - item.uOffset);
        int n = tcp ? send(sock, data, left, 0)
                    : sendto(sock, data, left, 0, reinterpret_cast<const sockaddr*>(&item.peer), sizeof(item.peer));
        if (n != left)
            return false;
    }
    return true;
}

void CIoWorker::Linger(SOCKET sock)
{
    // The FIN follows the goodbye; the peer reads both before it sees the end.
    shutdown(sock, SD_SEND);
    m_vecLingering.push_back({sock, GetTickCount64() + kLingerMs});
}

void CIoWorker::ServeLingering(const WSAPOLLFD* fds, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (!fds[i].revents)
            continue;
        auto item = std::find_if(m_vecLingering.begin(), m_vecLingering.end(),
                                 [&](const CLingering& l) { return l.sock == fds[i].fd; });
        if (item == m_vecLingering.end())
            continue;
        int n;
        do {
            n = recv(item->sock, m_vecReceive.data(), static_cast<int>(m_vecReceive.size()), 0);
        } while (n == static_cast<int>(m_vecReceive.size()));
        // The peer's end, an error or a hang-up: nothing is left to wait for.
        if (n == 0 || (n < 0 && WSAGetLastError() != WSAEWOULDBLOCK) || (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)))
            item->deadline = 0;
    }
}

void CIoWorker::CloseLingering(bool all)
{
    const ULONGLONG now = GetTickCount64();
    for (size_t i = 0; i < m_vecLingering.size();) {
        if (all || m_vecLingering[i].deadline <= now) {
            CloseSocket(m_vecLingering[i].sock);
            m_vecLingering[i] = m_vecLingering.back();
            m_vecLingering.pop_back();
            continue;
        }
        ++i;
    }
}

INT CIoWorker::PollTimeout() const
{
    ULONGLONG timeout = kPollTimeoutMs;
    const ULONGLONG now = GetTickCount64();
    for (const CLingering& item : m_vecLingering)
        timeout = std::min<ULONGLONG>(timeout, item.deadline > now ? item.deadline - now : 0);
    return static_cast<INT>(timeout);
}

void CIoWorker::Finish(const std::shared_ptr<CPoolConnection>& conn)
{
    SOCKET sock;
    std::deque<CPoolConnection::CPendingSend> dropped;
    SOCKYARD_FREECONNECT_CB callback;
    void* user;
    bool open;
    {
        std::lock_guard<std::mutex> guard(conn->m_mutex);
        open = conn->m_eState == CPoolConnection::kOpen;
        conn->m_bCloseRequested = true;
        conn->m_eState = CPoolConnection::kDisconnected;
        sock = conn->m_sock;
        conn->m_sock = INVALID_SOCKET;
        dropped.swap(conn->m_queSend);
        callback = conn->m_pfnFree;
        user = conn->m_pFreeUser;
        conn->m_pfnRecv = nullptr;
        conn->m_pfnSendComplete = nullptr;
        conn->m_pfnDisconnect = nullptr;
        conn->m_pfnFree = nullptr;
    }
    // A send queued just before the close (a session's goodbye) still goes when the socket takes it at
    // once; nothing waits for it and no send-complete notice follows. An open TCP connection then ends
    // its side and keeps the socket until the peer closes, so what it sent last is read, not reset away.
    bool sent = open && sock != INVALID_SOCKET && SendWithoutWaiting(sock, conn->m_bTcp, dropped);
    if (sent && conn->m_bTcp)
        Linger(sock);
    else if (sock != INVALID_SOCKET)
        CloseSocket(sock);
    for (auto& item : dropped)
        CIoBufferPool::Instance().Recycle(item.pBlock);
    // The handle is gone before the notice, so nothing reaches this connection from its own free callback.
    m_pYard->Forget(conn->m_hHandle);
    if (callback)
        callback(user);
}
