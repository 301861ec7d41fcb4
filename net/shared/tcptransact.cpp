#include "tcptransact.h"
#include "netanswer.h"
#include "netrecords.h"
#include "packhead.h"
#include "tcphelpers.h"
#include "timeutil.h"
#include "udptransact.h"
#include <cstring>

namespace {
const int kSocketBufferBytes = 512000;
const uint32_t kBytesPerMs = 16;
// The body is received straight into the answer, as much per receive as the socket holds and the
// answer has room for. Small fixed pieces cost one wait and one receive each (two wineserver round
// trips under Wine), which made a list of some megabytes take seconds on loopback.
const uint32_t kMostPerReceive = 1u << 20;
// The piece the header is read with: one segment's worth.
const uint32_t kFirstPieceBytes = 1460;
}

uint32_t AnswerTimeBudget(uint32_t receiveTimeoutMs, uint64_t announcedBytes)
{
    // Half the tick's range at most: HasTickElapsed compares within it.
    const uint64_t most = 0x7FFFFFFFu;
    const uint64_t budget = receiveTimeoutMs + announcedBytes / kBytesPerMs;
    return static_cast<uint32_t>(budget < most ? budget : most);
}

int TcpTransact(SOCKET sock, const char* session, uint8_t type, uint16_t command, const void* body, uint32_t bodyLength,
                uint16_t answerCommand, uint8_t& result, uint8_t*& answer, uint32_t& answerLength,
                uint32_t sendTimeoutMs, uint32_t receiveTimeoutMs)
{
    answer = nullptr;
    answerLength = 0;
    if (sock == INVALID_SOCKET || (bodyLength && !body) || bodyLength > 0x7FFFFFFFu - sizeof(NetPackHead))
        return 1;
    SetReceiveBufferSize(sock, kSocketBufferBytes);
    SetSendBufferSize(sock, kSocketBufferBytes);

    uint8_t head[sizeof(NetPackHead)];
    memset(head, 0, sizeof head);
    FillPackHead(head, type, command, bodyLength + sizeof(NetPackHead), session, 0);
    if (SendWithTimeout(sock, head, sizeof head, sendTimeoutMs) != static_cast<int>(sizeof head))
        return 1;
    if (bodyLength &&
        SendWithTimeout(sock, body, static_cast<int>(bodyLength), sendTimeoutMs) != static_cast<int>(bodyLength))
        return 1;

    // The header is read with a piece of one segment (completed over as many receives as it takes);
    // the body bytes that came with it are copied, the rest is received straight into the answer.
    // Bytes beyond the announced total are not ours: those of the first piece are dropped, later
    // ones are left in the socket.
    uint8_t first[kFirstPieceBytes];
    uint32_t firstBytes = 0;
    bool headDone = false;
    CNetAnswer copy;
    uint32_t need = 0, held = 0;
    const uint32_t started = GetTickNow();
    uint32_t budget = receiveTimeoutMs;
    for (;;) {
        const uint32_t spent = GetTickNow() - started;
        if (spent >= budget)
            break;
        uint32_t wait = budget - spent;
        if (wait > receiveTimeoutMs)
            wait = receiveTimeoutMs;
        uint8_t* into = first + firstBytes;
        uint32_t room = sizeof first - firstBytes;
        if (headDone) {
            if (held == copy.Committed() && !copy.Commit(held + 1))
                break;
            into = copy.Data() + held;
            room = copy.Committed() - held;
            if (room > kMostPerReceive)
                room = kMostPerReceive;
        }
        int n = ReceiveWithTimeout(sock, into, static_cast<int>(room), wait);
        if (n <= 0)
            break;
        if (headDone) {
            held += static_cast<uint32_t>(n);
        } else {
            firstBytes += static_cast<uint32_t>(n);
            if (firstBytes < sizeof(NetPackHead))
                continue;
            const uint32_t total = GetPackTotal(first);
            if (!CheckPackHead(first, type, answerCommand) || total < sizeof(NetPackHead) ||
                total - sizeof(NetPackHead) > kTcpAnswerLimit)
                return 1;
            need = total - sizeof(NetPackHead);
            budget = AnswerTimeBudget(receiveTimeoutMs, need);
            if (!copy.Reserve(need))
                return 1;
            held = firstBytes - sizeof(NetPackHead);
            if (held > need)
                held = need;
            if (held && !copy.Commit(held))
                return 1;
            memcpy(copy.Data(), first + sizeof(NetPackHead), held);
            headDone = true;
        }
        if (held == need) {
            answer = copy.Detach();
            answerLength = need;
            result = GetPackResult(first);
            return 0;
        }
    }
    return 1;
}

int TcpTransactToHost(const char* session, uint8_t type, uint16_t command, const void* body, uint32_t bodyLength,
                      uint16_t answerCommand, uint8_t& result, uint8_t*& answer, uint32_t& answerLength,
                      const char* host, uint16_t port)
{
    answer = nullptr;
    answerLength = 0;
    SOCKET sock = INVALID_SOCKET;
    if (ConnectToHost(sock, host, port, 10000) != 0)
        return 1;
    int r = TcpTransact(sock, session, type, command, body, bodyLength, answerCommand, result, answer, answerLength,
                        30000, 30000);
    CloseSocket(sock);
    return r;
}
