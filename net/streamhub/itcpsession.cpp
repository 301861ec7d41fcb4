/*
 * Drives one TCP media session from connecting, through request and answer, to streaming. Poll
 * advances the connection without blocking, trying the record's addresses in turn; once connected,
 * the socket passes to the pool and the channel's request is sent. From then on pool callbacks
 * feed OnRecvData, which checks the 48-byte answer and hands later bytes to the sub-packet parser
 * and the channel. The connecting, waiting and streaming flags hold the state. Calls into the
 * channel are made under the owner lock, which must be re-entrant because Fail takes it again when
 * its caller already holds it.
 */
#include "itcpsession.h"
#include <cstddef>
#include <cstring>
#include <new>
#include "imediamgr.h"
#include "iochannel.h"
#include "logwriter.h"
#include "packhead.h"
#include "tcphelpers.h"
#include "textconv.h"
#include "timeutil.h"

namespace {
constexpr uint32_t kConnectMs = 5000;
constexpr uint32_t kAnswerMs = 10000;
constexpr uint32_t kKeepAliveMs = 5000;
// The 48-byte pack head plus the largest body a channel may write, 364 bytes, which makes 412.
constexpr int kLargestRequest = 48 + 364;
}

CITcpSession::CITcpSession()
    : m_wSequence(0), m_sock(INVALID_SOCKET), m_hConnectEvent(nullptr), m_dwConnectStart(GetTickNow()),
      m_dwAnswerStamp(GetTickNow()), m_bConnecting(0), m_bWaiting(0), m_bStreaming(0), m_nStreamSerial(0),
      m_nAddrIndex(0), m_dwRateStamp(GetTickNow()), m_dwRateBytes(0), m_nRate(0), m_nAnswerFill(0)
{
    memset(m_szCurAddress, 0, sizeof(m_szCurAddress));
    memset(&m_record, 0, sizeof(m_record));
}

CITcpSession::~CITcpSession() { CloseSocket(); }

int CITcpSession::SetParserCapacity(uint32_t capacity)
{
    int result = m_parser.SetCapacity(capacity);
    m_parser.Clear();
    return result;
}

// The texts are terminated before BuildAddressList reads them. The index returns to 0, so the next
// connect starts with the first address of the new list.
void CITcpSession::SetRecord(const SvrRecord& record)
{
    m_record = record;
    TerminateRecordTexts(m_record);
    m_nAddrIndex = 0;
    char host[80];
    CIMediaMgr::GetInstance()->GetDirHost(host, sizeof(host));
    BuildAddressList(m_addresses, m_record, host);
}

// Covers just the socket this object still owns. After the hand-over to the pool m_sock is
// INVALID_SOCKET, so a call here leaves the pool connection alone. The event selection is removed
// before its event is closed.
void CITcpSession::CloseSocket()
{
    if (m_hConnectEvent) {
        if (m_sock != INVALID_SOCKET)
            WSAEventSelect(m_sock, nullptr, 0);
        WSACloseEvent(m_hConnectEvent);
        m_hConnectEvent = nullptr;
    }
    if (m_sock != INVALID_SOCKET) {
        ::CloseSocket(m_sock);
        m_sock = INVALID_SOCKET;
    }
}

void CITcpSession::Reset()
{
    m_dwConnectStart = GetTickNow();
    m_dwAnswerStamp = GetTickNow();
    m_bConnecting = 0;
    m_bWaiting = 0;
    // A stream left for a new one (a seek, a restart) is ended with its notice, and the connection
    // closes once that has gone out.
    if (InterlockedExchange(&m_bStreaming, 0))
        SendCloseNotice();
    m_nAnswerFill = 0;
    CloseSocket();
    CloseWhenSent();
}

