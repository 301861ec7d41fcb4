/*
 * Runs one request and its streamed answer on a worker thread. Process optionally fetches a server
 * record, lets SendRequest connect and ask, then hands over to ReceiveLoop, which passes each
 * received block through HandleBytes to the parser and on to OnData. Both report through m_status,
 * and both end silently once a stop is asked for. The subclass must have set a parser before bytes
 * arrive, or the first receive fails the stream.
 */
#include "idirrecv.h"
#include <vector>
#include "addressrequest.h"
#include "packhead.h"
#include "processrun.h"
#include "tcphelpers.h"
#include "tcptransact.h"
#include "timeutil.h"

CIDirRecv::CIDirRecv()
    : m_dwSendTimeout(10000), m_dwRecvTimeout(12000), m_thread(m_socket, true), m_bFinished(0), m_dwKeepaliveStamp(0),
      m_dwRecvStamp(0), m_pParser(nullptr), m_bNeedsAddress(0), m_record{}, m_bAnswerLimited(false), m_dwAnswerStamp(0),
      m_qwAnnounced(0), m_dwReceiveBytes(kReceiveBytes)
{
}

CIDirRecv::~CIDirRecv()
{
    // The thread must have ended first: HandleBytes still uses the parser while it runs.
    Stop();
    delete m_pParser;
}

void CIDirRecv::SetParser(CIPackParser* parser)
{
    // Setting the same parser again must not delete it.
    if (parser != m_pParser)
        delete m_pParser;
    m_pParser = parser;
}

bool CIDirRecv::SendRequest(int& code, int& retry) { return false; }

int CIDirRecv::Start()
{
    const bool started = m_thread.Start([this] { Process(); },
                                        [this] {
        // A limit left from an earlier run would measure the new answer against the old request's
        // tick.
        m_status.ClearNew();
        m_bFinished = 0;
        m_bAnswerLimited = false;
    });
    return started ? 1 : 0;
}

int CIDirRecv::Stop() { return m_thread.Stop() ? 1 : 0; }

void CIDirRecv::SetMsgCallback(void* user, NetMsgCallback callback) { m_status.SetMsgCallback(user, callback); }

int CIDirRecv::GetMsg(int& kind, int& code) { return m_status.GetMsg(kind, code); }

bool CIDirRecv::AttachSocket(SOCKET sock) { return m_socket.Attach(sock, m_thread.GetStopEvent()); }

void CIDirRecv::LimitAnswerTime(uint32_t askedTick)
{
    m_bAnswerLimited = true;
    m_dwAnswerStamp = askedTick;
    // The budget starts with the answer's header; HandleBytes adds the length of each sub-packet
    // as it is parsed, so a longer answer earns more time.
    m_qwAnnounced = sizeof(NetPackHead);
}

bool CIDirRecv::IsAnswerOverdue() const
{
    return m_bAnswerLimited && HasTickElapsed(m_dwAnswerStamp, AnswerTimeBudget(kSilenceMs, m_qwAnnounced));
}

void CIDirRecv::Process()
{
    if (m_bNeedsAddress) {
        AddrRequest request{GetSvrHost(), GetSvrPort(), GetSession(), 18, 19, 4, nullptr, "CIDirRecv"};
        bool stopped = false;
        SvrRecord record{};
        int code = Require2Server(request, 2, m_thread.GetStopEvent(), record, stopped);
        if (stopped)
            return;
        if (code != NETCODE_OK) {
            m_status.Report(NETMSG_FAILED, code);
            return;
        }
        // Stored only after success, so a failed lookup leaves the previous record as it was.
        m_record = record;
    }
    bool sent = false;
    int code = NETCODE_NO_ANSWER;
    for (int i = 0; i < 2 && !m_thread.IsStopping(); ++i) {
        DebugTrace("CIDirRecv::SendRequest");
        int retry = 1;
        // Reset for each try, so a SendRequest that fails without setting a code reports no answer
        // rather than the previous try's failure.
        code = NETCODE_NO_ANSWER;
        if (SendRequest(code, retry)) {
            sent = true;
            break;
        }
        if (!retry)
            break;
    }
    // Tested before `sent`: a request cut short by a stop is not reported as a failure.
    if (m_thread.IsStopping())
        return;
    if (!sent) {
        m_status.Report(NETMSG_FAILED, code);
        return;
    }
    ReceiveLoop();
}

