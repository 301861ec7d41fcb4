/*
 * Takes uploads over TCP and lets a script per connection decide how the server behaves. Start's
 * handler reads the fixed request, records its block, runs the script and then merges the data
 * received into the server's map. Scripts answer and read through the connection, where Absorb
 * sorts the incoming sub-packets; the mutex guards only the collected blocks and data.
 */
#include "fakeuploadserver.h"

bool CFakeUploadConn::ReadRequest(uint32_t timeoutMs)
{
    std::string bytes;
    if (!FakeIo::RecvExact(m_sock, 388, bytes, timeoutMs, m_hStop))
        return false;
    head = FakeWire::ReadHead(bytes);
    block = bytes.substr(48);
    return head.cType == 3 && head.wCommand == 7 && head.dwTotal == 388;
}

bool CFakeUploadConn::Answer(uint8_t result, uint32_t offset)
{
    std::string body;
    FakeWire::PutU32(body, offset);
    // The total of 52 is the 48-byte head plus the four-byte offset.
    return Send(FakeWire::Head(3, 8, result, 52) + body);
}

bool CFakeUploadConn::Send(const std::string& bytes) { return FakeIo::SendAll(m_sock, bytes); }

void CFakeUploadConn::Absorb(const std::string& bytes)
{
    // TCP may split a sub-packet between reads, so bytes are gathered here before they are parsed.
    m_pending += bytes;
    FakeWire::TakeSubPackets(m_pending, [this](int kind, const std::string& sub) {
        if (kind == 16 && sub.size() >= 16) {
            const uint32_t offset = FakeWire::GetU32(sub, 8);
            offsets.push_back(offset);
            // A repeated offset replaces the earlier piece, while offsets and m_nDataBytes count
            // both.
            data[offset] = sub.substr(16);
            m_nDataBytes += sub.size() - 16;
        } else if (kind == 14) {
            bEnd = true;
        } else if (kind == 6) {
            ++nKeepalives;
        }
    });
}

bool CFakeUploadConn::ReadUntil(const std::function<bool()>& done, uint32_t timeoutMs)
{
    return FakeIo::ReceiveUntil(
        m_sock, m_hStop, done, [this](const std::string& bytes) { Absorb(bytes); }, timeoutMs);
}

bool CFakeUploadConn::WaitClientClose(uint32_t timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        // Unsigned subtraction stays right when the tick counter wraps.
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs || WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0)
            return false;
        std::string bytes;
        // Cleared so that an old reset error can't be mistaken for the client closing now.
        WSASetLastError(0);
        const int n = FakeIo::RecvSome(m_sock, bytes, timeoutMs - spent, m_hStop);
        if (n == 0)
            return true;
        if (n < 0)
            return WSAGetLastError() == WSAECONNRESET;
        // Data arriving before the close is still kept.
        Absorb(bytes);
    }
}

bool CFakeUploadServer::Start(std::vector<Script> scripts)
{
    // Set before listening starts, because the handlers read the scripts without the lock.
    m_scripts = std::move(scripts);
    return m_tcp.Start([this](SOCKET sock, int index) {
        HANDLE stop = m_tcp.StopEvent();
        CFakeUploadConn conn(sock, stop, index);
        if (!conn.ReadRequest())
            return;
        {
            // The lock ends before the script runs, so Blocks and Received don't wait for a slow
            // script.
            std::lock_guard<std::mutex> g(m_mutex);
            m_blocks.push_back(conn.block);
        }
        if (!m_scripts.empty())
            FakeIo::ScriptFor(m_scripts, index)(conn);
        std::lock_guard<std::mutex> g(m_mutex);
        // Data shows up in Received only after the script returns; a later connection overwrites
        // equal offsets.
        for (const auto& d : conn.data)
            m_received[d.first] = d.second;
    });
}

std::map<uint32_t, std::string> CFakeUploadServer::Received()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_received;
}

std::vector<std::string> CFakeUploadServer::Blocks()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_blocks;
}
