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

// One connection of the record-search server as its script sees it: the 136-byte request (type 4,
// 88-byte body) has been read before the script runs.
class CFakeSearchConn {
public:
    CFakeSearchConn(SOCKET sock, HANDLE stop) : m_sock(sock), m_hStop(stop) {}
    bool ReadRequest(uint32_t timeoutMs = 10000);
    // The 48-byte answer: type 4, the request's command + 1, the result.
    bool Answer(uint8_t result);
    bool Send(const std::string& bytes) { return FakeIo::SendAll(m_sock, bytes); }
    // Until the client closes, the server stops, or the time is over.
    void Hold(uint32_t timeoutMs);
    FakeWire::HeadFields head;
    std::string body;

private:
    SOCKET m_sock;
    HANDLE m_hStop;
};

// The storage or download server's search service. Each connection runs the script of its index
// (the last one for later connections).
class CFakeSearchServer : public CFakeScriptedServer<CFakeSearchConn> {};

namespace FakeWire {
// A source record of a found file (316 bytes): the name at 0 (256 bytes), begin and end at 256 and 260,
// five values at 296..312; bytes 264..295 carry a marker so a test sees they are not copied.
std::string SourceRecord(const std::string& name, uint32_t begin, uint32_t end, uint32_t v296, uint32_t v300,
                         uint32_t v304, uint32_t v308, uint32_t v312);
}
