/*
 * Runs the sockets under the fake peers: a TCP listener with one worker thread per connection, a
 * UDP endpoint with a single reader thread, and helpers for sending, receiving and waiting. In
 * both classes Start binds, reads back the port and launches the thread, while Stop sets an event
 * that the loops check between selects of 20 ms. The receive helpers take a stop event too, so a
 * script waiting in them ends soon after it is set.
 */
#include "fakeservercore.h"

namespace {
sockaddr_in Loopback(uint16_t port, const char* address = "127.0.0.1")
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr(address);
    // Loopback only: a fake never listens on a real interface.
    if ((ntohl(a.sin_addr.s_addr) >> 24) != 127)
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

bool IsSet(HANDLE e) { return e && WaitForSingleObject(e, 0) == WAIT_OBJECT_0; }
}

// The event is manual-reset: one SetEvent is seen by the accept loop and by every handler, until
// Start resets it.
CFakeTcpListener::CFakeTcpListener()
    : m_listen(INVALID_SOCKET), m_port(0), m_hStop(CreateEvent(nullptr, TRUE, FALSE, nullptr)), m_nAccepted(0)
{
}

CFakeTcpListener::~CFakeTcpListener()
{
    // The threads still use the event, so they are joined before its handle is closed.
    Stop();
    CloseHandle(m_hStop);
}

bool CFakeTcpListener::Start(Handler handler, uint16_t port, const char* address)
{
    m_handler = std::move(handler);
    m_listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = Loopback(port, address);
    if (m_listen == INVALID_SOCKET || bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(m_listen, 16) != 0) {
        if (m_listen != INVALID_SOCKET)
            closesocket(m_listen);
        m_listen = INVALID_SOCKET;
        return false;
    }
    // With port 0 the system picks the port, so the real one is read back from the bound socket.
    int len = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    // An earlier Stop leaves the event set; without this the new loop would end at its first
    // check.
    ResetEvent(m_hStop);
    m_thread = std::thread([this] { AcceptLoop(); });
    return true;
}

// The order matters. Joining the accept thread first means m_conns and m_workers can no longer
// grow; the shutdown then wakes workers blocked in a receive, and sockets are closed only once
// those workers are joined. A handler must not call this, as it would join its own thread.
void CFakeTcpListener::Stop()
{
    SetEvent(m_hStop);
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard<std::mutex> g(m_mutex);
        for (SOCKET c : m_conns)
            shutdown(c, SD_BOTH);
    }
    for (auto& t : m_workers)
        if (t.joinable())
            t.join();
    m_workers.clear();
    {
        std::lock_guard<std::mutex> g(m_mutex);
        for (SOCKET c : m_conns)
            closesocket(c);
        m_conns.clear();
    }
    // The listening socket is marked invalid once closed, so a second Stop, such as the
    // destructor's, finds nothing left to do.
    if (m_listen != INVALID_SOCKET) {
        closesocket(m_listen);
        m_listen = INVALID_SOCKET;
    }
}

int CFakeTcpListener::Accepted() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_nAccepted;
}

void CFakeTcpListener::AcceptLoop()
{
    while (!IsSet(m_hStop)) {
        fd_set rs;
        FD_ZERO(&rs);
        FD_SET(m_listen, &rs);
        // 20,000 microseconds, the longest the loop sleeps before it looks at the stop event
        // again.
        timeval tv{0, 20000};
        if (select(0, &rs, nullptr, nullptr, &tv) <= 0)
            continue;
        SOCKET c = accept(m_listen, nullptr, nullptr);
        if (c == INVALID_SOCKET)
            continue;
        int index;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_conns.push_back(c);
            // Indexes start at 0 and run on after a Stop and a new Start, since the count is not
            // reset.
            index = m_nAccepted++;
        }
        m_workers.emplace_back([this, c, index] {
            m_handler(c, index);
            // Closing is left to Stop (under the list lock) so a handle is never closed twice;
            // the peer sees the end of the stream now.
            shutdown(c, SD_BOTH);
        });
    }
}

CFakeUdpEndpoint::CFakeUdpEndpoint()
    : m_sock(INVALID_SOCKET), m_port(0), m_hStop(CreateEvent(nullptr, TRUE, FALSE, nullptr))
{
}

CFakeUdpEndpoint::~CFakeUdpEndpoint()
{
    Stop();
    CloseHandle(m_hStop);
}

