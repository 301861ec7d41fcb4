#include "loopback.h"
#include <ws2tcpip.h>
#include <vector>

LoopbackTcpServer::LoopbackTcpServer(Handler handler)
    : m_listen(INVALID_SOCKET), m_port(0), m_handler(std::move(handler)), m_stop(CreateEvent(nullptr, TRUE, FALSE, nullptr))
{
    m_listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int len = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    listen(m_listen, 16);
    m_thread = std::thread([this] { AcceptLoop(); });
}

LoopbackTcpServer::~LoopbackTcpServer()
{
    Stop();
    CloseHandle(m_stop);
}

void LoopbackTcpServer::Stop()
{
    SetEvent(m_stop);
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen != INVALID_SOCKET) {
        closesocket(m_listen);
        m_listen = INVALID_SOCKET;
    }
}

void LoopbackTcpServer::AcceptLoop()
{
    std::vector<std::thread> workers;
    while (WaitForSingleObject(m_stop, 0) != WAIT_OBJECT_0) {
        fd_set rs;
        FD_ZERO(&rs);
        FD_SET(m_listen, &rs);
        timeval tv{0, 20000};
        if (select(0, &rs, nullptr, nullptr, &tv) <= 0)
            continue;
        SOCKET c = accept(m_listen, nullptr, nullptr);
        if (c == INVALID_SOCKET)
            continue;
        workers.emplace_back([this, c] {
            m_handler(c);
            closesocket(c);
        });
    }
    for (auto& t : workers)
        t.join();
}

bool LoopbackTcpServer::SendAll(SOCKET s, const void* data, size_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        int n = send(s, p, static_cast<int>(length), 0);
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool LoopbackTcpServer::RecvAll(SOCKET s, void* data, size_t length, uint32_t timeoutMs)
{
    char* p = static_cast<char*>(data);
    while (length > 0) {
        fd_set rs;
        FD_ZERO(&rs);
        FD_SET(s, &rs);
        timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000)};
        if (select(0, &rs, nullptr, nullptr, &tv) <= 0)
            return false;
        int n = recv(s, p, static_cast<int>(length), 0);
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

uint16_t UnusedLoopbackPort()
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    closesocket(s);
    return ntohs(a.sin_port);
}
