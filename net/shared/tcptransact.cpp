#include "tcptransact.h"
#include "netrecords.h"
#include "packhead.h"
#include "tcphelpers.h"
#include "timeutil.h"
#include "udptransact.h"
#include <cstring>
#include <new>

namespace {
const int kPieceBytes = 1460;
const int kSocketBufferBytes = 512000;
// The whole answer must arrive within the receive time-out plus 1 ms for every 16 bytes it announces
// (at least 16 KB/s): a peer trickling its bytes cannot hold the caller for ever.
const uint32_t kBytesPerMs = 16;
// The body buffer starts at this size (or the announced size, when smaller) and doubles as bytes
// arrive: an announced total is no reason to allocate it before a byte of it came.
const uint32_t kFirstBufferBytes = 65536;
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

    uint8_t piece[kPieceBytes];
    uint8_t answerHead[sizeof(NetPackHead)];
    uint32_t headBytes = 0;
    uint8_t* copy = nullptr;
    uint32_t need = 0, held = 0, capacity = 0;
    const uint32_t started = GetTickNow();
    uint32_t budget = receiveTimeoutMs;
    for (;;) {
        const uint32_t spent = GetTickNow() - started;
        if (spent >= budget)
            break;
        uint32_t wait = budget - spent;
        if (wait > receiveTimeoutMs)
            wait = receiveTimeoutMs;
        int n = ReceiveWithTimeout(sock, piece, sizeof piece, wait);
        if (n <= 0)
            break;
        uint32_t used = 0;
        if (headBytes < sizeof answerHead) {
            uint32_t take = sizeof answerHead - headBytes;
            if (take > static_cast<uint32_t>(n))
                take = static_cast<uint32_t>(n);
            memcpy(answerHead + headBytes, piece, take);
            headBytes += take;
            used = take;
            if (headBytes < sizeof answerHead)
                continue;
            const uint32_t total = GetPackTotal(answerHead);
            if (!CheckPackHead(answerHead, type, answerCommand) || total < sizeof(NetPackHead) ||
                total - sizeof(NetPackHead) > kTcpAnswerLimit)
                return 1;
            need = total - sizeof(NetPackHead);
            budget = receiveTimeoutMs + need / kBytesPerMs;
            capacity = need < kFirstBufferBytes ? need : kFirstBufferBytes;
            copy = new (std::nothrow) uint8_t[capacity ? capacity : 1];
            if (!copy)
                return 1;
        }
        uint32_t take = static_cast<uint32_t>(n) - used;
        if (take > need - held)
            take = need - held;  // bytes beyond the announced total are not ours
        if (held + take > capacity) {
            uint32_t grown = capacity;
            while (grown < held + take)
                grown = grown > need / 2 ? need : grown * 2;
            uint8_t* bigger = new (std::nothrow) uint8_t[grown];
            if (!bigger)
                break;
            memcpy(bigger, copy, held);
            delete[] copy;
            copy = bigger;
            capacity = grown;
        }
        memcpy(copy + held, piece + used, take);
        held += take;
        if (held == need) {
            answer = copy;
            answerLength = need;
            result = GetPackResult(answerHead);
            return 0;
        }
    }
    delete[] copy;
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
