#include "tcptransact.h"
#include "netrecords.h"
#include "packhead.h"
#include "tcphelpers.h"
#include "udptransact.h"
#include <cstring>
#include <new>

namespace {
const int kPieceBytes = 1460;
const int kSocketBufferBytes = 512000;
}

int TcpTransact(SOCKET sock, const char* session, uint8_t type, uint16_t command, const void* body,
                uint32_t bodyLength, uint16_t answerCommand, uint8_t& result, uint8_t*& answer,
                uint32_t& answerLength, uint32_t sendTimeoutMs, uint32_t receiveTimeoutMs)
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
    if (bodyLength && SendWithTimeout(sock, body, static_cast<int>(bodyLength), sendTimeoutMs) !=
                          static_cast<int>(bodyLength))
        return 1;

    uint8_t piece[kPieceBytes];
    uint8_t answerHead[sizeof(NetPackHead)];
    uint32_t headBytes = 0;
    uint8_t* copy = nullptr;
    uint32_t need = 0, held = 0;
    for (;;) {
        int n = ReceiveWithTimeout(sock, piece, sizeof piece, receiveTimeoutMs);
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
            copy = new (std::nothrow) uint8_t[need ? need : 1];
            if (!copy)
                return 1;
        }
        uint32_t take = static_cast<uint32_t>(n) - used;
        if (take > need - held)
            take = need - held;   // bytes beyond the announced total are not ours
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

int TcpTransactToHost(const char* session, uint8_t type, uint16_t command, const void* body,
                      uint32_t bodyLength, uint16_t answerCommand, uint8_t& result, uint8_t*& answer,
                      uint32_t& answerLength, const char* host, uint16_t port)
{
    answer = nullptr;
    answerLength = 0;
    SOCKET sock = INVALID_SOCKET;
    if (ConnectToHost(sock, host, port, 10000) != 0)
        return 1;
    int r = TcpTransact(sock, session, type, command, body, bodyLength, answerCommand, result, answer,
                        answerLength, 30000, 30000);
    CloseSocket(sock);
    return r;
}
