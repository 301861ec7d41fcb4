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

// One accepted upload connection as its script sees it. Runs on the connection's own thread.
class CFakeUploadConn {
public:
    CFakeUploadConn(SOCKET sock, HANDLE stop, int index) : m_sock(sock), m_hStop(stop), m_nIndex(index) {}

    // The 388-byte request: header (type 3, command 7) and the 340-byte send block at 48.
    bool ReadRequest(uint32_t timeoutMs = 10000);
    // The 52-byte answer: type 3, command 8, the result, u32 resume offset at 48.
    bool Answer(uint8_t result, uint32_t offset);
    bool Send(const std::string& bytes);
    // Reads the client's sub-packets until `done` holds; false on close, stop or time-out.
    bool ReadUntil(const std::function<bool()>& done, uint32_t timeoutMs = 10000);
    bool ReadUntilEnd(uint32_t timeoutMs = 10000)
    {
        return ReadUntil([&] { return bEnd; }, timeoutMs);
    }
    // True when the client closed the connection (or reset it) within the time; its bytes are kept.
    bool WaitClientClose(uint32_t timeoutMs);
    // Data bytes received on this connection.
    size_t DataBytes() const { return m_nDataBytes; }

    int Index() const { return m_nIndex; }
    HANDLE StopEvent() const { return m_hStop; }
    FakeWire::HeadFields head;
    std::string block;
    std::vector<uint32_t> offsets;         // of each data sub-packet, in order
    std::map<uint32_t, std::string> data;  // offset -> bytes
    bool bEnd = false;                     // end-of-data sub-packet came
    int nKeepalives = 0;

private:
    void Absorb(const std::string& bytes);
    SOCKET m_sock;
    HANDLE m_hStop;
    int m_nIndex;
    std::string m_pending;
    size_t m_nDataBytes = 0;
};

// A data server taking uploads: each accepted connection runs the script of its index (the last
// script for every later one). Scripts may block; Stop cuts them short.
class CFakeUploadServer {
public:
    using Script = std::function<void(CFakeUploadConn&)>;
    CFakeUploadServer() {}
    ~CFakeUploadServer() { Stop(); }

    bool Start(std::vector<Script> scripts);
    void Stop() { m_tcp.Stop(); }
    uint16_t Port() const { return m_tcp.Port(); }
    int Connections() const { return m_tcp.Accepted(); }
    // Every data sub-packet of every connection: offset -> bytes (a later one at the same offset wins).
    std::map<uint32_t, std::string> Received();
    std::vector<std::string> Blocks();

private:
    CFakeTcpListener m_tcp;
    std::vector<Script> m_scripts;
    std::mutex m_mutex;
    std::map<uint32_t, std::string> m_received;
    std::vector<std::string> m_blocks;
};
