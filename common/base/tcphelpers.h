#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <cstdint>

// Short TCP exchanges with time-outs (milliseconds). Sockets are plain handles, INVALID_SOCKET
// meaning none. Every helper reports failure by its result only: nothing is logged.

// Windows sockets 2.2; 0 on success, 1 on failure.
int StartWinsock();
// Creates a socket into `sock` and connects it; 0 when connected (left non-blocking), 1 on failure
// (socket closed and `sock` set to INVALID_SOCKET; left as it was when no socket could be made).
int TcpConnect(SOCKET& sock, const sockaddr_in& address, uint32_t milliseconds);
// 1 without making a socket when the name does not resolve.
int ConnectToHost(SOCKET& sock, const char* hostName, uint16_t port, uint32_t milliseconds);
// First IPv4 address of a name or dotted text, network order; 0 when found and non-zero, else 1.
int ResolveHostAddress(const char* hostName, uint32_t& address);
// The IPv4 endpoint of a name or dotted text and a port; false (address left zero) when it does not
// resolve: a zero address would reach the local host on some stacks, so it is never sent to.
bool ResolveEndpoint(const char* host, uint16_t port, sockaddr_in& address);
// Both IPv4, one non-zero address and one port.
bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b);
int SetReuseAddress(SOCKET sock);
int SetNonBlocking(SOCKET sock);
int SetLinger(SOCKET sock, bool on, int seconds);
int SetSendBufferSize(SOCKET sock, int bytes);
int SetReceiveBufferSize(SOCKET sock, int bytes);
// 1 for INVALID_SOCKET; otherwise shuts down both ways, closes and returns 0. A non-blocking socket
// that lingers with a time-out, which Windows refuses to close (WSAEWOULDBLOCK), loses its linger and
// is closed again, so the handle never leaks.
int CloseSocket(SOCKET sock);
// > 0 ready, 0 time-out, < 0 error. The socket is in the error set too.
int WaitSocketReady(SOCKET sock, bool forWrite, uint32_t milliseconds);
// Bytes sent: the length, less after a time-out, 0 after a send error.
int SendWithTimeout(SOCKET sock, const void* data, int length, uint32_t milliseconds);
// One receive after waiting for data: bytes, 0 when the peer closed or the wait timed out, < 0 error.
int ReceiveWithTimeout(SOCKET sock, void* buffer, int size, uint32_t milliseconds);
