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
    return Send(FakeWire::Head(3, 8, result, 52) + body);
}

bool CFakeUploadConn::Send(const std::string& bytes) { return FakeIo::SendAll(m_sock, bytes); }

void CFakeUploadConn::Absorb(const std::string& bytes)
{
    m_pending += bytes;
    for (;;) {
        size_t at = m_pending.find("@@@dc");
        if (at == std::string::npos || m_pending.size() < at + 8)
            return;
        uint16_t len = FakeWire::GetU16(m_pending, at + 6);
        if (len < 8) {
            m_pending.erase(0, at + 5);
            continue;
        }
        if (m_pending.size() < at + len)
            return;
        const int kind = static_cast<uint8_t>(m_pending[at + 5]) & 0x3F;
        if (kind == 16 && len >= 16) {
            const uint32_t offset = FakeWire::GetU32(m_pending, at + 8);
            offsets.push_back(offset);
            data[offset] = m_pending.substr(at + 16, len - 16);
            m_nDataBytes += len - 16;
        } else if (kind == 14) {
            bEnd = true;
        } else if (kind == 6) {
            ++nKeepalives;
        }
        m_pending.erase(0, at + len);
    }
}

bool CFakeUploadConn::ReadUntil(const std::function<bool()>& done, uint32_t timeoutMs)
{
    DWORD start = GetTickCount();
    while (!done()) {
        DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs)
            return false;
        std::string bytes;
        int n = FakeIo::RecvSome(m_sock, bytes, timeoutMs - spent, m_hStop);
        if (n <= 0)
            return false;
        Absorb(bytes);
    }
    return true;
}

bool CFakeUploadServer::Start(std::vector<Script> scripts)
{
    m_scripts = std::move(scripts);
    return m_tcp.Start([this](SOCKET sock, int index) {
        HANDLE stop = m_tcp.StopEvent();
        CFakeUploadConn conn(sock, stop, index);
        if (!conn.ReadRequest())
            return;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_blocks.push_back(conn.block);
        }
        if (!m_scripts.empty())
            m_scripts[static_cast<size_t>(index) < m_scripts.size() ? index : m_scripts.size() - 1](conn);
        std::lock_guard<std::mutex> g(m_mutex);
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
