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

// One accepted connection of the plain media server as its script sees it (its own thread).
class CFakeMediaConn {
public:
    CFakeMediaConn(SOCKET sock, HANDLE stop) : m_sock(sock), m_hStop(stop) {}
    // The media request: the 48-byte header, then the body its total announces (at most 4096 bytes).
    bool ReadRequest(uint32_t timeoutMs = 10000);
    // The 48-byte answer header: type 3, the request's command + 1 and sequence, the result.
    std::string AnswerHead(uint8_t result) const;
    bool Send(const std::string& bytes) { return FakeIo::SendAll(m_sock, bytes); }
    // Until the client closes, the server stops, or the time is over.
    void Hold(uint32_t timeoutMs);
    // The client's next sub-packet (its kind and its bytes, header included); false on close, stop or
    // time-out. Bytes between sub-packets are skipped.
    bool NextClientSub(int& kind, std::string& bytes, uint32_t timeoutMs);
    SOCKET Socket() const { return m_sock; }
    HANDLE StopEvent() const { return m_hStop; }
    FakeWire::HeadFields head;
    std::string body;

private:
    SOCKET m_sock;
    HANDLE m_hStop;
    std::string m_pending;
};

// The media server of the plain (non-RTSP) pooled sessions: a 48-byte header with a body, an answer
// header, then "@@@dc" sub-packets. Each connection runs the script of its index (the last for later ones).
class CFakeMediaServer : public CFakeScriptedServer<CFakeMediaConn> {};
