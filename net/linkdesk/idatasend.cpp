/*
 * Runs an upload on its own thread: Process takes the login's session and host, RequireSvrAddr
 * fetches the data server's record into m_record, and ConnectAndAnnounce connects there, sends
 * m_block and gets the resume offset. SendLoop then alternates between sending blocks from
 * ReadData and handing received sub-packets to OnPacket. A broken connection goes back to
 * ConnectAndAnnounce, not to the address request. The run ends through the thread's stop event or
 * m_bFinished, which IsStopping combines; a subclass sets the flag with Finish after reporting the
 * result.
 */
#include "idatasend.h"
#include <cstddef>
#include <cstring>
#include "addresslist.h"
#include "addressrequest.h"
#include "callbackslot.h"
#include "idirlogin.h"
#include "ldglobals.h"
#include "ldwirerecords.h"
#include "packhead.h"
#include "processrun.h"
#include "tcphelpers.h"
#include "timeutil.h"
#include "udptransact.h"

namespace {
const uint32_t kRequestBytes = 388;
const uint32_t kAnswerBytes = 52;
const uint32_t kExchangeMs = 10000;
const uint32_t kRetryWaitMs = 1000;
const uint32_t kAddressWaitMs = 500;
const uint32_t kLookMs = 200;
const uint32_t kPieceBytes = 1460;
// The one refusal of the announcement after which another attempt is made.
const int kServerBusy = 108;
}

CIDataSend::CIDataSend()
    : m_block{}, m_record{}, m_pfnMsg(nullptr), m_pUser(nullptr), m_thread(m_socket, true), m_bFinished(0),
      m_nToSend(0), m_nSent(0), m_bEndOfData(false), m_parser(10240)
{
}

CIDataSend::~CIDataSend() { Stop(); }

void CIDataSend::SetMsgCallback(void* user, LINKDESK_QueryMsgCB callback)
{
    // Both halves of the pair change under the lock that Report holds, so a callback is not called
    // with another one's user pointer.
    SetCallbackSlot(&m_lock, m_pUser, m_pfnMsg, user, callback);
}

void CIDataSend::Report(int kind, int code)
{
    CAutoLock guard(&m_lock);
    if (m_pfnMsg)
        m_pfnMsg(kind, code, m_pUser);
}

int CIDataSend::Start()
{
    // The second function clears the flag that an earlier Stop or Finish left at 1. With it still
    // set, IsStopping would be true from the outset and the new run would send nothing.
    return m_thread.Start([this] { Process(); }, [this] { m_bFinished = 0; }) ? 1 : 0;
}

int CIDataSend::Stop()
{
    // The finished flag is what the send loop checks between its socket waits.
    return m_thread.Stop([this] { InterlockedExchange(&m_bFinished, 1); }) ? 1 : 0;
}

int CIDataSend::RequireSvrAddr(const char* host, uint16_t port, const char* session)
{
    ChannelBlock block{};
    // The block travels in a larger or equal ChannelBlock, whose remaining bytes stay zero.
    // SendBlock must not outgrow ChannelBlock, or this copy would run past its end.
    memcpy(&block, &m_block, sizeof m_block);
    AddrRequest request{host, port, session, 1, 2, 3, &block, "CIDataSend"};
    int code = NETCODE_NO_ANSWER;
    const int tries = GetRecntCount();
    for (int i = 1; i <= tries && !m_thread.IsStopping(); ++i) {
        DebugTrace("CIDataSend::RequireSvrAddr nCount:%d", i);
        bool mayRetry = true;
        SvrRecord record{};
        code = RequestServerRecord(request, record, mayRetry);
        if (code == NETCODE_OK) {
            m_record = record;
            break;
        }
        if (!mayRetry)
            break;
        // The pause is a wait on the stop event, so Stop cuts it short. There is none after the
        // last try: three tries have at most two pauses of 500 ms.
        if (i < tries && WaitForSingleObject(m_thread.GetStopEvent(), kAddressWaitMs) == WAIT_OBJECT_0)
            break;
    }
    return code;
}

