#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "fakeservercore.h"
#include "fakewire.h"

// One TCP request to the directory server as a script sees it, with the connection to answer on.
// Runs on the connection's own thread.
class CFakeDirTcpConn {
public:
    CFakeDirTcpConn(SOCKET sock, HANDLE stop) : m_sock(sock), m_hStop(stop) {}

    bool Send(const std::string& bytes);
    // The answer header (the request's type, command + 1, the result) and a body.
    bool Answer(uint8_t result, const std::string& body = "");
    // Until the event is set, the server stops, or the client closes; the client's sub-packets are
    // counted by kind (keepalives among them). True when the event was set.
    bool HoldUntil(HANDLE event);
    int ClientSubCount(int kind) const;
    // For a script that hands the connection to another server (a subscription on the same port).
    SOCKET Socket() const { return m_sock; }
    HANDLE StopEvent() const { return m_hStop; }

    FakeWire::HeadFields head;
    std::string headBytes;  // the 48 bytes as received
    std::string body;

private:
    void Absorb(const std::string& bytes);
    SOCKET m_sock;
    HANDLE m_hStop;
    std::string m_pending;
    std::map<int, int> m_clientKinds;
};

// The directory server's TCP side on a given port (the port of the session fake, so both stand for
// one logged-in server): downloads, streamed queries and the status poll. A test scripts it per
// request type and command; a request with no script is left unanswered until the client gives up.
// The connection is closed when the script returns.
class CFakeDirTcpServer {
public:
    using Script = std::function<void(CFakeDirTcpConn&)>;
    CFakeDirTcpServer() {}
    ~CFakeDirTcpServer() { Stop(); }

    bool Start(uint16_t port);
    void Stop() { m_tcp.Stop(); }
    int Connections() const { return m_tcp.Accepted(); }

    void On(uint8_t type, uint16_t command, Script script);
    // Sees every request, scripted or not, in the order they were read (before its script runs).
    void SetObserver(std::function<void(const FakeWire::HeadFields&)> observer);
    int Count(uint8_t type, uint16_t command);
    bool WaitCount(uint8_t type, uint16_t command, int count, uint32_t timeoutMs);
    // The requests seen for (type, command), in order: header and body.
    std::vector<std::pair<FakeWire::HeadFields, std::string>> Requests(uint8_t type, uint16_t command);

private:
    void OnConnection(SOCKET sock);
    CFakeTcpListener m_tcp;
    std::mutex m_mutex;
    std::map<uint32_t, Script> m_scripts;
    std::function<void(const FakeWire::HeadFields&)> m_observer;
    std::map<uint32_t, std::vector<std::pair<FakeWire::HeadFields, std::string>>> m_seen;
};
