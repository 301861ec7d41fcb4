/*
 * Plays a scripted directory server over UDP and TCP. Both transports build a FakeRequest and pass
 * it to Dispatch, which looks up the handler by type and command, runs it and records the request.
 * The reply comes back as a list of steps that the transport sends in order, with WaitStep
 * applying each delay and gate. Handlers and recorded requests are shared between the server's
 * threads and the test, so the mutex guards them.
 */
#include "fakedirserver.h"

using FakeWire::CommandKey;

namespace {
const size_t kMaxBody = 1 << 20;
}

FakeReply FakeReply::Send(const std::string& bytes)
{
    FakeReply r;
    r.action = Answer;
    r.steps.push_back({bytes, 0, nullptr, false});
    return r;
}

FakeReply FakeReply::Quiet() { return FakeReply{}; }

FakeReply FakeReply::Hangup()
{
    FakeReply r;
    r.action = Close;
    return r;
}

// Appends a step and turns the reply into an answer, so calls can be chained onto Quiet() or
// Send() to script several packets.
FakeReply& FakeReply::Then(const std::string& bytes, uint32_t delayMs, HANDLE gate, bool otherPort)
{
    action = Answer;
    steps.push_back({bytes, delayMs, gate, otherPort});
    return *this;
}

CFakeDirServer::CFakeDirServer() {}

CFakeDirServer::~CFakeDirServer() { Stop(); }

bool CFakeDirServer::Start()
{
    // TCP picks the port; UDP must get the same number (rarely taken: then try another).
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!m_tcp.Start([this](SOCKET s, int i) { OnConnection(s, i); }))
            return false;
        // m_other gets no port here because it only has to differ from the main one. If the UDP
        // bind fails, the TCP listener is stopped so the next attempt draws a new number.
        if (m_udp.Start([this](const std::string& b, const sockaddr_in& f) { OnDatagram(b, f); }, m_tcp.Port()))
            return m_other.Start(nullptr);
        m_tcp.Stop();
    }
    return false;
}

void CFakeDirServer::Stop()
{
    m_udp.Stop();
    m_other.Stop();
    m_tcp.Stop();
}

void CFakeDirServer::On(uint8_t type, uint16_t command, Handler handler)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_handlers[CommandKey(type, command)] = std::move(handler);
}

int CFakeDirServer::Count(uint8_t type, uint16_t command)
{
    std::lock_guard<std::mutex> g(m_mutex);
    return static_cast<int>(m_seen[CommandKey(type, command)].size());
}

bool CFakeDirServer::WaitCount(uint8_t type, uint16_t command, int count, uint32_t timeoutMs)
{
    return FakeIo::WaitFor([&] { return Count(type, command) >= count; }, timeoutMs);
}

FakeRequest CFakeDirServer::Last(uint8_t type, uint16_t command)
{
    std::lock_guard<std::mutex> g(m_mutex);
    auto& v = m_seen[CommandKey(type, command)];
    return v.empty() ? FakeRequest{} : v.back();
}

// The result and body are captured by value, so the handler can outlive the caller's arguments. A
// request with command 5 and sequence 9, for instance, is answered with command 6 and sequence 9.
CFakeDirServer::Handler CFakeDirServer::AddressAnswer(uint8_t result, const std::string& body)
{
    return [result, body](const FakeRequest& r) {
        return FakeReply::Send(
            FakeWire::Packet(r.head.cType, static_cast<uint16_t>(r.head.wCommand + 1), result, body, r.head.wSequence));
    };
}

FakeReply CFakeDirServer::Dispatch(const FakeRequest& request)
{
    // The handler is copied out and run without the lock, so it may block or call On and Count
    // itself without a deadlock.
    Handler h;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        auto it = m_handlers.find(CommandKey(request.head.cType, request.head.wCommand));
        if (it != m_handlers.end())
            h = it->second;
    }
    FakeReply reply = h ? h(request) : FakeReply::Quiet();
    // Counted after the handler chose, so a test that waits for the count sees the script's decision.
    std::lock_guard<std::mutex> g(m_mutex);
    m_seen[CommandKey(request.head.cType, request.head.wCommand)].push_back(request);
    return reply;
}

// False means the server is stopping and the rest of the reply must be dropped. The delay runs
// first, then the gate, which has no time limit of its own.
bool CFakeDirServer::WaitStep(const FakeReply::Step& step)
{
    if (step.dwDelayMs && WaitForSingleObject(m_tcp.StopEvent(), step.dwDelayMs) == WAIT_OBJECT_0)
        return false;
    if (step.hGate && !FakeIo::WaitEvent(step.hGate, m_tcp.StopEvent(), INFINITE))
        return false;
    return true;
}

void CFakeDirServer::OnDatagram(const std::string& bytes, const sockaddr_in& from)
{
    // A datagram of 48 bytes or fewer yields an empty body, and the header's validity is checked
    // before anything is dispatched.
    FakeRequest request{false, FakeWire::ReadHead(bytes), bytes.size() > 48 ? bytes.substr(48) : "", from};
    if (!request.head.bValid)
        return;
    FakeReply reply = Dispatch(request);
    if (reply.action != FakeReply::Answer)
        return;
    for (const auto& step : reply.steps) {
        // The wait happens on the UDP thread, so a gated step also holds back the datagrams that
        // come after it.
        if (!WaitStep(step))
            return;
        (step.bOtherPort ? m_other : m_udp).SendTo(step.bytes, from);
    }
}

void CFakeDirServer::OnConnection(SOCKET sock, int)
{
    HANDLE stop = m_tcp.StopEvent();
    for (;;) {
        std::string head;
        if (!FakeIo::RecvExact(sock, 48, head, 600000, stop))
            return;
        FakeRequest request{true, FakeWire::ReadHead(head), "", {}};
        uint32_t total = request.head.dwTotal;
        // The first test must come before the subtraction, which would wrap for an unsigned total
        // below 48. The second bounds the allocation for the body to 1 MiB. A total of exactly 48
        // is a request without a body.
        if (total < 48 || total - 48 > kMaxBody)
            return;
        if (total > 48 && !FakeIo::RecvExact(sock, total - 48, request.body, 10000, stop))
            return;
        FakeReply reply = Dispatch(request);
        if (reply.action == FakeReply::Close)
            return;
        // A silent reply has no steps, so the loop is skipped and the connection stays open for
        // its next request.
        for (const auto& step : reply.steps) {
            if (!WaitStep(step) || !FakeIo::SendAll(sock, step.bytes))
                return;
            // Separate steps must reach the client as separate receives.
            Sleep(30);
        }
        if (reply.bCloseAfter)
            return;
    }
}
