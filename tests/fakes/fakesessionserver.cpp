#include "fakesessionserver.h"
#include <chrono>

using namespace FakeWire;

CFakeSessionServer::CFakeSessionServer()
    : m_loginMode(LoginAnswer), m_cLoginResult(0), m_session("S-0001"), m_wRedirectPort(0), m_bEcho(true),
      m_mcMode(McAnswer), m_bHaveClient(false), m_client(), m_bHeldLate(false), m_wHeldSequence(0)
{
}

CFakeSessionServer::~CFakeSessionServer()
{
    Stop();
}

bool CFakeSessionServer::Start(uint16_t port)
{
    if (!m_other.Start(nullptr))
        return false;
    return m_main.Start([this](const std::string& bytes, const sockaddr_in& from) { OnDatagram(bytes, from); }, port);
}

void CFakeSessionServer::Stop()
{
    m_main.Stop();
    m_other.Stop();
}

void CFakeSessionServer::SetLogin(LoginMode mode, uint8_t result, const std::string& session)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loginMode = mode;
    m_cLoginResult = result;
    m_session = session;
    m_bHeldLate = false;
}

void CFakeSessionServer::SetRedirect(const std::string& at96, const std::string& at224, const std::string& at256,
                                     uint16_t port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loginMode = LoginAnswer;
    m_cLoginResult = 8;
    m_redirect96 = at96;
    m_redirect224 = at224;
    m_redirect256 = at256;
    m_wRedirectPort = port;
}

void CFakeSessionServer::SetKeepaliveEcho(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bEcho = on;
}

void CFakeSessionServer::SetMc(McMode mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mcMode = mode;
}

void CFakeSessionServer::SetMcReply(uint8_t type, uint16_t command, uint8_t result, const std::string& body)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mcReplies[CommandKey(type, command)] = {result, body};
}

// Login answer: header (type 1, command 2, the result), u32 login value at 48, session [44] at 52,
// redirect texts at 96 [128], 224 [32], 256 [34], u16 port at 290: 292 bytes.
std::string CFakeSessionServer::BuildLoginAnswer(uint16_t sequence)
{
    std::string body;
    PutU32(body, 0x12345678);
    PutText(body, m_session, 44);
    PutText(body, m_redirect96, 128);
    PutText(body, m_redirect224, 32);
    PutText(body, m_redirect256, 34);
    PutU16(body, m_wRedirectPort);
    if (m_nLoginCut >= 48 && m_nLoginCut - 48 < body.size())
        body.resize(m_nLoginCut - 48);
    return Head(1, 2, m_cLoginResult, static_cast<uint32_t>(48 + body.size() + m_nLoginTotalDelta), sequence) + body;
}

void CFakeSessionServer::SetLoginCut(size_t bytes, int totalDelta)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nLoginCut = bytes;
    m_nLoginTotalDelta = totalDelta;
}

void CFakeSessionServer::OnDatagram(const std::string& bytes, const sockaddr_in& from)
{
    HeadFields head = ReadHead(bytes);
    if (!head.bValid)
        return;
    std::vector<std::pair<std::string, bool>> replies;  // bytes, from the other port
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_client = from;
        m_bHaveClient = true;
        m_seen[CommandKey(head.cType, head.wCommand)].push_back({head, bytes, from});
        if (head.cType == 1 && head.wCommand == 1) {
            switch (m_loginMode) {
            case LoginAnswer:
                replies.push_back({BuildLoginAnswer(head.wSequence), false});
                break;
            case LoginOtherPort:
                replies.push_back({BuildLoginAnswer(head.wSequence), true});
                break;
            case LoginLate:
                if (m_bHeldLate)
                    replies.push_back({BuildLoginAnswer(m_wHeldSequence), false});
                m_bHeldLate = true;
                m_wHeldSequence = head.wSequence;
                break;
            case LoginSilent:
                break;
            }
        } else if (head.cType == 1 && head.wCommand == 5) {
            if (m_bEcho)
                replies.push_back({Head(1, 5, 0, 48, head.wSequence, head.session), false});
        } else if ((head.cType == 2 || head.cType == 6 || (head.cType == 1 && head.wCommand == 9) ||
                    (head.cType == 3 && m_mcReplies.count(CommandKey(3, head.wCommand)))) &&
                   m_mcMode != McNone) {
            auto it = m_mcReplies.find(CommandKey(head.cType, head.wCommand));
            uint8_t result = it == m_mcReplies.end() ? 0 : it->second.first;
            std::string body = it == m_mcReplies.end() ? std::string() : it->second.second;
            uint16_t sequence = m_mcMode == McUnknownSequence ? static_cast<uint16_t>(head.wSequence + 1000)
                                                              : head.wSequence;
            std::string answer = Head(head.cType, static_cast<uint16_t>(head.wCommand + 1), result,
                                      static_cast<uint32_t>(48 + body.size()), sequence) + body;
            replies.push_back({answer, false});
            if (m_mcMode == McDuplicate)
                replies.push_back({answer, false});
        }
    }
    m_changed.notify_all();
    for (auto& r : replies)
        (r.second ? m_other : m_main).SendTo(r.first, from);
}

bool CFakeSessionServer::PushNotice(uint16_t command, bool fromOtherPort)
{
    return PushRaw(Head(1, command, 0, 48, 7, "S-0001"), fromOtherPort);
}

bool CFakeSessionServer::PushRaw(const std::string& bytes, bool fromOtherPort)
{
    sockaddr_in to;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bHaveClient)
            return false;
        to = m_client;
    }
    return (fromOtherPort ? m_other : m_main).SendTo(bytes, to);
}

bool CFakeSessionServer::SendRaw(const std::string& bytes, const sockaddr_in& to, bool fromOtherPort)
{
    return (fromOtherPort ? m_other : m_main).SendTo(bytes, to);
}

int CFakeSessionServer::Count(uint8_t type, uint16_t command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_seen.find(CommandKey(type, command));
    return it == m_seen.end() ? 0 : static_cast<int>(it->second.size());
}

bool CFakeSessionServer::WaitCount(uint8_t type, uint16_t command, int count, uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        auto it = m_seen.find(CommandKey(type, command));
        return it != m_seen.end() && static_cast<int>(it->second.size()) >= count;
    });
}

std::vector<CFakeSessionServer::Datagram> CFakeSessionServer::All(uint8_t type, uint16_t command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_seen.find(CommandKey(type, command));
    return it == m_seen.end() ? std::vector<Datagram>() : it->second;
}
