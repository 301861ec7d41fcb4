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

// One request as the fake directory server read it.
struct FakeRequest {
    bool bTcp;
    FakeWire::HeadFields head;
    std::string body;  // the bytes after the 48-byte header
    sockaddr_in from;
};

// What a scripted handler does with a request: answer (in steps, each may wait or come from
// another port or, over TCP, arrive as a separate piece), stay silent, or close the connection.
struct FakeReply {
    enum Action { Answer, Silent, Close };
    struct Step {
        std::string bytes;
        uint32_t dwDelayMs;  // real time before this step
        HANDLE hGate;        // when set: sent only after the event (or the server's stop)
        bool bOtherPort;     // UDP: from a second socket of the server
    };
    Action action = Silent;
    std::vector<Step> steps;
    bool bCloseAfter = false;  // TCP: close the connection after the answer

    static FakeReply Send(const std::string& bytes);
    static FakeReply Quiet();
    static FakeReply Hangup();
    FakeReply& Then(const std::string& bytes, uint32_t delayMs = 0, HANDLE gate = nullptr, bool otherPort = false);
};

// The directory server, UDP and TCP on one loopback port. A test scripts it per request type and
// command with On(); a request with no handler gets no answer. Handlers run on the server's
// threads (one for UDP, one per TCP connection).
class CFakeDirServer {
public:
    using Handler = std::function<FakeReply(const FakeRequest&)>;
    CFakeDirServer();
    ~CFakeDirServer();

    bool Start();
    void Stop();
    uint16_t Port() const { return m_tcp.Port(); }
    const char* Host() const { return "127.0.0.1"; }

    void On(uint8_t type, uint16_t command, Handler handler);
    int Count(uint8_t type, uint16_t command);
    bool WaitCount(uint8_t type, uint16_t command, int count, uint32_t timeoutMs);
    FakeRequest Last(uint8_t type, uint16_t command);

    // The address answer: the request's type, command + 1, its sequence, the result and a body.
    static Handler AddressAnswer(uint8_t result, const std::string& body);

private:
    FakeReply Dispatch(const FakeRequest& request);
    void OnDatagram(const std::string& bytes, const sockaddr_in& from);
    void OnConnection(SOCKET sock, int index);
    bool WaitStep(const FakeReply::Step& step);

    CFakeTcpListener m_tcp;
    CFakeUdpEndpoint m_udp;
    CFakeUdpEndpoint m_other;
    std::mutex m_mutex;
    std::map<uint32_t, Handler> m_handlers;
    std::map<uint32_t, std::vector<FakeRequest>> m_seen;
};
