/*
 * Keeps a subscription to a server's pushed records over TCP and hands the wanted ones to a
 * callback on its own thread. Run connects, subscribes with the current device list, then reads
 * the stream in short turns, and connects again after a failure. Callers leave the server and the
 * devices under m_lock; a flag tells the thread to send a changed list, so the socket and the
 * parser are touched by that thread alone. The session text is shared by all subscriptions and has
 * a lock of its own.
 */
#include "feedsubscription.h"
#include <new>
#include <cstring>
#include "callbackslot.h"
#include "netrecords.h"
#include "packhead.h"
#include "tcphelpers.h"
#include "textconv.h"
#include "timeutil.h"

namespace {
CLock g_sessionLock;
char g_szSession[40];
const uint32_t kConnectMs = 5000;
const uint32_t kSliceMs = 20;
}

// The text is read anew for each request, so a change takes effect with the next one sent on any
// subscription; null sets an empty text.
void CFeedSubscription::SetSession(const char* session)
{
    CAutoLock guard(&g_sessionLock);
    CopyTextA(g_szSession, sizeof g_szSession, session ? session : "");
}

CFeedSubscription::CFeedSubscription(int kind)
    : m_nKind(kind), m_wPort(0), m_bDevicesChanged(false), m_pUser(nullptr), m_pfnData(nullptr),
      m_socket(INVALID_SOCKET), m_parser(10240), m_dwLastReceive(0), m_dwLastKeepalive(0), m_recv()
{
}

// The thread works on this object's members, so it must have ended before they go.
CFeedSubscription::~CFeedSubscription() { Stop(); }

// An open connection stays as it is; the new address is used at the next Connect. Without a host
// or port each attempt fails at once and is repeated after kRetryMs.
void CFeedSubscription::SetServer(const char* host, uint16_t port)
{
    CAutoLock guard(&m_lock);
    m_strHost = host ? host : "";
    m_wPort = port;
}

void CFeedSubscription::SetCallback(void* user, FEEDWATCH_DataCB callback)
{
    SetCallbackSlot(&m_cbLock, m_pUser, m_pfnData, user, callback);
}

// Returns 0 when the list is taken and 1 when it is not. A null pointer is accepted with count 0,
// which empties the list.
int CFeedSubscription::SetDevices(const FeedDevEntry* entries, int count)
{
    if (count < 0 || count > kMaxDevices || (count > 0 && !entries))
        return 1;
    CAutoLock guard(&m_lock);
    try {
        m_devices.assign(entries, entries + count);
    } catch (const std::bad_alloc&) {
        // Out of memory leaves an empty list and marks it as changed, so the server is told of the
        // empty list too.
        m_devices.clear();
        m_bDevicesChanged = true;
        return 1;
    }
    // A text that fills its whole field has no terminator, so the last byte is given up for one.
    for (FeedDevEntry& e : m_devices)
        e.szDevIDNO[sizeof e.szDevIDNO - 1] = '\0';
    m_bDevicesChanged = true;
    return 0;
}

// A thread that is already running counts as success.
int CFeedSubscription::Start()
{
    if (m_thread.IsRunning())
        return 0;
    return m_thread.Start(&CFeedSubscription::ThreadRoutine, this) ? 0 : 1;
}

int CFeedSubscription::Stop()
{
    m_thread.Stop(INFINITE);
    return 0;
}

uint32_t CFeedSubscription::ThreadRoutine(void* self)
{
    static_cast<CFeedSubscription*>(self)->Run();
    return 0;
}

void CFeedSubscription::Run()
{
    // Makes the first attempt start at once; later ones wait until kRetryMs has passed since
    // lastTry.
    bool first = true;
    uint32_t lastTry = GetTickNow();
    while (!m_thread.IsStopping()) {
        if (m_socket == INVALID_SOCKET) {
            if (!first && !HasTickElapsed(lastTry, kRetryMs)) {
                // Waiting on the stop event rather than sleeping lets Stop end the pause early.
                WaitForSingleObject(m_thread.GetStopEvent(), kSliceMs);
                continue;
            }
            first = false;
            lastTry = GetTickNow();
            // Connect can fail after the socket was opened, for example on a refused subscription,
            // so the socket is closed here.
            if (!Connect())
                Disconnect();
            continue;
        }
        if (!ReceiveStream()) {
            Disconnect();
            // After a broken stream the pause counts from the break, not from the attempt that had
            // succeeded.
            lastTry = GetTickNow();
        }
    }
    Disconnect();
}

bool CFeedSubscription::Connect()
{
    std::string host;
    uint16_t port;
    {
        CAutoLock guard(&m_lock);
        host = m_strHost;
        port = m_wPort;
        // A list changed after this block raises the flag again. At worst it is sent twice, once
        // in the subscribe request and once by ReceiveStream, but it is not lost.
        m_bDevicesChanged = false;  // the subscribe request carries the current list
    }
    if (host.empty() || port == 0)
        return false;
    if (ConnectToHost(m_socket, host.c_str(), port, kConnectMs) != 0)
        return false;
    // Half a sub-packet from the previous connection must not be joined to the new stream.
    m_parser.Clear();
    if (!SendRequest(kCmdSubscribe) || !ReceiveAnswer())
        return false;
    // Both clocks start now; old values would count as silence and end the new connection at once.
    m_dwLastReceive = m_dwLastKeepalive = GetTickNow();
    return true;
}

