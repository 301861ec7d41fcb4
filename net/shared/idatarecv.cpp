/*
 * Receives a media stream on a worker thread: it asks the directory server who serves the channel,
 * connects there, sends the request and passes on what arrives. RecvProcess drives this, with
 * DoReconnect opening a connection and RecvFromSvr reading it. Received bytes go through
 * HandleBytes and the parser to Dispatch, which calls OnStreamData and OnComplete. The first end
 * notice sets m_bEnd, which ends the receive loop, while the returned codes decide whether a
 * second connection is tried.
 */
#include "idatarecv.h"
#include "addresslist.h"
#include "addressrequest.h"
#include "packhead.h"
#include "processrun.h"
#include "tcphelpers.h"
#include "timeutil.h"
#include <cstddef>
#include <cstring>
#include <vector>

namespace {
// Each receive is a round trip to the wineserver: a few kilobytes at a time held a download to
// about 14 MB/s on loopback.
const size_t kReceiveBytes = 256 * 1024;
// Connections per run; a stream that breaks off uses one up just as a failed connect does.
const int kAttempts = 2;
}

CIDataRecv::CIDataRecv()
    : m_record{}, m_dwSendTimeout(10000), m_dwRecvTimeout(10000), m_bEnd(0), m_block{}, m_thread(m_socket, false),
      m_parser(kParserBytes), m_dwRateStamp(0), m_dwIntervalBytes(0), m_dwRate(0)
{
}

// The thread's body works on the members, so it must have ended before they are destroyed.
CIDataRecv::~CIDataRecv() { Stop(); }

int CIDataRecv::Start()
{
    // The second function runs after an ended thread was reaped and before the new one starts, so
    // nothing else uses these fields while they are cleared.
    const bool started = m_thread.Start([this] { RecvProcess(); },
                                        [this] {
        m_bEnd = 0;
        m_status.ClearNew();
        m_parser.Clear();
    });
    return started ? 1 : 0;
}

int CIDataRecv::Stop() { return m_thread.Stop() ? 1 : 0; }

int CIDataRecv::SetMsgCallback(void* user, NetMsgCallback callback)
{
    m_status.SetMsgCallback(user, callback);
    return 0;
}

int CIDataRecv::GetMsg(int& kind, int& code) { return m_status.GetMsg(kind, code); }

// Kilobytes per second over the last finished interval, and 0 until the first one after a connect
// has ended.
int CIDataRecv::GetFlowRate(uint32_t& rate)
{
    CAutoLock guard(&m_rateLock);
    rate = m_dwRate;
    return 0;
}

void CIDataRecv::RecvProcess()
{
    // Command 1, answered by command 2, with request kind 2 in front of the block.
    AddrRequest request{GetSvrHost(), GetSvrPort(), GetSession(), 1, 2, 2, &m_block, "CIDataRecv"};
    bool stopped = false;
    SvrRecord record{};
    int code = Require2Server(request, 2, m_thread.GetStopEvent(), record, stopped);
    if (stopped)
        return;
    if (code != NETCODE_OK) {
        m_status.Report(NETMSG_FAILED, code);
        return;
    }
    m_record = record;

    DebugTrace("CIDataRecv::RecvProcess Begin");
    int result = NETCODE_NO_ANSWER;
    for (int attempt = 1; attempt <= kAttempts && !IsStopping(); ++attempt) {
        // Runs before each attempt, and DoReconnect copies m_block afterwards, so a change made to
        // the block here reaches the request of this attempt.
        OnBeforeConnect();
        DebugTrace("CIDataRecv::DoReconnect nCount:%d", attempt);
        bool mayRetry = true;
        result = DoReconnect(mayRetry);
        if (result != NETCODE_OK) {
            if (!mayRetry)
                break;
            // The one-second pause ends early on a stop and is left out after the last attempt.
            if (attempt < kAttempts && WaitForSingleObject(m_thread.GetStopEvent(), 1000) == WAIT_OBJECT_0)
                break;
            continue;
        }
        DebugTrace("CIDataRecv::RecvFromSvr nCount:%d", attempt);
        result = RecvFromSvr();
        // OK also covers a stop and an error that Dispatch has already reported; neither may lead
        // to another attempt or a second status.
        if (result == NETCODE_OK)
            break;
        DebugTrace("CIDataRecv::RecvFromSvr Failed");
    }
    if (!IsStopping() && result != NETCODE_OK)
        m_status.Report(NETMSG_FAILED, result);
    DebugTrace("CIDataRecv::RecvProcess End");
}