bool CFakeUdpEndpoint::Start(Handler handler, uint16_t port)
{
    m_handler = std::move(handler);
    m_sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in a = Loopback(port);
    if (m_sock == INVALID_SOCKET || bind(m_sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (m_sock != INVALID_SOCKET)
            closesocket(m_sock);
        m_sock = INVALID_SOCKET;
        return false;
    }
    int len = sizeof a;
    getsockname(m_sock, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    // Bursts of requests (a thousand reads at once) must not outrun this one reader.
    const int bytes = 4 << 20;
    setsockopt(m_sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
    ResetEvent(m_hStop);
    // Without a handler the endpoint only sends: no reader thread runs, and what arrives stays
    // unread.
    if (m_handler)
        m_thread = std::thread([this] { Loop(); });
    return true;
}

void CFakeUdpEndpoint::Stop()
{
    SetEvent(m_hStop);
    if (m_thread.joinable())
        m_thread.join();
    if (m_sock != INVALID_SOCKET) {
        closesocket(m_sock);
        m_sock = INVALID_SOCKET;
    }
}

bool CFakeUdpEndpoint::SendTo(const std::string& bytes, const sockaddr_in& to)
{
    return sendto(m_sock, bytes.data(), static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == static_cast<int>(bytes.size());
}

void CFakeUdpEndpoint::Loop()
{
    // Larger than the biggest UDP payload, so no datagram is cut short.
    char buffer[65536];
    while (!IsSet(m_hStop)) {
        fd_set rs;
        FD_ZERO(&rs);
        FD_SET(m_sock, &rs);
        timeval tv{0, 20000};
        if (select(0, &rs, nullptr, nullptr, &tv) <= 0)
            continue;
        sockaddr_in from{};
        int len = sizeof from;
        int n = recvfrom(m_sock, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // Errors must not end the loop: Windows can report an earlier send to a closed port as a
        // failure of recvfrom. Empty datagrams are dropped here as well.
        if (n <= 0)
            continue;
        m_handler(std::string(buffer, static_cast<size_t>(n)), from);
    }
}

namespace FakeIo {
// send may take only part of the data, so the loop goes on from the offset reached. An empty
// string succeeds without a call.
bool SendAll(SOCKET s, const std::string& bytes)
{
    size_t off = 0;
    while (off < bytes.size()) {
        int n = send(s, bytes.data() + off, static_cast<int>(bytes.size() - off), 0);
        if (n <= 0)
            return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

// Appends to `out` without clearing it. The time-out is checked after the select, so even a
// time-out of 0 makes one attempt.
int RecvSome(SOCKET s, std::string& out, uint32_t timeoutMs, HANDLE stop)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (IsSet(stop))
            return -1;
        fd_set rs;
        FD_ZERO(&rs);
        FD_SET(s, &rs);
        timeval tv{0, 20000};
        int r = select(0, &rs, nullptr, nullptr, &tv);
        if (r < 0)
            return -1;
        if (r > 0) {
            char buffer[8192];
            int n = recv(s, buffer, sizeof buffer, 0);
            if (n > 0)
                out.append(buffer, static_cast<size_t>(n));
            return n < 0 ? -1 : n;
        }
        // Unsigned subtraction survives the wrap of the tick counter: a start of 0xFFFFFFF0 and a
        // present value of 0x10 give 32 ms.
        if (GetTickCount() - start >= timeoutMs)
            return -1;
    }
}

// The time limit covers all n bytes together, not each piece. On false, `out` may hold the part
// that did arrive.
bool RecvExact(SOCKET s, size_t n, std::string& out, uint32_t timeoutMs, HANDLE stop)
{
    out.clear();
    DWORD start = GetTickCount();
    while (out.size() < n) {
        if (IsSet(stop) || GetTickCount() - start >= timeoutMs)
            return false;
        fd_set rs;
        FD_ZERO(&rs);
        FD_SET(s, &rs);
        timeval tv{0, 20000};
        int r = select(0, &rs, nullptr, nullptr, &tv);
        if (r < 0)
            return false;
        if (r == 0)
            continue;
        char buffer[8192];
        // Asks for no more than is missing, so bytes of the next message stay in the socket. For n
        // = 10000 the first receive takes at most 8192.
        size_t want = n - out.size();
        int got = recv(s, buffer, static_cast<int>(want < sizeof buffer ? want : sizeof buffer), 0);
        if (got <= 0)
            return false;
        out.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

bool WaitEvent(HANDLE event, HANDLE stop, uint32_t timeoutMs)
{
    HANDLE hs[2] = {event, stop};
    // If both are set, the lower index is reported, so the event wins over the stop.
    return WaitForMultipleObjects(2, hs, FALSE, timeoutMs) == WAIT_OBJECT_0;
}

bool HoldUntil(SOCKET s, HANDLE event, HANDLE stop, const std::function<void(const std::string&)>& absorb)
{
    for (;;) {
        if (event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0)
            return true;
        std::string bytes;
        int n = RecvSome(s, bytes, 50, stop);  // short slices, so the event is seen soon
        // A -1 without the stop event counts as a quiet slice, and the loop goes on.
        if (n == 0 || (n < 0 && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0))
            return false;
        if (n > 0)
            absorb(bytes);
    }
}

bool ReceiveUntil(SOCKET s, HANDLE stop, const std::function<bool()>& done,
                  const std::function<void(const std::string&)>& absorb, uint32_t timeoutMs)
{
    DWORD start = GetTickCount();
    // The condition is tested before each receive, so one that already holds returns true without
    // reading. Each receive gets only the time that is left.
    while (!done()) {
        DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs)
            return false;
        std::string bytes;
        if (RecvSome(s, bytes, timeoutMs - spent, stop) <= 0)
            return false;
        absorb(bytes);
    }
    return true;
}

bool WaitFor(const std::function<bool()>& done, uint32_t timeoutMs)
{
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(5);
    }
    return true;
}
}
