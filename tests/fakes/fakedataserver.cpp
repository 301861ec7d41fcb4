#include "fakedataserver.h"

bool CFakeDataConn::ReadRequest(uint32_t timeoutMs)
{
    std::string bytes;
    if (!FakeIo::RecvExact(m_sock, 412, bytes, timeoutMs, m_hStop))
        return false;
    head = FakeWire::ReadHead(bytes);
    block = bytes.substr(48);
    return true;
}

bool CFakeDataConn::Answer(uint8_t result) { return Send(FakeWire::Head(3, 6, result, 48)); }

bool CFakeDataConn::Send(const std::string& bytes) { return FakeIo::SendAll(m_sock, bytes); }

void CFakeDataConn::Absorb(const std::string& bytes)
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
        m_clientKinds.push_back(static_cast<uint8_t>(m_pending[at + 5]) & 0x3F);
        m_pending.erase(0, at + len);
    }
}

bool CFakeDataConn::WaitClientSub(int kind, uint32_t timeoutMs)
{
    DWORD start = GetTickCount();
    size_t seen = 0;
    for (;;) {
        for (; seen < m_clientKinds.size(); ++seen)
            if (m_clientKinds[seen] == kind)
                return true;
        DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs)
            return false;
        std::string bytes;
        int n = FakeIo::RecvSome(m_sock, bytes, timeoutMs - spent, m_hStop);
        if (n <= 0)
            return false;
        Absorb(bytes);
    }
}

bool CFakeDataConn::WaitClientClose(uint32_t timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs)
            return false;
        std::string bytes;
        int n = FakeIo::RecvSome(m_sock, bytes, timeoutMs - spent, m_hStop);
        if (n == 0)
            return true;
        if (n < 0) {
            // A reset counts as closed too; a time-out or stop does not.
            return WSAGetLastError() == WSAECONNRESET;
        }
        Absorb(bytes);
    }
}

void CFakeDataConn::HoldUntil(HANDLE event)
{
    for (;;) {
        if (event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0)
            return;
        std::string bytes;
        int n = FakeIo::RecvSome(m_sock, bytes, 50, m_hStop);
        if (n == 0)
            return;
        if (n < 0) {
            if (WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0)
                return;
            continue;   // time-out slice
        }
        Absorb(bytes);
    }
}

int CFakeDataConn::ClientSubCount(int kind) const
{
    int n = 0;
    for (int k : m_clientKinds)
        n += (k == kind);
    return n;
}

bool CFakeDataServer::Start(std::vector<Script> scripts, const char* address)
{
    m_scripts = std::move(scripts);
    return m_tcp.Start([this](SOCKET s, int index) {
        CFakeDataConn conn(s, m_tcp.StopEvent(), index);
        if (m_scripts.empty())
            return;
        const Script& script = m_scripts[static_cast<size_t>(index) < m_scripts.size() ? index : m_scripts.size() - 1];
        // The request is read here for every script, so the server records what each connection asked.
        if (!conn.ReadRequest())
            return;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_requests.push_back(conn.head);
            m_blocks.push_back(conn.block);
        }
        script(conn);
    }, 0, address);
}

std::vector<FakeWire::HeadFields> CFakeDataServer::Requests()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_requests;
}

std::vector<std::string> CFakeDataServer::Blocks()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_blocks;
}
