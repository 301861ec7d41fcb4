/*
 * Runs one request over a fresh TCP connection to the logged-in directory server and feeds the
 * streamed rows to the host's callbacks. StartQuery stores the body and starts the thread;
 * SendRequest then connects, sends header and body as one block and reads back exactly the
 * answer's header; OnData later sorts each sub-packet into row or count by its kind. The thread
 * uses the body and the parser during a run, so StartQuery changes them only when none is under
 * way.
 */
#include "idirquery.h"
#include <cstddef>
#include <cstring>
#include <new>
#include "addressrequest.h"
#include "idirlogin.h"
#include "netrecords.h"
#include "packhead.h"
#include "tcphelpers.h"
#include "timeutil.h"

namespace {
const uint8_t kQueryType = 4;
const uint32_t kConnectMs = 10000;
const uint32_t kSendMs = 10000;
const uint32_t kHeadWaitMs = 12000;
}

CIDirQuery::CIDirQuery(uint16_t command, int dataKind, int countKind)
    : m_wCommand(command), m_nDataKind(dataKind), m_nCountKind(countKind), m_pfnData(nullptr), m_pDataUser(nullptr),
      m_pfnCount(nullptr), m_pCountUser(nullptr), m_nRowDirty(0)
{
    SetParser(new (std::nothrow) CIPackParser(kParserBytes));
}

CIDirQuery::~CIDirQuery() { Stop(); }

int CIDirQuery::StartQuery(std::vector<uint8_t>& body)
{
    if (IsRunning())
        return 1;
    // The two vectors are exchanged, not copied, so the caller's comes back holding the previous
    // run's body.
    m_body.swap(body);
    if (m_pParser)
        m_pParser->Clear();
    return Start() ? 0 : 1;
}

bool CIDirQuery::SendRequest(int& code, int& retry)
{
    // These values serve the early exits below. Once a valid header has arrived, retry drops to 0,
    // so a refusal by the server carries its own result code and asks for no retry.
    code = NETCODE_NO_ANSWER;
    retry = 1;
    m_socket.Close();
    sockaddr_in address{};
    char session[64] = {0};
    if (!CIDirLogin::SnapshotLoggedIn(address, session, sizeof session))
        return false;
    SOCKET sock = INVALID_SOCKET;
    if (TcpConnect(sock, address, kConnectMs) != 0 || !AttachSocket(sock))
        return false;

    std::vector<uint8_t> request(sizeof(NetPackHead) + m_body.size(), 0);
    FillPackHead(request.data(), kQueryType, m_wCommand, static_cast<uint32_t>(request.size()), session, 0);
    SecureZeroMemory(session, sizeof session);
    if (!m_body.empty())
        memcpy(request.data() + sizeof(NetPackHead), m_body.data(), m_body.size());
    if (SendWithTimeout(sock, request.data(), static_cast<int>(request.size()), kSendMs) !=
        static_cast<int>(request.size())) {
        m_socket.Close();
        return false;
    }
    // Exactly the header, all of it within the wait: the sub-packets after it belong to the receive
    // loop, which holds the rest of the answer to the time it is worth.
    const uint32_t asked = GetTickNow();
    uint8_t head[sizeof(NetPackHead)];
    uint32_t have = 0;
    while (have < sizeof head) {
        // The whole header shares one budget: if its first bytes take 5000 ms, the rest has 7000
        // ms left. The unsigned difference stays right when the tick count wraps.
        const uint32_t spent = GetTickNow() - asked;
        if (spent >= kHeadWaitMs)
            break;
        int n = ReceiveWithTimeout(sock, head + have, static_cast<int>(sizeof head - have), kHeadWaitMs - spent);
        if (n <= 0)
            break;
        have += static_cast<uint32_t>(n);
    }
    if (have < sizeof head || !CheckPackHead(head, kQueryType, static_cast<uint16_t>(m_wCommand + 1))) {
        m_socket.Close();
        return false;
    }
    retry = 0;
    const uint8_t result = GetPackResult(head);
    if (result != 0) {
        code = result;
        return false;
    }
    LimitAnswerTime(asked);
    return true;
}

const uint8_t* CIDirQuery::PadRow(const uint8_t* payload, uint32_t length)
{
    const size_t needed = static_cast<size_t>(length) + kRowSlack;
    if (m_row.size() < needed)
        m_row.resize(needed);
    if (length)
        memcpy(m_row.data(), payload, length);
    // Only what the last row wrote beyond this one is cleared, not the whole slack every row.
    if (m_nRowDirty > length)
        memset(m_row.data() + length, 0, m_nRowDirty - length);
    // After a 100-byte row, a 60-byte one clears bytes 60 to 99 and leaves 60 here.
    m_nRowDirty = length;
    return m_row.data();
}

void CIDirQuery::OnData(const uint8_t* valueHead, const uint8_t* payload, uint32_t length)
{
    // With a data kind of -1 the first branch takes every sub-packet, so a count kind would have
    // no effect.
    const int kind = static_cast<int>(ReadU32(valueHead + offsetof(DataValueHead, dwKind)));
    if (m_nDataKind < 0 || kind == m_nDataKind) {
        if (m_pfnData && m_pDataUser)
            m_pfnData(PadRow(payload, length), m_pDataUser);
    } else if (m_nCountKind >= 0 && kind == m_nCountKind) {
        if (m_pfnCount && m_pCountUser)
            m_pfnCount(PadRow(payload, length), m_pCountUser);
    }
}
