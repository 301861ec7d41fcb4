#include "udptransact.h"
#include "packhead.h"
#include "netrecords.h"
#include "tcphelpers.h"
#include "timeutil.h"
#include <cstring>

namespace {
// The answer wait is cut into slices so the library clock decides when it is over.
const uint32_t kSliceMs = 50;
const int kSocketBufferBytes = 512000;
}

int CreateUdpSocket(SOCKET& sock)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return 1;
    SetReuseAddress(s);
    SetNonBlocking(s);
    sock = s;
    return 0;
}

int SendToWithTimeout(SOCKET sock, const void* data, int length, const sockaddr_in& address, uint32_t ms)
{
    if (WaitSocketReady(sock, true, ms) <= 0)
        return 0;
    return sendto(sock, static_cast<const char*>(data), length, 0, reinterpret_cast<const sockaddr*>(&address),
                  sizeof address);
}

int RecvFromWithTimeout(SOCKET sock, void* buffer, int size, sockaddr_in& from, uint32_t ms)
{
    int ready = WaitSocketReady(sock, false, ms);
    if (ready == 0)
        return 0;
    if (ready < 0)
        return -1;
    int len = sizeof from;
    memset(&from, 0, sizeof from);
    return recvfrom(sock, static_cast<char*>(buffer), size, 0, reinterpret_cast<sockaddr*>(&from), &len);
}

int UdpTransact(SOCKET sock, const char* session, uint8_t type, uint16_t command, uint16_t sequence, const void* body,
                uint32_t bodyLength, uint16_t answerCommand, uint8_t& result, uint8_t*& answer, uint32_t& answerLength,
                const char* host, uint16_t port)
{
    answer = nullptr;
    answerLength = 0;
    if (sock == INVALID_SOCKET || bodyLength > kUdpPacketBytes - sizeof(NetPackHead) || (bodyLength && !body))
        return 1;
    SetReceiveBufferSize(sock, kSocketBufferBytes);
    SetSendBufferSize(sock, kSocketBufferBytes);

    uint8_t packet[kUdpPacketBytes];
    memset(packet, 0, sizeof packet);
    const uint32_t total = bodyLength + sizeof(NetPackHead);
    FillPackHead(packet, type, command, total, session, sequence);
    if (bodyLength)
        memcpy(packet + sizeof(NetPackHead), body, bodyLength);

    sockaddr_in server;
    if (!ResolveEndpoint(host, port, server))
        return 1;

    // The answer's time counts from before the send: a thread held up after sending must not start
    // the whole wait again once it runs.
    const uint32_t start = GetTickNow();
    if (SendToWithTimeout(sock, packet, static_cast<int>(total), server, 100) != static_cast<int>(total))
        return 1;

    int received = 0;
    while (!HasTickElapsed(start, kUdpAnswerWaitMs)) {
        sockaddr_in from{};
        int n = RecvFromWithTimeout(sock, packet, sizeof packet, from, kSliceMs);
        if (n == 0)
            continue;
        if (n < 0) {
            // An oversized datagram from a stranger is skipped like any other stranger's; every other
            // failure (a reset after "port unreachable", for one) ends the exchange.
            if (WSAGetLastError() == WSAEMSGSIZE && !SameEndpoint(from, server))
                continue;
            return 1;
        }
        // Only the server asked may answer; anything else on this port is not ours to read.
        if (!SameEndpoint(from, server))
            continue;
        received = n;
        break;
    }
    if (received <= 0)
        return 1;
    if (!CheckDatagramHead(packet, static_cast<size_t>(received)) || !CheckPackHead(packet, type, answerCommand))
        return 1;

    const uint32_t bodyBytes = static_cast<uint32_t>(received) - sizeof(NetPackHead);
    uint8_t* copy = CNetAnswer::Allocate(bodyBytes);
    if (!copy)
        return 1;
    if (bodyBytes)
        memcpy(copy, packet + sizeof(NetPackHead), bodyBytes);
    answer = copy;
    answerLength = bodyBytes;
    result = GetPackResult(packet);
    return 0;
}
