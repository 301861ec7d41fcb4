#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include "fakeservercore.h"
#include "fakewire.h"

// One accepted data connection as its script sees it. Runs on the connection's own thread.
class CFakeDataConn {
public:
    CFakeDataConn(SOCKET sock, HANDLE stop, int index) : m_sock(sock), m_hStop(stop), m_nIndex(index) {}

    // The 412-byte data request: header (type 3, command 5) and the 364-byte channel block. The
    // server reads it before the script runs.
    bool ReadRequest(uint32_t timeoutMs = 10000);
    // A bare 48-byte answer header: type 3, command 6, the result.
    bool Answer(uint8_t result);
    bool Send(const std::string& bytes);
    // Reads the client's sub-packets until one of this kind came; false on close or time-out.
    bool WaitClientSub(int kind, uint32_t timeoutMs);
    // True when the client closed the connection within the time.
    bool WaitClientClose(uint32_t timeoutMs);
    // Until the event is set, the server stops, or the client closes; the client's bytes are kept.
    void HoldUntil(HANDLE event);
    int ClientSubCount(int kind) const;

    int Index() const { return m_nIndex; }
    HANDLE StopEvent() const { return m_hStop; }
    FakeWire::HeadFields head;
    std::string block;

private:
    void Absorb(const std::string& bytes);
    SOCKET m_sock;
    HANDLE m_hStop;
    int m_nIndex;
    std::string m_pending;
    std::vector<int> m_clientKinds;
};

// The data server: each accepted connection runs the script of its index (the last script for
// every later one). Scripts may block; Stop cuts them short.
class CFakeDataServer {
public:
    using Script = std::function<void(CFakeDataConn&)>;
    CFakeDataServer() {}
    ~CFakeDataServer() { Stop(); }

    // The request of each connection is read before its script runs (see head and block).
    bool Start(std::vector<Script> scripts, const char* address = "127.0.0.1");
    void Stop() { m_tcp.Stop(); }
    uint16_t Port() const { return m_tcp.Port(); }
    int Connections() const { return m_tcp.Accepted(); }
    // Requests that arrived whole (their headers), in order.
    std::vector<FakeWire::HeadFields> Requests();
    std::vector<std::string> Blocks();

private:
    CFakeTcpListener m_tcp;
    std::vector<Script> m_scripts;
    std::mutex m_mutex;
    std::vector<FakeWire::HeadFields> m_requests;
    std::vector<std::string> m_blocks;
};