void CIDataSend::Process()
{
    sockaddr_in address{};
    char session[64] = {0};
    char host[80] = {0};
    uint16_t port = 0;
    // The server's own text (a host name stays a name): the address list's own-server rule compares it.
    if (CIDirLogin::SnapshotLoggedIn(address, session, sizeof session) &&
        !CIDirLogin::SnapshotLoggedInHost(host, sizeof host, port))
        host[0] = 0;
    // An empty host means there is no usable login, so no request is made and the run fails with
    // NETCODE_NO_ANSWER.
    int code = host[0] ? RequireSvrAddr(host, port, session) : NETCODE_NO_ANSWER;
    if (code != NETCODE_OK) {
        SecureZeroMemory(session, sizeof session);
        // A run that was told to stop ends silently; the failure is reported only when nobody
        // asked for the end.
        if (!IsStopping())
            Report(LINKDESK_TRANSFER_FAILED, code);
        return;
    }
    DebugTrace("CIDataSend::SendProcess Begin");
    const int tries = GetRecntCount();
    bool done = false;
    code = NETCODE_NO_ANSWER;
    for (int i = 1; i <= tries && !IsStopping(); ++i) {
        DebugTrace("CIDataSend::Connect2Svr nCount:%d", i);
        uint32_t offset = 0;
        bool mayRetry = true;
        code = ConnectAndAnnounce(host, session, offset, mayRetry);
        if (code == NETCODE_OK) {
            DebugTrace("CIDataSend::DoReconnect offset:%d", static_cast<int>(offset));
            // The source is moved before the loop asks for data, so that the first block continues
            // where the server's copy ends.
            SeekTo(offset);
            code = SendLoop();
            m_socket.Close();
            // NETCODE_OK means that the loop ended by a stop or by Finish, not that the server
            // accepted the data; that result was already reported from OnPacket. Any other code
            // leads to a new connection while tries remain.
            if (code == NETCODE_OK) {
                done = true;
                break;
            }
            DebugTrace("CIDataSend::WorkProcess Failed");
        } else if (!mayRetry) {
            break;
        }
        if (i < tries && WaitForSingleObject(m_thread.GetStopEvent(), kRetryWaitMs) == WAIT_OBJECT_0)
            break;
    }
    SecureZeroMemory(session, sizeof session);
    if (!done && !IsStopping())
        Report(LINKDESK_TRANSFER_FAILED, code);
    DebugTrace("CIDataSend::SendProcess End");
}

int CIDataSend::ConnectAndAnnounce(const char* host, const char* session, uint32_t& offset, bool& mayRetry)
{
    mayRetry = true;
    AddressList list;
    BuildAddressList(list, m_record, host);
    SOCKET sock = INVALID_SOCKET;
    if (ConnectFirstAddress(sock, list, m_record.wPort, m_thread.GetStopEvent()) != 0)
        return NETCODE_NO_ANSWER;
    if (!m_socket.Attach(sock, m_thread.GetStopEvent()))
        return NETCODE_NO_ANSWER;
    SetSendBufferSize(sock, 102400);
    SetReceiveBufferSize(sock, 4096000);

    uint8_t request[kRequestBytes];
    memset(request, 0, sizeof request);
    FillPackHead(request, NETPACK_TYPE_MEDIA, 7, sizeof request, session, 0);
    memcpy(request + sizeof(NetPackHead), &m_block, sizeof m_block);
    uint8_t answer[kAnswerBytes];
    uint32_t have = 0;
    // An incomplete send leaves `have` at 0, so it ends in the same failure branch as a short
    // answer.
    if (SendWithTimeout(sock, request, sizeof request, kExchangeMs) == static_cast<int>(sizeof request)) {
        // TCP may split the 52 bytes, for example into 20 and 32, so they are gathered piece by
        // piece. The time limit applies to each receive, not to the whole answer.
        while (have < sizeof answer) {
            int n = ReceiveWithTimeout(sock, answer + have, static_cast<int>(sizeof answer - have), kExchangeMs);
            if (n <= 0)
                break;
            have += static_cast<uint32_t>(n);
        }
    }
    if (have < sizeof answer || !CheckPackHead(answer, NETPACK_TYPE_MEDIA, 8)) {
        m_socket.Close();
        return NETCODE_NO_ANSWER;
    }
    const int result = GetPackResult(answer);
    if (result != NETCODE_OK) {
        m_socket.Close();
        // Other refusals are final: Process leaves its loop and reports the code.
        mayRetry = result == kServerBusy;
        return result;
    }
    offset = ReadU32(answer + sizeof(NetPackHead));
    return NETCODE_OK;
}

