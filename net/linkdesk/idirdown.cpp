/*
 * Runs one request and its answer on a separate thread and reports the outcome through three
 * callback pairs. Start launches Process, which repeats Try until an exchange succeeds, the tries
 * run out or a stop is asked for. Try gives a whole answer to the subclass's OnAnswer, which
 * passes it on through the Call helpers on that same thread.
 */
#include "idirdown.h"
#include "idirlogin.h"
#include "ldglobals.h"
#include "packhead.h"
#include "tcphelpers.h"
#include "tcptransact.h"
#include "udptransact.h"
#include <cstring>

CIDirDown::CIDirDown(uint8_t type, uint16_t command)
    : m_bEndNotice(true), m_cType(type), m_wCommand(command), m_pfnDown(nullptr), m_pUserDown(nullptr),
      m_pfnUserInfo(nullptr), m_pUserUserInfo(nullptr), m_pfnUserTrans(nullptr), m_pUserUserTrans(nullptr),
      m_thread(m_socket, true), m_bEnding(0)
{
}

CIDirDown::~CIDirDown() { Stop(); }

void CIDirDown::SetRequestBody(const void* data, size_t length)
{
    if (data && length)
        m_request.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    else
        m_request.clear();
}

bool CIDirDown::FitsRequest(int count, uint32_t recordBytes, uint32_t fixedBytes)
{
    // The fixed part is checked first so that the subtraction cannot go below zero, and the
    // product is taken in 64 bits so that a huge count cannot wrap into range.
    return count >= 0 && fixedBytes <= kTcpAnswerLimit &&
           static_cast<uint64_t>(count) * recordBytes <= kTcpAnswerLimit - fixedBytes;
}

int CIDirDown::Start()
{
    // A run whose end notice has gone out is as good as over: a host that starts again on that
    // notice waits for the last few steps of the thread instead of being refused.
    const bool started = m_thread.Start([this] { Process(); }, [this] { m_bEnding = 0; }, &m_bEnding);
    return started ? 0 : 1;
}

int CIDirDown::Stop() { return m_thread.Stop() ? 0 : 1; }

void CIDirDown::Process()
{
    // Starts as a failure: with no tries to make, the run still ends in a failed notice.
    int result = 1;
    const int tries = GetRecntCount();
    for (int i = 0; i < tries && !m_thread.IsStopping(); ++i) {
        result = Try();
        if (result == 0)
            break;
    }
    InterlockedExchange(&m_bEnding, 1);
    // A stopped run ends without a notice. Clearing m_bEndNotice silences success only; a failure
    // is still reported.
    if (m_thread.IsStopping() || (result == 0 && !m_bEndNotice))
        return;
    if (result != 0) {
        CallDown(LINKDESK_DOWN_END_FAILED, result);
        CallUserInfo(LINKDESK_DOWN_END_FAILED, LINKDESK_USERINFO_NO_PART, result);
        CallUserTrans(LINKDESK_DOWN_END_FAILED, nullptr, 0, true);
    } else {
        CallDown(LINKDESK_DOWN_END_OK, 0);
        CallUserInfo(LINKDESK_DOWN_END_OK, LINKDESK_USERINFO_NO_PART, 0);
        CallUserTrans(LINKDESK_DOWN_END_OK, nullptr, 0, true);
    }
}

int CIDirDown::Try()
{
    sockaddr_in address{};
    char session[64] = {0};
    // Each try takes a new snapshot, so a login that comes up between two tries is used by the
    // next one.
    if (!CIDirLogin::SnapshotLoggedIn(address, session, sizeof session))
        return 1;
    SOCKET sock = INVALID_SOCKET;
    if (TcpConnect(sock, address, 10000) != 0)
        return 1;
    if (!m_socket.Attach(sock, m_thread.GetStopEvent()))
        return 1;
    uint8_t result = 1;
    uint8_t* answer = nullptr;
    uint32_t length = 0;
    int code = 1;
    // The expected answer command is the request's plus one: command 58 is answered by 59.
    if (TcpTransact(sock, session, m_cType, m_wCommand, m_request.empty() ? nullptr : m_request.data(),
                    static_cast<uint32_t>(m_request.size()), static_cast<uint16_t>(m_wCommand + 1), result, answer,
                    length, 30000, 30000) == 0) {
        code = result;
        if (code == 0 && !m_thread.IsStopping()) {
            if (IsWhole(answer, length))
                OnAnswer(answer, length);
            else
                code = 1;
        }
        // The records were handed out as pointers into this buffer, so a host that wants to keep
        // one must copy it inside its callback.
        ReleaseNetAnswer(answer);
    }
    SecureZeroMemory(session, sizeof session);
    m_socket.Close();
    return code;
}

void CIDirDown::CallDown(int kind, intptr_t value)
{
    if (m_pfnDown && m_pUserDown)
        m_pfnDown(kind, value, m_pUserDown);
}

void CIDirDown::CallUserInfo(int kind, int part, intptr_t value)
{
    if (m_pfnUserInfo && m_pUserUserInfo)
        m_pfnUserInfo(kind, part, value, m_pUserUserInfo);
}

void CIDirDown::CallUserTrans(int kind, const void* data, int length, bool needsUser)
{
    if (m_pfnUserTrans && (m_pUserUserTrans || !needsUser))
        m_pfnUserTrans(kind, data, length, m_pUserUserTrans);
}

// With length 150, offset 8, size 68 and count 5, the records at 8 and 76 are delivered; a third
// would end at 212, so the loop stops and returns 144. The 64-bit offset keeps the sum from
// wrapping.
uint64_t CIDirDown::DeliverRecords(int kind, const uint8_t* body, uint32_t length, uint64_t offset, uint32_t count,
                                   uint32_t size)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (offset + size > length)
            break;
        CallDown(kind, reinterpret_cast<intptr_t>(body + offset));
        offset += size;
    }
    return offset;
}

uint32_t CIDirDown::CountAt(const uint8_t* body, uint32_t length, uint32_t offset)
{
    return offset + 4 <= length ? ReadU32(body + offset) : 0;
}
