/*
 * Holds one subscription connection at a time per call: a subscribe request is parsed and
 * answered, then a loop sends queued pushes and takes in keepalives and device updates. Test code
 * talks to the connections only through state under m_mutex: pushes go into one queue with rising
 * serials, and each connection keeps the serial it has sent up to. Counter changes signal
 * m_changed, which WaitFor sleeps on. A connection gets only pushes queued after its subscribe was
 * taken, so a test should wait for "subscribed" before pushing.
 */
#include "fakefeedserver.h"
#include <algorithm>
#include <chrono>
#include <cstring>
#include "fakewire.h"

using namespace FakeWire;

// m_last() and m_lastUpdate() are value-initialised, so their kind reads 0 until a request
// arrives.
CFakeFeedServer::CFakeFeedServer()
    : m_cResult(0), m_bEcho(true), m_nGeneration(0), m_nSubscribed(0), m_nUpdates(0), m_nKeepalives(0), m_nOpen(0),
      m_last(), m_lastUpdate(), m_nSerial(0)
{
}

CFakeFeedServer::~CFakeFeedServer() { Stop(); }

bool CFakeFeedServer::Start(uint16_t port)
{
    return m_listener.Start([this](SOCKET sock, int) { Serve(sock); }, port);
}

void CFakeFeedServer::Stop() { m_listener.Stop(); }

// Each connection copies the result once when it subscribes, so a change affects later subscribers
// only.
void CFakeFeedServer::SetAnswerResult(uint8_t result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cResult = result;
}

// Read again for each keepalive, so it also takes effect on connections already open.
void CFakeFeedServer::SetEcho(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bEcho = on;
}

void CFakeFeedServer::Push(uint32_t dataKind, const std::string& record)
{
    std::string body;
    PutU32(body, 0);
    PutU32(body, dataKind);
    PushRaw(SubPacket(16, body + record));
}

void CFakeFeedServer::PushRaw(const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Serials start at 1, so a connection that subscribed while m_nSerial was 0 still gets the
    // first push. Kind 0 matches every subscription.
    m_queue.push_back({++m_nSerial, 0, bytes});
}

void CFakeFeedServer::PushTo(uint32_t subscriptionKind, uint32_t dataKind, const std::string& record)
{
    std::string body;
    PutU32(body, 0);
    PutU32(body, dataKind);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A long run must not keep every push: what every open connection has sent is dropped (a later
    // connection starts after the pushes before it).
    if (m_queue.size() > 4096) {
        // The smallest mark belongs to the slowest connection: with marks 40 and 55, serials up to
        // 40 go and 41 onwards stay. With no connection open the whole queue can go.
        const int sentByAll = m_sentMarks.empty() ? m_nSerial : *m_sentMarks.begin();
        m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                     [sentByAll](const Queued& q) { return q.serial <= sentByAll; }),
                      m_queue.end());
    }
    m_queue.push_back({++m_nSerial, subscriptionKind, SubPacket(16, body + record)});
}

// Each connection compares the generation with the one it started under and leaves its loop when
// they differ; one that subscribes afterwards starts with the new number and stays.
void CFakeFeedServer::DropAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nGeneration;
}

// The size must match the count exactly: two devices make 56 + 72 = 128 bytes. The ull keeps a
// huge count from wrapping in 32 bits. On false, `out` may already hold the session and kind.
bool CFakeFeedServer::ReadSubscription(const std::string& bytes, Subscription& out)
{
    if (bytes.size() < 56)
        return false;
    HeadFields head = ReadHead(bytes);
    out.session = head.session;
    out.kind = GetU32(bytes, 48);
    uint32_t count = GetU32(bytes, 52);
    if (bytes.size() != 56 + 36ull * count)
        return false;
    out.devices.clear();
    out.keys.clear();
    for (uint32_t i = 0; i < count; ++i) {
        std::string id = bytes.substr(56 + 36 * i, 32);
        // The id field is padded with zeros; an id that fills all 32 bytes has none, and substr
        // then keeps it whole.
        out.devices.push_back(id.substr(0, id.find('\0')));
        out.keys.push_back(GetU32(bytes, 56 + 36 * i + 32));
    }
    return true;
}

// One connection: the subscribe exchange, then a loop that sends queued pushes and reads
// keepalives and device updates, until the peer closes, the test drops it or the server stops.
void CFakeFeedServer::Serve(SOCKET sock)
{
    HANDLE stop = m_listener.StopEvent();
    std::string head;
    if (!FakeIo::RecvExact(sock, 48, head, 10000, stop))
        return;
    HeadFields h = ReadHead(head);
    // The lower bound of 56 also keeps dwTotal - 48 below from wrapping around.
    if (h.cMark != '#' || h.cVersion != 8 || h.cType != 7 || h.wCommand != 1 || h.dwTotal < 56 || h.dwTotal > 1000000)
        return;
    std::string body;
    if (!FakeIo::RecvExact(sock, h.dwTotal - 48, body, 10000, stop))
        return;
    Subscription s;
    if (!ReadSubscription(head + body, s))
        return;
    ServeSubscribed(sock, stop, s);
}

