#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include "tcphelpers.h"

// Datagram plumbing of the session and the message centre. Waits on sockets are short real-time
// slices; periods and time-outs around them are measured on the library clock by the callers.

// A non-blocking IPv4 datagram socket that does not report resets for earlier undelivered
// datagrams; 0 and the socket, or 1.
int OpenSessionSocket(SOCKET& sock);
// One datagram when the socket becomes readable within `realMs`: bytes (> 0), 0 when none.
int ReceiveDatagram(SOCKET sock, uint8_t* buffer, int size, sockaddr_in& from, uint32_t realMs);
// Sends after waiting up to `realMs` for writability; true when the whole datagram went out.
bool SendDatagram(SOCKET sock, const void* data, int length, const sockaddr_in& to, uint32_t realMs);
// Endpoints are resolved and compared with ResolveEndpoint and SameEndpoint (tcphelpers.h).
