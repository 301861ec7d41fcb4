/*
 * Wraps a non-blocking UDP socket in open, receive and send calls that wait for readiness first,
 * so a caller is held up only for about the slice it passes.
 */
#include "ldsocket.h"
#include <mstcpip.h>
#include "tcphelpers.h"
#include "udptransact.h"

#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace {
void StopResetReports(SOCKET sock)
{
    BOOL off = FALSE;
    DWORD bytes = 0;
    WSAIoctl(sock, SIO_UDP_CONNRESET, &off, sizeof off, nullptr, 0, &bytes, nullptr, nullptr);
}
}

int OpenSessionSocket(SOCKET& sock)
{
    if (CreateUdpSocket(sock) != 0)
        return 1;
    StopResetReports(sock);
    return 0;
}

int ReceiveDatagram(SOCKET sock, uint8_t* buffer, int size, sockaddr_in& from, uint32_t realMs)
{
    if (sock == INVALID_SOCKET || WaitSocketReady(sock, false, realMs) <= 0)
        return 0;
    int fromLength = sizeof from;
    int n = recvfrom(sock, reinterpret_cast<char*>(buffer), size, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    // A reset can still surface here, so the reports are switched off again and the call answers
    // 0, as for no datagram.
    if (n < 0 && WSAGetLastError() == WSAECONNRESET)
        StopResetReports(sock);
    return n > 0 ? n : 0;
}

bool SendDatagram(SOCKET sock, const void* data, int length, const sockaddr_in& to, uint32_t realMs)
{
    // A zero address is refused before the socket is touched.
    if (sock == INVALID_SOCKET || to.sin_addr.s_addr == 0)
        return false;
    return SendToWithTimeout(sock, data, length, to, realMs) == length;
}