void CFeedSubscription::Disconnect()
{
    if (m_socket != INVALID_SOCKET) {
        CloseSocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
}

bool CFeedSubscription::SendRequest(uint16_t command)
{
    std::vector<uint8_t> packet;
    {
        CAutoLock guard(&m_lock);
        // A 48-byte header, the kind at 48, the device count at 52 and the entries from 56 on; an
        // empty list makes a packet of 56 bytes, so byte 56 exists only when there are devices.
        size_t total = 48 + 8 + m_devices.size() * sizeof(FeedDevEntry);
        packet.assign(total, 0);
        WriteU32(&packet[48], static_cast<uint32_t>(m_nKind));
        WriteU32(&packet[52], static_cast<uint32_t>(m_devices.size()));
        if (!m_devices.empty())
            memcpy(&packet[56], m_devices.data(), m_devices.size() * sizeof(FeedDevEntry));
    }
    char session[40];
    {
        // Copied out under its own lock after m_lock is released, so the two locks are not held
        // together.
        CAutoLock guard(&g_sessionLock);
        memcpy(session, g_szSession, sizeof session);
    }
    FillPackHead(packet.data(), kType, command, static_cast<uint32_t>(packet.size()), session, 0);
    int length = static_cast<int>(packet.size());
    // A partly sent packet would leave the server out of step, so anything but the full length is
    // a failure.
    return SendWithTimeout(m_socket, packet.data(), length, 5000) == length;
}

bool CFeedSubscription::WaitReadable(uint32_t realMs) { return WaitSocketReady(m_socket, false, realMs) > 0; }

// The answer is a bare header; bytes behind it already belong to the pushed stream.
bool CFeedSubscription::ReceiveAnswer()
{
    uint8_t head[48];
    uint32_t held = 0;
    uint32_t start = GetTickNow();
    while (held < sizeof head) {
        if (m_thread.IsStopping() || HasTickElapsed(start, kAnswerWaitMs))
            return false;
        if (!WaitReadable(kSliceMs))
            continue;
        // Asks only for what the header still lacks, 18 bytes when 30 are held, so the stream
        // behind it stays in the socket for ReceiveStream.
        int n = recv(m_socket, reinterpret_cast<char*>(head + held), static_cast<int>(sizeof head - held), 0);
        if (n <= 0)
            return false;
        held += static_cast<uint32_t>(n);
    }
    // A non-zero result is a refusal and makes Connect fail.
    return CheckPackHead(head, kType, kCmdSubscribeAnswer) && GetPackTotal(head) == 48 && GetPackResult(head) == 0;
}

bool CFeedSubscription::SendKeepalive()
{
    uint8_t keepalive[8];
    FillSubPackHead(keepalive, 6, 8);
    return SendWithTimeout(m_socket, keepalive, 8, 1000) == 8;
}

// One turn of the stream: a changed list, a due keepalive, then what has arrived. False makes Run
// close the socket and connect anew.
bool CFeedSubscription::ReceiveStream()
{
    bool changed;
    {
        CAutoLock guard(&m_lock);
        changed = m_bDevicesChanged;
        // Lowered before sending: if the request fails, the connection is dropped and the next
        // subscribe request carries the list.
        m_bDevicesChanged = false;
    }
    if (changed && !SendRequest(kCmdDevices))
        return false;
    // Sent by time alone, whether or not data is coming in.
    if (HasTickElapsed(m_dwLastKeepalive, kKeepaliveMs)) {
        m_dwLastKeepalive = GetTickNow();
        if (!SendKeepalive())
            return false;
    }
    if (WaitReadable(kSliceMs)) {
        int n = recv(m_socket, reinterpret_cast<char*>(m_recv), sizeof m_recv, 0);
        // 0 is an orderly close by the server and is handled like an error.
        if (n <= 0)
            return false;
        m_dwLastReceive = GetTickNow();
        // Read where they were received; only an unfinished last sub-packet is kept.
        const uint32_t oversize = m_parser.GetOversizeMarkers();
        m_parser.Receive(m_recv, static_cast<uint32_t>(n));
        while (const SubPack* sp = m_parser.Next()) {
            HandleSubPack(sp->pData, sp->nLength, sp->nKind);
            m_parser.Consume(sp);
        }
        m_parser.Finish();
        if (m_parser.GetOversizeMarkers() != oversize)
            return false;  // a sub-packet larger than any record: the stream is not ours
    }
    // Bytes of any kind count as a sign of life; a connection that stays open but silent for
    // kSilenceMs is given up.
    return !HasTickElapsed(m_dwLastReceive, kSilenceMs);
}

void CFeedSubscription::HandleSubPack(const uint8_t* data, uint32_t length, int kind)
{
    // The length check comes before the subtraction below: 15 - 16 would wrap to 4294967295.
    if (kind != 16 || length < 16)
        return;
    uint32_t dataKind = ReadU32(data + 12);
    const uint8_t* record = data + 16;
    uint32_t size = length - 16;
    // The size must match exactly, so a record of another layout is dropped instead of being read
    // wrongly by the callback.
    bool wanted = (m_nKind == FEEDWATCH_KIND_RUNNING && dataKind == 1 && size == kStatusBytes) ||
                  (m_nKind == FEEDWATCH_KIND_ALARM && dataKind == 2 &&
                   (size == kAlarmBytes || size == kDevChangeAlarmBytes));
    if (!wanted)
        return;
    // The lock is held through the callback, so a thread that needs m_cbLock waits until it
    // returns. The record lies in receive memory that is used again, so the callback must copy
    // what it wants to keep.
    CAutoLock guard(&m_cbLock);
    if (m_pfnData)
        m_pfnData(reinterpret_cast<uintptr_t>(record), size, 0, m_pUser);
}