// Makes one connection and exchanges request and answer on it. On success the socket stays open in
// m_socket for RecvFromSvr; on failure nothing is left open.
int CIDataRecv::DoReconnect(bool& mayRetry)
{
    {
        // Counting starts anew with each connection, so bytes of a broken one do not enter the new
        // rate.
        CAutoLock guard(&m_rateLock);
        m_dwRateStamp = GetTickNow();
        m_dwIntervalBytes = 0;
        m_dwRate = 0;
    }
    mayRetry = true;

    DataRequestPack request;
    memset(&request, 0, sizeof request);
    FillPackHead(&request.head, NETPACK_TYPE_MEDIA, 5, sizeof request, GetSession(), 0);
    memcpy(&request.block, &m_block, sizeof m_block);

    AddressList list;
    BuildAddressList(list, m_record, GetSvrHost());
    SOCKET sock = INVALID_SOCKET;
    if (ConnectFirstAddress(sock, list, m_record.wPort, m_thread.GetStopEvent()) != 0)
        return NETCODE_NO_ANSWER;
    // On a stop Attach has already closed the socket, so there is nothing to clean up here.
    if (!m_socket.Attach(sock, m_thread.GetStopEvent()))
        return NETCODE_NO_ANSWER;
    SetSendBufferSize(sock, 102400);
    SetReceiveBufferSize(sock, 4096000);

    uint8_t answer[sizeof(NetPackHead)];
    if (SendWithTimeout(sock, &request, sizeof request, m_dwSendTimeout) != static_cast<int>(sizeof request) ||
        ReceiveWithTimeout(sock, answer, sizeof answer, m_dwRecvTimeout) != static_cast<int>(sizeof answer) ||
        !CheckPackHead(answer, NETPACK_TYPE_MEDIA, 6)) {
        m_socket.Close();
        return NETCODE_NO_ANSWER;
    }
    // From here the server has given a valid answer, which is final unless it is NETCODE_RETRY.
    // Failures before this point stay retryable.
    mayRetry = false;
    const int code = GetPackResult(answer);
    if (code == NETCODE_OK)
        return NETCODE_OK;
    if (code == NETCODE_RETRY)
        mayRetry = true;
    m_socket.Close();
    return code;
}

void CIDataRecv::SendSubPack(SOCKET sock, int kind)
{
    uint8_t packet[sizeof(SubPackHead)];
    FillSubPackHead(packet, kind, sizeof packet);
    // The outcome is not looked at: a notice that cannot be sent does not change the result of the
    // run.
    SendWithTimeout(sock, packet, sizeof packet, 500);
}

int CIDataRecv::RecvFromSvr()
{
    m_parser.Clear();
    uint32_t recvStamp = GetTickNow();
    uint32_t keepaliveStamp = recvStamp;
    // Read once. A stop closes this socket from another thread, which makes the wait or the
    // receive fail and so ends the loop.
    const SOCKET sock = m_socket.Get();
    int result = NETCODE_OK;
    std::vector<uint8_t> received(kReceiveBytes);
    uint8_t* buffer = received.data();
    while (!IsStopping()) {
        // An end notice handled in the previous round is acted on here, before waiting for more
        // data.
        if (m_bEnd) {
            SendSubPack(sock, SUBPACK_CLIENT_CLOSE);
            m_socket.Close();
            return result;
        }
        // The 200 ms limit bounds how long a quiet connection delays the checks for stop, silence
        // and keepalive.
        int ready = WaitSocketReady(sock, false, 200);
        if (ready > 0) {
            int n = recv(sock, reinterpret_cast<char*>(buffer), static_cast<int>(kReceiveBytes), 0);
            // Zero means the peer closed the connection, a negative value an error; both count as
            // closed.
            if (n <= 0) {
                DebugTrace("CIDataecv::RecvFromSvr Disconnect");
                result = NETCODE_CLOSED;
                break;
            }
            recvStamp = GetTickNow();
            result = HandleBytes(buffer, static_cast<uint32_t>(n));
            if (result != NETCODE_OK)
                break;
        } else if (ready < 0) {
            // The socket was closed under us (stop) or failed.
            if (!IsStopping()) {
                DebugTrace("CIDataecv::RecvFromSvr Disconnect");
                result = NETCODE_CLOSED;
            }
            break;
        } else if (HasTickElapsed(recvStamp, kSilenceMs)) {
            DebugTrace("CIDataRecv::RecvFromSvr Timeout");
            result = NETCODE_CLOSED;
            break;
        }
        if (HasTickElapsed(keepaliveStamp, kKeepaliveMs)) {
            SendSubPack(sock, SUBPACK_KEEPALIVE);
            keepaliveStamp = GetTickNow();
        }
        UpdateRate();
    }
    // The loop can also be left by a stop or a failure after the end notice came, and the server
    // is still told.
    if (m_bEnd)
        SendSubPack(sock, SUBPACK_CLIENT_CLOSE);
    m_socket.Close();
    return result;
}

