#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include "netanswer.h"

// Datagram helpers and the one-datagram request/answer with the directory server.
// Callers make a fresh socket for each UdpTransact and close it right after, so an answer can only
// belong to this request.

// IPv4 datagram socket, address reuse on, non-blocking; 0 and the socket, or 1.
int CreateUdpSocket(SOCKET& sock);
// Waits up to ms for writability, then sends one datagram; what sendto returns, 0 when not writable.
int SendToWithTimeout(SOCKET sock, const void* data, int length, const sockaddr_in& address, uint32_t ms);
// Waits up to ms for readability, then receives one datagram and its sender; bytes, 0 on time-out,
// < 0 on failure.
int RecvFromWithTimeout(SOCKET sock, void* buffer, int size, sockaddr_in& from, uint32_t ms);

// The largest request or answer datagram.
const uint32_t kUdpPacketBytes = 1460;
const uint32_t kUdpAnswerWaitMs = 10000;

// Sends header + body to host:port and takes the first datagram that comes from exactly that address
// and port (any other sender is ignored) within 10000 ms on the library clock. 0 on success with a
// copy of the answer body (free with ReleaseNetAnswer; never null, possibly empty) and the
// answer's result code; 1 on any failure, with no answer.
int UdpTransact(SOCKET sock, const char* session, uint8_t type, uint16_t command, uint16_t sequence, const void* body,
                uint32_t bodyLength, uint16_t answerCommand, uint8_t& result, uint8_t*& answer, uint32_t& answerLength,
                const char* host, uint16_t port);
