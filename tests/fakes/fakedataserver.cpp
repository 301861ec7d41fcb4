/*
 * Gives a test script one accepted data connection to play the server on, and keeps a record of
 * what was asked. Start's callback reads the whole request first, stores its header and block
 * under the mutex, and then runs the script chosen by connection index. Everything the client
 * sends afterwards passes through Absorb, which turns the byte stream into a list of sub-packet
 * kinds that the waits and the count read.
 */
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
    // A receive may end in the middle of a sub-packet, so bytes gather in m_pending until
    // TakeSubPackets finds whole ones.
    m_pending += bytes;
    FakeWire::TakeSubPackets(m_pending, [this](int kind, const std::string&) { m_clientKinds.push_back(kind); });
}

bool CFakeDataConn::WaitClientSub(int kind, uint32_t timeoutMs)
{
    // The scan starts at the first recorded kind, so one absorbed by an earlier wait counts as
    // well. Later calls of the lambda go on from where the last one stopped.
    size_t seen = 0;
    auto came = [&] {
        for (; seen < m_clientKinds.size(); ++seen)
            if (m_clientKinds[seen] == kind)
                return true;
        return false;
    };
    return FakeIo::ReceiveUntil(
        m_sock, m_hStop, came, [this](const std::string& bytes) { Absorb(bytes); }, timeoutMs);
}

bool CFakeDataConn::WaitClientClose(uint32_t timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        // Unsigned subtraction stays right when the tick counter wraps. The time limit covers the
        // whole wait, so a client that keeps sending can't extend it.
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
    FakeIo::HoldUntil(m_sock, event, m_hStop, [this](const std::string& bytes) { Absorb(bytes); });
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
    return m_tcp.Start(
        [this](SOCKET s, int index) {
        CFakeDataConn conn(s, m_tcp.StopEvent(), index);
        if (m_scripts.empty())
            return;
        const Script& script = FakeIo::ScriptFor(m_scripts, index);
        // The request is read here for every script, so the server records what each connection asked.
        if (!conn.ReadRequest())
            return;
        {
            // Connections run on their own threads, so header and block are added under one lock
            // and keep the same index in both lists.
            std::lock_guard<std::mutex> g(m_mutex);
            m_requests.push_back(conn.head);
            m_blocks.push_back(conn.block);
        }
        script(conn);
        },
        0, address);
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
