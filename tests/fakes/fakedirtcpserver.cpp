/*
 * Serves one scripted request per TCP connection. OnConnection reads the header and body, records
 * them, tells the observer and hands the connection to the script for that type and command, which
 * then owns the conversation until it returns. While a script holds the connection, Absorb counts
 * the client's sub-packets by kind. The mutex guards scripts, observer and recorded requests, but
 * is not held while a script runs.
 */
#include "fakedirtcpserver.h"

using FakeWire::CommandKey;

namespace {
const uint32_t kMaxBody = 4u << 20;
}

bool CFakeDirTcpConn::Send(const std::string& bytes) { return FakeIo::SendAll(m_sock, bytes); }

bool CFakeDirTcpConn::Answer(uint8_t result, const std::string& answerBody)
{
    // The header carries the total length including its own 48 bytes, so a 10-byte body gives 58.
    return Send(FakeWire::Head(head.cType, static_cast<uint16_t>(head.wCommand + 1), result,
                               static_cast<uint32_t>(48 + answerBody.size())) +
                answerBody);
}

void CFakeDirTcpConn::Absorb(const std::string& bytes)
{
    // An incomplete sub-packet stays in m_pending until the rest arrives, so a split one is still
    // counted once.
    m_pending += bytes;
    FakeWire::TakeSubPackets(m_pending, [this](int kind, const std::string&) { ++m_clientKinds[kind]; });
}

bool CFakeDirTcpConn::HoldUntil(HANDLE event)
{
    return FakeIo::HoldUntil(m_sock, event, m_hStop, [this](const std::string& bytes) { Absorb(bytes); });
}

int CFakeDirTcpConn::ClientSubCount(int kind) const
{
    // Looked up with find because the method is const and operator[] would insert an entry.
    auto it = m_clientKinds.find(kind);
    return it == m_clientKinds.end() ? 0 : it->second;
}

bool CFakeDirTcpServer::Start(uint16_t port)
{
    return m_tcp.Start([this](SOCKET s, int) { OnConnection(s); }, port);
}

void CFakeDirTcpServer::On(uint8_t type, uint16_t command, Script script)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_scripts[CommandKey(type, command)] = std::move(script);
}

void CFakeDirTcpServer::SetObserver(std::function<void(const FakeWire::HeadFields&)> observer)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_observer = std::move(observer);
}

int CFakeDirTcpServer::Count(uint8_t type, uint16_t command)
{
    std::lock_guard<std::mutex> g(m_mutex);
    return static_cast<int>(m_seen[CommandKey(type, command)].size());
}

bool CFakeDirTcpServer::WaitCount(uint8_t type, uint16_t command, int count, uint32_t timeoutMs)
{
    return FakeIo::WaitFor([&] { return Count(type, command) >= count; }, timeoutMs);
}

std::vector<std::pair<FakeWire::HeadFields, std::string>> CFakeDirTcpServer::Requests(uint8_t type, uint16_t command)
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_seen[CommandKey(type, command)];
}

void CFakeDirTcpServer::OnConnection(SOCKET sock)
{
    HANDLE stop = m_tcp.StopEvent();
    CFakeDirTcpConn conn(sock, stop);
    std::string head;
    if (!FakeIo::RecvExact(sock, 48, head, 20000, stop))
        return;
    conn.head = FakeWire::ReadHead(head);
    conn.headBytes = head;
    const uint32_t total = conn.head.dwTotal;
    // Totals below 48 are turned away before the subtraction can wrap, and the body is limited to
    // 4 MiB.
    if (total < 48 || total - 48 > kMaxBody)
        return;
    if (total > 48 && !FakeIo::RecvExact(sock, total - 48, conn.body, 20000, stop))
        return;
    Script script;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        const uint32_t key = CommandKey(conn.head.cType, conn.head.wCommand);
        // Recorded before the script runs, so WaitCount can return while the script is still
        // answering.
        m_seen[key].push_back({conn.head, conn.body});
        auto it = m_scripts.find(key);
        if (it != m_scripts.end())
            script = it->second;
        // Under the lock, so the observer sees the requests in the order they were taken.
        if (m_observer)
            m_observer(conn.head);
    }
    if (script)
        script(conn);
    else
        conn.HoldUntil(nullptr);
}