// One non-blocking step of the session: it checks the answer time-out, then a connect in progress,
// and otherwise starts a connect. During streaming both flags are 0, but m_bFreed is 0 as well
// since OpenTcp registered the callbacks, so no second connect begins.
void CITcpSession::Poll()
{
    if (m_bWaiting) {
        if (HasTickElapsed(m_dwAnswerStamp, kAnswerMs)) {
            CAutoLock lock(&m_ownerLock);
            // An answer handled while the lock was being taken has ended the wait: not failed too.
            if (m_bWaiting)
                Fail(STREAMHUB_STATUS_CONNECT_FAILED);
        }
        return;
    }
    if (m_bConnecting) {
        // A zero time-out only samples the event, so the calling thread is not held up. The result
        // is then taken from both SO_ERROR and the FD_CONNECT code, and either one can mark the
        // address as failed.
        if (WaitForSingleObject(m_hConnectEvent, 0) == WAIT_OBJECT_0) {
            WSANETWORKEVENTS events;
            memset(&events, 0, sizeof(events));
            WSAEnumNetworkEvents(m_sock, m_hConnectEvent, &events);
            int error = 0;
            int size = sizeof(error);
            getsockopt(m_sock, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
            if ((events.lNetworkEvents & FD_CONNECT) && events.iErrorCode[FD_CONNECT_BIT] != 0)
                error = events.iErrorCode[FD_CONNECT_BIT];
            if (error == 0)
                OnConnected();
            else
                NextAddress();
        } else if (HasTickElapsed(m_dwConnectStart, kConnectMs)) {
            NextAddress();
        }
        return;
    }
    // A new pool connection only once the pool has let the previous one go.
    if (IsFreed())
        StartConnect();
}

// Calls NextAddress on a failure, which calls back here. The recursion ends because the index
// rises each time, so its depth is bounded by the address list. An empty list fails at once.
void CITcpSession::StartConnect()
{
    CloseSocket();
    if (m_nAddrIndex >= m_addresses.size()) {
        Fail(STREAMHUB_STATUS_CONNECT_FAILED);
        return;
    }
    CopyTextA(m_szCurAddress, sizeof(m_szCurAddress), m_addresses[m_nAddrIndex].c_str());
    sockaddr_in address;
    if (!ResolveEndpoint(m_szCurAddress, m_record.wPort, address)) {
        NextAddress();
        return;
    }
    m_sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_sock == INVALID_SOCKET) {
        NextAddress();
        return;
    }
    SetNonBlocking(m_sock);
    if (connect(m_sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        OnConnected();
        return;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
        NextAddress();
        return;
    }
    m_hConnectEvent = WSACreateEvent();
    if (m_hConnectEvent == WSA_INVALID_EVENT) {
        m_hConnectEvent = nullptr;
        NextAddress();
        return;
    }
    WSAEventSelect(m_sock, m_hConnectEvent, FD_READ | FD_CONNECT | FD_CLOSE);
    m_dwConnectStart = GetTickNow();
    m_bConnecting = 1;
}

// With three addresses, failures at index 0 and 1 move on to 1 and 2; at index 2 the test 3 < 3 is
// false and the session fails. Each address gets its own kConnectMs, so three silent ones take
// about 15 seconds.
void CITcpSession::NextAddress()
{
    CloseSocket();
    m_bConnecting = 0;
    if (m_nAddrIndex + 1 < m_addresses.size()) {
        ++m_nAddrIndex;
        StartConnect();
        return;
    }
    Fail(STREAMHUB_STATUS_CONNECT_FAILED);
}

void CITcpSession::OnConnected()
{
    if (m_hConnectEvent) {
        // The socket must stop signalling the event before the pool takes it over. An immediate
        // connect arrives here without an event and skips this.
        WSAEventSelect(m_sock, nullptr, 0);
        WSACloseEvent(m_hConnectEvent);
        m_hConnectEvent = nullptr;
    }
    m_parser.Clear();
    m_nAnswerFill = 0;
    if (!OpenTcp(m_sock)) {
        NextAddress();
        return;
    }
    m_sock = INVALID_SOCKET;  // the pool's now
    m_bConnecting = 0;
    // Set before the request goes out, so an answer that arrives before SendRequest returns is
    // still read as the answer.
    m_bWaiting = 1;
    m_dwAnswerStamp = GetTickNow();
    SendRequest();
}

// Closes at once, dropping sends still pending, unlike Reset. The flags are cleared before the
// owner is told, so RestartOrStop finds the session idle. Without an owner the failure goes
// unreported.
void CITcpSession::Fail(int code)
{
    Close();
    CloseSocket();
    m_bConnecting = 0;
    m_bWaiting = 0;
    m_bStreaming = 0;
    CAutoLock lock(&m_ownerLock);
    if (!m_pOwner)
        return;
    m_pOwner->ReportStatus(code);
    m_pOwner->RestartOrStop();
}

// When no buffer can be had, nothing is sent and no error is raised here; m_bWaiting stays set,
// and Poll fails the session after kAnswerMs.
void CITcpSession::SendRequest()
{
    CAutoLock lock(&m_ownerLock);
    if (!m_pOwner)
        return;
    NETIOBUFFER buffer;
    memset(&buffer, 0, sizeof(buffer));
    if (SOCKYARD_GetNetIOBuffer(&buffer) != 0)
        return;
    if (buffer.wCapacity < kLargestRequest) {
        SOCKYARD_FreeNetIOBuffer(&buffer);
        return;
    }
    memset(buffer.pData, 0, kLargestRequest);
    // The body is written first, behind room for the head, because the head needs the body's
    // length.
    int n = m_pOwner->FillMediaRequest(reinterpret_cast<uint8_t*>(buffer.pData) + 48);
    if (n < 0 || n > kLargestRequest - 48)
        n = 48;
    ++m_wSequence;
    char session[40];
    CIMediaMgr::GetInstance()->GetSession(session, sizeof(session));
    FillPackHead(buffer.pData, NETPACK_TYPE_MEDIA, static_cast<uint16_t>(m_pOwner->GetMediaCommand()), n + 48, session,
                 m_wSequence);
    buffer.wLength = static_cast<uint16_t>(n + 48);
    Send(&buffer);
}

void CITcpSession::StartStream()
{
    m_bWaiting = 0;
    InterlockedIncrement(&m_nStreamSerial);
    m_bStreaming = 1;
    ResetRate();
    CAutoLock lock(&m_ownerLock);
    if (m_pOwner)
        m_pOwner->OnStreamStart();
}

void CITcpSession::OnRecvData(const char* data, int length, uintptr_t extra)
{
    if (length <= 0)
        return;
    if (m_bWaiting) {
        // The answer header, assembled if it comes in pieces; its first two bytes decide at once.
        int take = length < 48 - m_nAnswerFill ? length : 48 - m_nAnswerFill;
        memcpy(m_answer + m_nAnswerFill, data, take);
        m_nAnswerFill += take;
        data += take;
        length -= take;
        if (m_nAnswerFill >= 2 && !IsPackHead(m_answer)) {
            Fail(STREAMHUB_STATUS_CONNECT_FAILED);
            return;
        }
        if (m_nAnswerFill < 48)
            return;
        m_nAnswerFill = 0;
        {
            CAutoLock lock(&m_ownerLock);
            // The time-out may have failed this connection while the answer waited for the lock.
            if (!m_pOwner || !m_bWaiting)
                return;
            int code = STREAMHUB_STATUS_CONNECT_FAILED;
            if (!m_pOwner->ParseAnswer(m_answer, 48, code)) {
                Fail(code);
                return;
            }
            m_bWaiting = 0;
            m_pOwner->ReportStatus(code);
        }
        StartStream();
        if (length <= 0)
            return;
    }
    // Bytes that arrive after a failure or a reset find both flags at 0 and are dropped.
    if (m_bStreaming)
        HandleStream(data, length);
}

void CITcpSession::HandleStream(const char* data, int length)
{
    AddRateBytes(static_cast<uint32_t>(length));
    // Read where the pool received them; only an unfinished last sub-packet is kept. The channel gets
    // its calls in the same order on this same thread, under one owner lock for the whole receive.
    m_parser.Receive(data, static_cast<uint32_t>(length));
    {
        CAutoLock lock(&m_ownerLock);
        while (const SubPack* sp = m_parser.Next()) {
            // A media result is reported even while the channel is stopping; other kinds are held
            // back then. The owner is tested again for each sub-packet, since a call into the
            // channel can change its state in the middle of the loop.
            if (sp->nKind == SUBPACK_MEDIA_RESULT) {
                if (sp->nLength >= sizeof(ResultSubPack) && m_pOwner) {
                    uint32_t result = ReadU32(sp->pData + offsetof(ResultSubPack, dwResult));
                    int code = result == 0   ? STREAMHUB_STATUS_STREAMING
                               : result == 6 ? STREAMHUB_STATUS_DEVICE_REFUSED
                               : result == 7 ? STREAMHUB_STATUS_DEVICE_UNAVAILABLE
                                             : STREAMHUB_STATUS_STREAM_FAILED;
                    m_pOwner->ReportStatus(code);
                }
            } else if (m_pOwner && !m_pOwner->IsStopping()) {
                // Nothing reaches a channel after its end (a stop, or an end notice earlier in this data).
                m_pOwner->OnPacket(*sp, sp->pData + 8, static_cast<int>(sp->nLength) - 8);
            }
            // Runs for skipped sub-packets too, so the parser moves on whether or not the channel
            // took the data.
            m_parser.Consume(sp);
        }
    }
    m_parser.Finish();
}

// Reached from the pool's disconnect callback before the handle is closed. A loss during a stop is
// expected, so it reports no failure, but RestartOrStop still runs to finish the stop.
void CITcpSession::OnDisconnected()
{
    ResetRate();
    CAutoLock lock(&m_ownerLock);
    if (!m_pOwner)
        return;
    if (!m_pOwner->IsStopping()) {
        m_pOwner->ReportStatus(STREAMHUB_STATUS_CONNECT_FAILED);
        m_pOwner->OnDisconnect();
    }
    m_pOwner->RestartOrStop();
}

// Queues the notice but leaves the pool connection open; releasing the owner later closes it once
// the notice has gone out.
void CITcpSession::CloseSession()
{
    if (m_bStreaming) {
        SendCloseNotice();
        m_bStreaming = 0;
    }
    CloseSocket();
}

void CITcpSession::SendCloseNotice() { SendSubPack(SUBPACK_CLIENT_CLOSE); }

void CITcpSession::SendSubPack(int kind)
{
    NETIOBUFFER buffer;
    memset(&buffer, 0, sizeof(buffer));
    if (SOCKYARD_GetNetIOBuffer(&buffer) != 0)
        return;
    memset(buffer.pData, 0, 8);
    // The length of 8 counts the head itself, so this sub-packet has no body.
    buffer.wLength = FillSubPackHead(buffer.pData, kind, 8);
    Send(&buffer);
}

void CITcpSession::SendKeepAliveIfDue()
{
    // Measured from the last Send of whatever kind, so a session that is sending data adds no
    // keep-alives until it has been quiet for kKeepAliveMs.
    if (HasTickElapsed(GetSendStamp(), kKeepAliveMs))
        SendSubPack(SUBPACK_KEEPALIVE);
}

void CITcpSession::AddRateBytes(uint32_t n)
{
    CAutoLock lock(&m_rateLock);
    m_dwRateBytes += n;
}

void CITcpSession::ResetRate()
{
    CAutoLock lock(&m_rateLock);
    m_dwRateStamp = GetTickNow();
    m_dwRateBytes = 0;
    m_nRate = 0;
}

// Works out KiB per second over the time since the last update; within the first second the
// previous rate stands. For 3,145,728 bytes in 2,500 ms, seconds is 2 and the rate is 3,145,728 /
// 2 / 1024 = 1536. The unsigned subtraction stays right when the tick counter wraps, and the floor
// of 1 rules out a division by zero.
void CITcpSession::UpdateRate()
{
    CAutoLock lock(&m_rateLock);
    if (!HasTickElapsed(m_dwRateStamp, 1000))
        return;
    uint32_t now = GetTickNow();
    uint32_t seconds = (now - m_dwRateStamp) / 1000;
    if (seconds == 0)
        seconds = 1;
    m_nRate = static_cast<int>(m_dwRateBytes / seconds / 1024);
    m_dwRateBytes = 0;
    m_dwRateStamp = now;
}

void CITcpSession::GetFlowRate(int& rate)
{
    CAutoLock lock(&m_rateLock);
    rate = m_nRate;
}
