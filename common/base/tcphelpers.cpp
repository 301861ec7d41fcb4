/*
 * Opens IPv4 TCP connections and exchanges data over them, with waits bounded by select.
 * ConnectToHost resolves the name and passes the address to TcpConnect, which starts a
 * non-blocking connect and waits for its outcome; sending and receiving wait through the same
 * WaitSocketReady. StartWinsock has to succeed before the other socket calls can work, and a
 * connected socket belongs to the caller until CloseSocket.
 */
#include "tcphelpers.h"

namespace {
timeval MakeTimeval(uint32_t ms)
{
    timeval tv;
    tv.tv_sec = static_cast<long>(ms / 1000);
    // The remainder becomes microseconds: 1500 ms gives 1 s and 500000 us.
    tv.tv_usec = static_cast<long>((ms % 1000) * 1000);
    return tv;
}
}

int StartWinsock()
{
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0 ? 0 : 1;
}

int TcpConnect(SOCKET& sock, const sockaddr_in& address, uint32_t milliseconds)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return 1;
    sock = s;
    SetReuseAddress(s);
    // Has to come before connect, which would otherwise block for the system's own time-out
    // instead of returning WSAEWOULDBLOCK for the wait below.
    SetNonBlocking(s);
    SetLinger(s, true, 2);
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return 0;
    if (WSAGetLastError() == WSAEWOULDBLOCK && WaitSocketReady(s, true, milliseconds) > 0) {
        int error = 0;
        int len = sizeof error;
        // A refused connect also ends the wait, through the error set, so readiness alone proves
        // nothing; SO_ERROR holds the real outcome, 0 meaning connected.
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len) == 0 && error == 0)
            return 0;
    }
    CloseSocket(s);
    sock = INVALID_SOCKET;
    return 1;
}

int ConnectToHost(SOCKET& sock, const char* hostName, uint16_t port, uint32_t milliseconds)
{
    sockaddr_in address;
    // The lookup blocks for as long as the resolver takes; `milliseconds` limits the connect only.
    if (!ResolveEndpoint(hostName, port, address))
        return 1;
    return TcpConnect(sock, address, milliseconds);
}

bool ResolveEndpoint(const char* host, uint16_t port, sockaddr_in& address)
{
    ZeroMemory(&address, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    uint32_t ip = 0;
    if (!host || !*host || ResolveHostAddress(host, ip) != 0 || ip == 0)
        return false;
    address.sin_addr.s_addr = ip;
    return true;
}

bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_family == AF_INET && b.sin_family == AF_INET && a.sin_addr.s_addr == b.sin_addr.s_addr &&
           a.sin_port == b.sin_port && a.sin_addr.s_addr != 0;
}

int ResolveHostAddress(const char* hostName, uint32_t& address)
{
    if (!hostName || !*hostName)
        return 1;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &result) != 0 || !result)
        return 1;
    uint32_t ip = 0;
    // The hints ask for AF_INET only, so the entry can be read as a sockaddr_in.
    if (result->ai_addr && result->ai_addrlen >= static_cast<int>(sizeof(sockaddr_in)))
        ip = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(result);
    if (ip == 0)
        return 1;
    // Written only on success, so after a failure the caller's value is unchanged.
    address = ip;
    return 0;
}

int SetReuseAddress(SOCKET sock)
{
    int on = 1;
    return setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
}

int SetNonBlocking(SOCKET sock)
{
    u_long on = 1;
    return ioctlsocket(sock, FIONBIO, &on);
}

int SetLinger(SOCKET sock, bool on, int seconds)
{
    linger l;
    l.l_onoff = on ? 1 : 0;
    l.l_linger = static_cast<u_short>(seconds);
    return setsockopt(sock, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
}

int SetSendBufferSize(SOCKET sock, int bytes)
{
    return setsockopt(sock, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

int SetReceiveBufferSize(SOCKET sock, int bytes)
{
    return setsockopt(sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

int CloseSocket(SOCKET sock)
{
    if (sock == INVALID_SOCKET)
        return 1;
    shutdown(sock, SD_BOTH);
    if (closesocket(sock) == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
        // Windows refuses to close a non-blocking socket that lingers with a time-out and keeps the
        // handle valid. Without the linger the close returns at once and the system still sends
        // what is queued, after the shutdown above.
        linger off = {0, 0};
        setsockopt(sock, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off), sizeof off);
        if (closesocket(sock) == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
            // Last resort: on a blocking socket closesocket may wait, so it no longer has a reason
            // to answer WSAEWOULDBLOCK.
            u_long blocking = 0;
            ioctlsocket(sock, FIONBIO, &blocking);
            closesocket(sock);
        }
    }
    return 0;
}

int WaitSocketReady(SOCKET sock, bool forWrite, uint32_t milliseconds)
{
    fd_set rw, ex;
    FD_ZERO(&rw);
    FD_ZERO(&ex);
    FD_SET(sock, &rw);
    FD_SET(sock, &ex);
    timeval tv = MakeTimeval(milliseconds);
    // Windows ignores the first argument. A socket found in both sets can be counted twice, so
    // callers test only the sign of the result.
    int r = select(0, forWrite ? nullptr : &rw, forWrite ? &rw : nullptr, &ex, &tv);
    return r == SOCKET_ERROR ? -1 : r;
}

int SendWithTimeout(SOCKET sock, const void* data, int length, uint32_t milliseconds)
{
    const char* p = static_cast<const char*>(data);
    int sent = 0;
    while (sent < length) {
        // The time-out starts again for each part, so a slow peer can stretch the whole send well
        // beyond `milliseconds`.
        if (WaitSocketReady(sock, true, milliseconds) <= 0)
            return sent;
        int n = send(sock, p + sent, length - sent, 0);
        if (n <= 0)
            return 0;
        // send may accept only part of the data: if 600 of 1000 bytes go out, the next round
        // offers the remaining 400.
        sent += n;
    }
    return sent;
}

int ReceiveWithTimeout(SOCKET sock, void* buffer, int size, uint32_t milliseconds)
{
    if (WaitSocketReady(sock, false, milliseconds) <= 0)
        return 0;
    return recv(sock, static_cast<char*>(buffer), size, 0);
}
