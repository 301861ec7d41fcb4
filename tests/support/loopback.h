#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

// A TCP listener on 127.0.0.1, port 0, that runs a handler for each accepted connection on its own
// thread. The handler gets the connected (blocking) socket; the listener closes it afterwards.
class LoopbackTcpServer {
public:
    using Handler = std::function<void(SOCKET)>;
    explicit LoopbackTcpServer(Handler handler);
    ~LoopbackTcpServer();
    LoopbackTcpServer(const LoopbackTcpServer&) = delete;
    LoopbackTcpServer& operator=(const LoopbackTcpServer&) = delete;

    uint16_t Port() const { return m_port; }
    void Stop();

    // Helpers for handlers: exact-length blocking I/O; false when the peer went away.
    static bool SendAll(SOCKET s, const void* data, size_t length);
    static bool RecvAll(SOCKET s, void* data, size_t length, uint32_t timeoutMs = 10000);

private:
    void AcceptLoop();
    SOCKET m_listen;
    uint16_t m_port;
    Handler m_handler;
    std::thread m_thread;
    HANDLE m_stop;
};

// A loopback port with nothing listening on it (connects are refused).
uint16_t UnusedLoopbackPort();