void CIDirRecv::ReceiveLoop()
{
    const SOCKET sock = m_socket.Get();
    m_dwRecvStamp = GetTickNow();
    m_dwKeepaliveStamp = m_dwRecvStamp;
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(m_dwReceiveBytes);
    } catch (...) {
        // An allocation failure must not leave the thread function as an exception; it is reported
        // below like a broken connection.
        buffer.clear();
    }
    if (buffer.empty()) {
        m_status.Report(NETMSG_FAILED, NETCODE_CLOSED);
        m_socket.Close();
        return;
    }
    while (!m_thread.IsStopping()) {
        // Tested before the next receive, so an answer completed by the last block counts as
        // complete even if the peer has closed since.
        if (IsFinished()) {
            m_status.Report(NETMSG_COMPLETE, 0);
            break;
        }
        if (IsStopAsked())
            break;
        int ready = WaitSocketReady(sock, false, 200);
        if (ready > 0) {
            int n = recv(sock, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
            if (n <= 0) {
                // A socket closed by Stop is no failure to report.
                if (!m_thread.IsStopping())
                    m_status.Report(NETMSG_FAILED, NETCODE_CLOSED);
                break;
            }
            m_dwRecvStamp = GetTickNow();
            if (!HandleBytes(buffer.data(), static_cast<uint32_t>(n))) {
                m_status.Report(NETMSG_FAILED, NETCODE_CLOSED);
                break;
            }
        } else if (ready < 0) {
            if (!m_thread.IsStopping())
                m_status.Report(NETMSG_FAILED, NETCODE_CLOSED);
            // Silence is measured from the last received bytes, and is tested only when a wait
            // brings nothing.
            break;
        } else if (HasTickElapsed(m_dwRecvStamp, kSilenceMs)) {
            m_status.Report(NETMSG_FAILED, NETCODE_CLOSED);
            break;
        }
        // Checked after every receive too: a byte a second never leaves the stream silent.
        if (!IsFinished() && IsAnswerOverdue()) {
            m_status.Report(NETMSG_FAILED, NETCODE_CLOSED);
            break;
        }
        if (HasTickElapsed(m_dwKeepaliveStamp, kKeepaliveMs)) {
            uint8_t keepalive[sizeof(SubPackHead)];
            FillSubPackHead(keepalive, SUBPACK_KEEPALIVE, sizeof keepalive);
            SendWithTimeout(sock, keepalive, sizeof keepalive, m_dwSendTimeout);
            m_dwKeepaliveStamp = GetTickNow();
        }
        OnIdle();
    }
    m_socket.Close();
}

bool CIDirRecv::HandleBytes(const uint8_t* bytes, uint32_t n)
{
    // Without a parser there is no way to read the stream: the connection cannot go on.
    if (!m_pParser || m_pParser->GetCapacity() < sizeof(SubPackHead))
        return false;
    // Read where they were received; only an unfinished last sub-packet is kept for the next receive.
    m_pParser->Receive(bytes, n);
    // The sub-packet may point into `bytes`, which the next recv overwrites, so OnData must copy
    // what it wants to keep.
    while (const SubPack* subpack = m_pParser->Next()) {
        m_qwAnnounced += subpack->nLength;
        // The end notice just sets the flag; the loop goes on until the subclass's IsFinished
        // returns true. A data sub-packet of 1040 bytes gives OnData 1024 bytes of payload, and
        // one of exactly 16 gives it length 0.
        if (subpack->nKind == SUBPACK_COMPLETE)
            m_bFinished = 1;
        else if (subpack->nKind == SUBPACK_DATA && subpack->nLength >= 16)
            OnData(subpack->pData + kValueHeadAt, subpack->pData + kPayloadAt, subpack->nLength - kPayloadAt);
        m_pParser->Consume(subpack);
    }
    // Must come before the buffer is reused: it copies the unfinished rest into the parser.
    m_pParser->Finish();
    return true;
}