int CIDataSend::SendLoop()
{
    // Nothing half sent or half parsed may carry over from the previous connection, so the
    // counters, the end mark and the parser start afresh.
    const SOCKET sock = m_socket.Get();
    m_nToSend = 0;
    m_nSent = 0;
    m_bEndOfData = false;
    m_parser.Clear();
    uint32_t lastReceive = GetTickNow();
    uint32_t lastLook = lastReceive;
    uint32_t lastKeepalive = lastReceive;
    uint8_t piece[kPieceBytes];
    while (!IsStopping()) {
        // The next block is read only when the previous one is out completely, since both use
        // m_sendBuffer.
        if (m_nSent >= m_nToSend && !m_bEndOfData) {
            uint32_t size = kBlockBytes, value = 0, offset = 0;
            const uint32_t head = sizeof(UploadBlockHead);
            // The data is read in behind the space for its head, so head and data go out as one
            // piece without another copy.
            if (ReadData(m_sendBuffer + head, size, value, offset) && size > 0 && size <= kBlockBytes) {
                FillSubPackHead(m_sendBuffer, SUBPACK_DATA, static_cast<uint16_t>(head + size));
                WriteU32(m_sendBuffer + offsetof(UploadBlockHead, dwOffset), offset);
                WriteU32(m_sendBuffer + offsetof(UploadBlockHead, dwZero), 0);
                m_nToSend = head + size;
            } else if (IsStopping()) {
                break;  // the data failed and said so: no end-of-data follows
            } else {
                FillSubPackHead(m_sendBuffer, SUBPACK_COMPLETE, 8);
                m_nToSend = 8;
                m_bEndOfData = true;
            }
            m_nSent = 0;
        }
        // The wait is bounded at 200 ms, so a blocked connection still lets the loop check for a
        // stop and read answers.
        if (m_nSent < m_nToSend && WaitSocketReady(sock, true, kLookMs) > 0) {
            int n = send(sock, reinterpret_cast<const char*>(m_sendBuffer + m_nSent),
                         static_cast<int>(m_nToSend - m_nSent), 0);
            if (n <= 0) {
                if (WSAGetLastError() != WSAEWOULDBLOCK)
                    return NETCODE_CLOSED;
            } else {
                // A send may take only part: after 1000 of 4000 bytes the next round continues at
                // byte 1000.
                m_nSent += static_cast<uint32_t>(n);
            }
        }
        const bool allOut = m_bEndOfData && m_nSent >= m_nToSend;
        if (allOut && HasTickElapsed(lastKeepalive, kKeepaliveMs)) {
            // The next one is due from when this one was, not from when its send returned: a send
            // held up to its bound would otherwise push every later keepalive back by as much.
            lastKeepalive = GetTickNow();
            uint8_t keepalive[8];
            FillSubPackHead(keepalive, SUBPACK_KEEPALIVE, 8);
            SendWithTimeout(sock, keepalive, sizeof keepalive, 1000);
        }
        // While data is flowing the socket is looked at about every 200 ms, to keep the sending
        // fast. Once everything is out each round looks, and the 10 ms wait below keeps the loop
        // from spinning.
        if (allOut || HasTickElapsed(lastLook, kLookMs)) {
            lastLook = GetTickNow();
            int ready = WaitSocketReady(sock, false, 10);
            if (ready < 0)
                return NETCODE_CLOSED;
            if (ready > 0) {
                int n = recv(sock, reinterpret_cast<char*>(piece), sizeof piece, 0);
                if (n <= 0)
                    return IsStopping() ? NETCODE_OK : NETCODE_CLOSED;
                lastReceive = GetTickNow();
                // Read where they were received; only an unfinished last sub-packet is kept.
                m_parser.Receive(piece, static_cast<uint32_t>(n));
                while (const SubPack* sub = m_parser.Next()) {
                    // The first end notice is the last: packets behind it change nothing.
                    if (!m_bFinished)
                        OnPacket(sub->nKind, sub->pData + 8, sub->nLength - 8);
                    m_parser.Consume(sub);
                }
                m_parser.Finish();
            }
        }
        // Only received bytes count as a sign of life, so successful sends do not postpone this
        // limit.
        if (HasTickElapsed(lastReceive, kSilenceMs))
            return NETCODE_CLOSED;
    }
    return NETCODE_OK;
}