void CFakeFeedServer::Take(SOCKET sock, HANDLE stop, const std::string& head, const std::string& body)
{
    HeadFields h = ReadHead(head);
    Subscription s;
    if (h.cType != 7 || h.wCommand != 1 || !ReadSubscription(head + body, s))
        return;
    // This connection watches the caller's stop event, not the listener's, but shares the queue,
    // the counters and DropAll with the others.
    ServeSubscribed(sock, stop, s);
}

void CFakeFeedServer::ServeSubscribed(SOCKET sock, HANDLE stop, const Subscription& s)
{
    int generation;
    size_t sent;
    uint8_t result;
    std::multiset<int>::iterator mark;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_last = s;
        ++m_nSubscribed;
        ++m_nOpen;
        generation = m_nGeneration;
        result = m_cResult;
        // Pushes queued before this connection are not replayed to it.
        sent = static_cast<size_t>(m_nSerial);
        // Inserted under the same lock that reads m_nSerial, so PushTo can't trim a push this
        // connection has yet to send.
        mark = m_sentMarks.insert(m_nSerial);
    }
    m_changed.notify_all();
    // The answer goes out before the result is tested, so a refused client still receives its
    // code; the loop then ends on its first pass.
    FakeIo::SendAll(sock, Head(7, 2, result, 48));
    std::string in;
    for (;;) {
        std::vector<std::string> out;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_nGeneration != generation || result != 0)
                break;
            for (auto& q : m_queue)
                if (static_cast<size_t>(q.serial) > sent && (q.kind == 0 || q.kind == s.kind))
                    out.push_back(q.bytes);
            // Pushes of another kind count as sent too; otherwise they would hold the mark back
            // and keep the queue from being trimmed.
            sent = static_cast<size_t>(m_nSerial);
            // Erased by iterator, because erasing by value would also remove the equal marks of
            // other connections.
            m_sentMarks.erase(mark);
            mark = m_sentMarks.insert(m_nSerial);
        }
        // Sent from copies outside the lock, so a slow peer doesn't block pushes or other
        // connections.
        for (auto& o : out)
            FakeIo::SendAll(sock, o);
        if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0)
            break;
        fd_set rs;
        FD_ZERO(&rs);
        FD_SET(sock, &rs);
        // 10 ms: nothing wakes this wait for a push, a drop or a stop, so it bounds how late they
        // are noticed.
        timeval tv{0, 10000};
        int r = select(0, &rs, nullptr, nullptr, &tv);
        if (r < 0)
            break;
        if (r == 0)
            continue;
        char buffer[4096];
        int n = recv(sock, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        in.append(buffer, static_cast<size_t>(n));
        // One recv may bring several messages or part of one; whole ones are taken off the front
        // and an incomplete one waits for more bytes.
        for (;;) {
            if (in.size() >= 8 && in.compare(0, 5, "@@@dc") == 0) {
                uint16_t length = GetU16(in, 6);
                if (length < 8 || in.size() < length)
                    break;
                // The low six bits hold the packet kind; other kinds are consumed without an
                // answer.
                bool keepalive = (static_cast<uint8_t>(in[5]) & 0x3F) == 6;
                in.erase(0, length);
                if (keepalive) {
                    bool echo;
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        ++m_nKeepalives;
                        echo = m_bEcho;
                    }
                    m_changed.notify_all();
                    if (echo)
                        FakeIo::SendAll(sock, SubPacket(6));
                }
            } else if (in.size() >= 48 && in[0] == '#') {
                HeadFields u = ReadHead(in);
                if (in.size() < u.dwTotal)
                    break;
                Subscription update;
                bool ok = u.cType == 7 && u.wCommand == 3 && ReadSubscription(in.substr(0, u.dwTotal), update);
                // At least the header is removed: a total of 0 would otherwise erase nothing and
                // repeat this loop forever.
                in.erase(0, u.dwTotal < 48 ? 48 : u.dwTotal);
                if (ok) {
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_lastUpdate = update;
                        ++m_nUpdates;
                    }
                    m_changed.notify_all();
                }
            } else {
                if (in.size() >= 48)
                    in.clear();  // not a protocol we know: drop it
                break;
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_nOpen;
        // A mark left behind would stay the smallest and stop PushTo from dropping anything newer.
        m_sentMarks.erase(mark);
    }
    m_changed.notify_all();
}

int CFakeFeedServer::Subscribed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nSubscribed;
}

int CFakeFeedServer::Updates()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nUpdates;
}

int CFakeFeedServer::Keepalives()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nKeepalives;
}

int CFakeFeedServer::Open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nOpen;
}

// "open" must equal the count, since it also falls; the other counters only grow, so reaching the
// count is enough. An unknown word waits out the timeout and returns false.
bool CFakeFeedServer::WaitFor(const char* what, int count, uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        if (!strcmp(what, "subscribed"))
            return m_nSubscribed >= count;
        if (!strcmp(what, "updates"))
            return m_nUpdates >= count;
        if (!strcmp(what, "keepalives"))
            return m_nKeepalives >= count;
        if (!strcmp(what, "open"))
            return m_nOpen == count;
        return false;
    });
}

CFakeFeedServer::Subscription CFakeFeedServer::Last()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_last;
}

CFakeFeedServer::Subscription CFakeFeedServer::LastUpdate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastUpdate;
}