void CIDataRecv::UpdateRate()
{
    CAutoLock guard(&m_rateLock);
    const uint32_t now = GetTickNow();
    if (HasTickElapsed(m_dwRateStamp, 1000)) {
        // Whole seconds only: 5120000 bytes in 2500 ms give 5120000 / 2 / 1024 = 2500. The clock
        // was read before the check above, so the difference can still be just under 1000, and the
        // test for 0 prevents a division by zero.
        const uint32_t seconds = (now - m_dwRateStamp) / 1000;
        m_dwRate = seconds ? m_dwIntervalBytes / seconds / 1024 : 0;
        m_dwRateStamp = now;
        m_dwIntervalBytes = 0;
    }
}

int CIDataRecv::HandleBytes(const uint8_t* bytes, uint32_t n)
{
    {
        CAutoLock guard(&m_rateLock);
        m_dwIntervalBytes += n;
    }
    // Read where they were received; only an unfinished last sub-packet is kept for the next receive.
    const uint32_t oversize = m_parser.GetOversizeMarkers();
    int result = NETCODE_OK;
    m_parser.Receive(bytes, n);
    while (const SubPack* subpack = m_parser.Next()) {
        // A sub-packet too large to be held was lost whole: going on would write what follows
        // past a hole, so the stream ends here.
        if (m_parser.GetOversizeMarkers() != oversize) {
            result = NETCODE_CLOSED;
            break;
        }
        // The copy still points at the same data, so Consume has to come after Dispatch.
        SubPack copy = *subpack;
        result = Dispatch(copy);
        m_parser.Consume(subpack);
        if (result != NETCODE_OK)
            break;
    }
    // Also reached after an early break, since the parser reads in the caller's buffer and the
    // next receive overwrites it.
    m_parser.Finish();
    // Asked again because an oversized sub-packet with nothing complete behind it never enters the
    // loop.
    if (result == NETCODE_OK && m_parser.GetOversizeMarkers() != oversize)
        result = NETCODE_CLOSED;
    return result;
}

// Returns something other than OK only for NETCODE_RECONNECT, which ends this connection and lets
// RecvProcess try another. Other errors are reported here and return OK, so they are not retried.
int CIDataRecv::Dispatch(const SubPack& subpack)
{
    switch (subpack.nKind) {
    case SUBPACK_COMPLETE:
        if (!m_bEnd) {
            // Set before OnComplete runs, so a repeated notice neither completes nor reports a
            // second time.
            m_bEnd = 1;
            const int code = OnComplete();
            if (code == NETCODE_OK)
                m_status.Report(NETMSG_COMPLETE, 0);
            else
                m_status.Report(NETMSG_FAILED, code);
        }
        break;
    case SUBPACK_ERROR: {
        if (subpack.nLength < sizeof(ResultSubPack))
            break;  // too short to hold its code
        const int code = static_cast<int>(ReadU32(subpack.pData + offsetof(ResultSubPack, dwResult)));
        if (code == NETCODE_RECONNECT)
            return NETCODE_RECONNECT;
        // The first end notice is the last: nothing after it changes the outcome.
        if (!m_bEnd) {
            m_bEnd = 1;
            m_status.Report(NETMSG_FAILED, code);
        }
        break;
    }
    case SUBPACK_DATA:
        // Shorter sub-packets, and data after the end notice, are dropped without ending the
        // stream.
        if (subpack.nLength >= 16 && !m_bEnd)
            OnStreamData(subpack.pData + kValueHeadAt, subpack.pData + kPayloadAt, subpack.nLength - kPayloadAt);
        break;
    default:
        break;
    }
    return NETCODE_OK;
}
