#pragma once
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include "iobufferpool.h"
#include "sockyard.h"

class CIoWorker;

// One connection or UDP endpoint. Host threads change it under m_mutex and then wake its I/O thread;
// only that thread closes the socket, pops the send queue and calls the callbacks, never under m_mutex
// (a callback may call back into the pool for this connection).
class CPoolConnection {
public:
    enum State { kUnbound, kOpen, kDisconnected };

    struct CPendingSend {
        CIoBlock* pBlock;
        uint16_t wLength;
        uint32_t uOffset;
        sockaddr_in peer;
    };

    CPoolConnection(SOCKYARD_HANDLE handle, bool tcp, SOCKET sock, std::shared_ptr<CIoWorker> worker);
    CPoolConnection(const CPoolConnection&) = delete;
    CPoolConnection& operator=(const CPoolConnection&) = delete;

    // Marks work for the I/O thread and wakes it.
    void Notify();

    const SOCKYARD_HANDLE m_hHandle;
    const bool m_bTcp;
    const std::shared_ptr<CIoWorker> m_pWorker;

    std::mutex m_mutex;
    SOCKET m_sock;
    State m_eState;
    bool m_bCloseRequested;
    std::deque<CPendingSend> m_queSend;  // hosts push at the back; the I/O thread pops the front
    sockaddr_in m_peer;                  // UDP: datagrams are accepted from here only
    bool m_bHasPeer;
    void* m_pRecvUser;
    SOCKYARD_RECVDATA_CB m_pfnRecv;
    void* m_pSendUser;
    SOCKYARD_SENDCOMPLETE_CB m_pfnSendComplete;
    void* m_pDisconnectUser;
    SOCKYARD_DISCONNECT_CB m_pfnDisconnect;
    void* m_pFreeUser;
    SOCKYARD_FREECONNECT_CB m_pfnFree;

    std::atomic<bool> m_bAttention;
};
