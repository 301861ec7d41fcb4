#pragma once
// sockyard: a pool of TCP connections and UDP endpoints served by a few I/O threads that wait on all of
// their sockets at once (WSAPoll, no limit of 64) and deliver each connection's callbacks on one thread.
// Exported by plain name (sockyard.def). Every function returns 0 on success unless said otherwise.
#include <winsock2.h>
#include <windows.h>
#include <stdint.h>

#define SOCKYARD_API __stdcall

// A connection or UDP endpoint; 0 means none. Handles are never reused while the module is loaded.
typedef uintptr_t SOCKYARD_HANDLE;

// Bytes of every I/O buffer (sends and the buffers received data is delivered in).
#define SOCKYARD_IOBUFFER_BYTES 32768

// I/O buffer descriptor. A sender zeroes one, attaches a buffer (SOCKYARD_GetNetIOBuffer), writes at most
// wCapacity bytes at pData, sets wLength and sends it or gives it back (SOCKYARD_FreeNetIOBuffer).
// Pointer-sized first field: 16 bytes on 32-bit, 24 on 64-bit. byPool belongs to the pool.
typedef struct _tagNetIOBuffer {
    char* pData;
    uint16_t wCapacity;
    uint16_t wLength;
    uint8_t byPool[8];
} NETIOBUFFER;

// Callbacks run on the connection's I/O thread, one at a time and in order for one connection; the
// buffer they are given is valid only during the call. `extra` is the connection's handle. Their result
// is ignored (return 0). A callback may send on or close its own connection, but must not call
// SOCKYARD_StopSockyard or SOCKYARD_UnInitialize.
// Data received: TCP bytes as they come, or one UDP datagram from the address last sent to.
typedef int(__stdcall* SOCKYARD_RECVDATA_CB)(NETIOBUFFER* data, uintptr_t extra, void* user);
// A buffer the pool took has been sent in full (the pool frees it after the call).
typedef int(__stdcall* SOCKYARD_SENDCOMPLETE_CB)(NETIOBUFFER* sent, uintptr_t extra, void* user);
// The peer closed the TCP connection or it failed; at most once, never after a local close. The
// connection stays until one of the close functions is called on it.
typedef int(__stdcall* SOCKYARD_DISCONNECT_CB)(void* user);
// The connection is gone: exactly once per connection, after every other callback of it has returned,
// once it was closed (or the pool stopped). The handle is invalid from this call on.
typedef int(__stdcall* SOCKYARD_FREECONNECT_CB)(void* user);

#ifdef __cplusplus
extern "C" {
#endif

// WinSock 2.2 for the pool; 0, or 1 when WinSock cannot start. Balanced by SOCKYARD_UnInitialize.
int SOCKYARD_API SOCKYARD_Initialize(void);
// Stops the pool if it runs, releases every I/O buffer, cleans up WinSock. Not from a pool thread.
int SOCKYARD_API SOCKYARD_UnInitialize(void);
// Starts the I/O threads with `buffers` I/O buffers made ready (more are made as needed) and room for
// `maxConnections` open connections and endpoints. 0 (also when started already); 1 when not initialised
// or the threads cannot be made.
int SOCKYARD_API SOCKYARD_StartSockyard(int buffers, int maxConnections);
// Closes every connection left (each gets its free notice) and joins the I/O threads. 1 from a pool thread.
int SOCKYARD_API SOCKYARD_StopSockyard(void);

// A UDP endpoint bound to any local address, port chosen by the system, receiving at once. Only
// datagrams from the address and port last sent to are delivered. The handle, or 0 on failure.
SOCKYARD_HANDLE SOCKYARD_API SOCKYARD_OpenUdpListen(void);
// A TCP connection object with no socket yet (see SOCKYARD_BindTcpConn). The handle, or 0 on failure.
SOCKYARD_HANDLE SOCKYARD_API SOCKYARD_OpenConnect(void);
// Hands a connected socket to a connection object made by SOCKYARD_OpenConnect. 0: the socket belongs
// to the pool from now on. 1 (bad handle, bound already, closed, invalid socket): the caller keeps it.
int SOCKYARD_API SOCKYARD_BindTcpConn(SOCKYARD_HANDLE conn, SOCKET sock);
// Close a connection: never waits, may be called from the connection's own callback; further
// callbacks of it, other than the free notice, stop. Queued sends not yet made are dropped. The three
// names do the same for any kind of connection. 0; 1 when the handle is not (or no longer) known.
int SOCKYARD_API SOCKYARD_CloseConnect(SOCKYARD_HANDLE conn);
int SOCKYARD_API SOCKYARD_CloseTcpConn(SOCKYARD_HANDLE conn);
int SOCKYARD_API SOCKYARD_CloseUdpListen(SOCKYARD_HANDLE conn);

// Callback registrations: (handle, user, callback); a null callback clears it. 1 for an unknown handle.
int SOCKYARD_API SOCKYARD_SetConnRecvDataCB(SOCKYARD_HANDLE conn, void* user, SOCKYARD_RECVDATA_CB cb);
int SOCKYARD_API SOCKYARD_SetConnSendCompleteCB(SOCKYARD_HANDLE conn, void* user, SOCKYARD_SENDCOMPLETE_CB cb);
int SOCKYARD_API SOCKYARD_SetConnDisConnectCB(SOCKYARD_HANDLE conn, void* user, SOCKYARD_DISCONNECT_CB cb);
int SOCKYARD_API SOCKYARD_SetConnFreeConnectCB(SOCKYARD_HANDLE conn, void* user, SOCKYARD_FREECONNECT_CB cb);

// Attaches a free I/O buffer to the descriptor (pData, wCapacity = SOCKYARD_IOBUFFER_BYTES, wLength 0).
// 1 when the descriptor is null or no buffer can be had.
int SOCKYARD_API SOCKYARD_GetNetIOBuffer(NETIOBUFFER* buffer);
// Gives a buffer back and clears the descriptor. 1 when it is not a buffer the caller holds.
int SOCKYARD_API SOCKYARD_FreeNetIOBuffer(NETIOBUFFER* buffer);
// Queue wLength bytes (1 or more) for sending. 0: the pool took the buffer and frees it after sending
// (the descriptor is cleared). Non-zero: nothing was sent and the buffer stays with the caller.
int SOCKYARD_API SOCKYARD_SendTcpData(SOCKYARD_HANDLE conn, NETIOBUFFER* buffer);
// One datagram to an IPv4 peer; the endpoint then accepts datagrams from that peer only. Results as above.
int SOCKYARD_API SOCKYARD_SendUdpData(SOCKYARD_HANDLE conn, NETIOBUFFER* buffer, const struct sockaddr_in* peer);

#ifdef __cplusplus
}
#endif
