#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The small server core every fake peer stands on: a TCP listener and a UDP endpoint on
// 127.0.0.1 only, port 0 unless a port is given, each with its own thread. Stop closes every socket,
// so scripted handlers blocked in a receive come back at once.
class CFakeTcpListener {
public:
    // The handler runs on its own thread per accepted connection; the core closes the socket after.
    using Handler = std::function<void(SOCKET sock, int index)>;
    CFakeTcpListener();
    ~CFakeTcpListener();
    CFakeTcpListener(const CFakeTcpListener&) = delete;
    CFakeTcpListener& operator=(const CFakeTcpListener&) = delete;

    // 0 binds any free port. False when the port cannot be had. Another loopback address
    // (127.x.y.z) lets a test tell several servers apart by address.
    bool Start(Handler handler, uint16_t port = 0, const char* address = "127.0.0.1");
    void Stop();
    uint16_t Port() const { return m_port; }
    int Accepted() const;
    HANDLE StopEvent() const { return m_hStop; }

private:
    void AcceptLoop();
    SOCKET m_listen;
    uint16_t m_port;
    Handler m_handler;
    std::thread m_thread;
    HANDLE m_hStop;
    mutable std::mutex m_mutex;
    std::vector<SOCKET> m_conns;
    std::vector<std::thread> m_workers;
    int m_nAccepted;
};

class CFakeUdpEndpoint {
public:
    using Handler = std::function<void(const std::string& datagram, const sockaddr_in& from)>;
    CFakeUdpEndpoint();
    ~CFakeUdpEndpoint();
    CFakeUdpEndpoint(const CFakeUdpEndpoint&) = delete;
    CFakeUdpEndpoint& operator=(const CFakeUdpEndpoint&) = delete;

    bool Start(Handler handler, uint16_t port = 0);
    void Stop();
    uint16_t Port() const { return m_port; }
    bool SendTo(const std::string& bytes, const sockaddr_in& to);

private:
    void Loop();
    SOCKET m_sock;
    uint16_t m_port;
    Handler m_handler;
    std::thread m_thread;
    HANDLE m_hStop;
};

namespace FakeIo {
bool SendAll(SOCKET s, const std::string& bytes);
// Exactly n bytes, or false (closed, error, stop, or time-out).
bool RecvExact(SOCKET s, size_t n, std::string& out, uint32_t timeoutMs, HANDLE stop);
// One receive of whatever arrives: bytes, 0 closed, -1 error/time-out/stop.
int RecvSome(SOCKET s, std::string& out, uint32_t timeoutMs, HANDLE stop);
// Waits for an event or the stop event; true when the event came.
bool WaitEvent(HANDLE event, HANDLE stop, uint32_t timeoutMs);
// Receives until `event` (may be null) is set, the server stops or the peer closes, handing every
// piece to `absorb`. True when the event was set.
bool HoldUntil(SOCKET s, HANDLE event, HANDLE stop, const std::function<void(const std::string&)>& absorb);
// Receives, handing every piece to `absorb`, until `done` holds (true) or the peer closes, the
// server stops or `timeoutMs` of real time pass (false).
bool ReceiveUntil(SOCKET s, HANDLE stop, const std::function<bool()>& done,
                  const std::function<void(const std::string&)>& absorb, uint32_t timeoutMs);
// Polls `done` for up to `timeoutMs` of real time; true once it holds.
bool WaitFor(const std::function<bool()>& done, uint32_t timeoutMs);
// The script of accepted connection `index`: the last one stands for every later connection.
// `scripts` must not be empty.
template <class Script>
const Script& ScriptFor(const std::vector<Script>& scripts, int index)
{
    return scripts[static_cast<size_t>(index) < scripts.size() ? index : scripts.size() - 1];
}
}

// A TCP server whose connections each read their request, are kept in order, then run the script of their
// index (the last one for later connections). `Conn` is made of the socket and the stop event and has
// ReadRequest().
template <class Conn>
class CFakeScriptedServer {
public:
    using Script = std::function<void(Conn&)>;
    ~CFakeScriptedServer() { Stop(); }
    bool Start(std::vector<Script> scripts)
    {
        m_scripts = std::move(scripts);
        return m_tcp.Start([this](SOCKET sock, int index) {
            Conn conn(sock, m_tcp.StopEvent());
            if (!conn.ReadRequest())
                return;
            {
                std::lock_guard<std::mutex> g(m_mutex);
                m_requests.push_back(conn);
            }
            if (!m_scripts.empty())
                FakeIo::ScriptFor(m_scripts, index)(conn);
        });
    }
    void Stop() { m_tcp.Stop(); }
    uint16_t Port() const { return m_tcp.Port(); }
    int Connections() const { return m_tcp.Accepted(); }
    std::vector<Conn> Requests()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_requests;
    }

private:
    CFakeTcpListener m_tcp;
    std::vector<Script> m_scripts;
    std::mutex m_mutex;
    std::vector<Conn> m_requests;
};
