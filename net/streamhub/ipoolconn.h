#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include "lock.h"
#include "sockyard.h"

class CIOChannel;

// One connection of the connection pool (a TCP connection or a UDP endpoint), owned by one channel.
// Lifetime: made by a channel at its start and handed to the media manager at once; the channel
// releases it (SetOwner(nullptr)) and the manager's sweep deletes it once its count is 0 and the
// pool has confirmed the free notice, so no pool callback can reach a deleted object.
// Pool callbacks run on the pool's threads; every call from them into the owner is made under the
// owner lock, which SetOwner takes too: after a release returns no callback reaches the channel.
class CIPoolConn {
public:
    CIPoolConn();
    virtual ~CIPoolConn();
    CIPoolConn(const CIPoolConn&) = delete;
    CIPoolConn& operator=(const CIPoolConn&) = delete;

    // Received data, a completed send, a lost connection: on the pool's thread. Defaults do nothing.
    virtual void OnRecvData(const char* data, int length, uintptr_t extra) {}
    virtual void OnSendComplete(NETIOBUFFER* buffer, uintptr_t extra) {}
    virtual void OnDisconnected() {}

    // With an owner: count + 1. Without: count - 1, then the connection is closed (after leaving the owner
    // lock) as soon as the sends the pool holds have gone out, so a closing request still reaches the peer.
    void SetOwner(CIOChannel* owner);
    // Closes once the pool has sent what it holds (at once when nothing is pending).
    void CloseWhenSent();
    // The sweep's guard for a peer that never takes the last sends: closes after `ms` of waiting.
    void CloseIfOverdue(uint32_t ms);
    // A pass of the channel's Run holds a count while it uses the object, so a self-stop from inside
    // a callback cannot let the sweep delete it under that pass.
    void AddRef() { InterlockedIncrement(&m_nRefCount); }
    void Release() { InterlockedDecrement(&m_nRefCount); }

    // 0 on success, 1 when the pool gives no endpoint.
    int OpenUdp();
    // 1 when the pool took the socket (it belongs to the pool from then on), 0 when refused (the caller
    // keeps the socket).
    int OpenTcp(SOCKET sock);
    void Close();
    // 0 when the pool took the buffer; otherwise the buffer is given back and 1.
    int Send(NETIOBUFFER* buffer);

    LONG GetRefCount() const { return m_nRefCount; }
    bool IsFreed() const { return m_bFreed != 0; }
    bool HasConnection();
    void SetPeer(const sockaddr_in& peer) { m_peer = peer; }
    uint32_t GetRecvStamp() const { return m_dwRecvStamp; }
    uint32_t GetSendStamp() const { return m_dwSendStamp; }
    // Sends handed to the pool and not yet gone out (for the tests: a send made is on the wire once 0).
    LONG GetPendingSends() const { return m_nPendingSends; }

protected:
    // The owner and its lock, for the subclasses' calls into the channel.
    CLock m_ownerLock;
    CIOChannel* m_pOwner;

private:
    void RegisterCallbacks();
    static int __stdcall RecvDataCB(NETIOBUFFER* data, uintptr_t extra, void* user);
    static int __stdcall SendCompleteCB(NETIOBUFFER* sent, uintptr_t extra, void* user);
    static int __stdcall DisconnectCB(void* user);
    static int __stdcall FreeConnectCB(void* user);

    CLock m_connLock;
    volatile LONG m_nRefCount;
    SOCKYARD_HANDLE m_hConn;
    sockaddr_in m_peer;
    LONG m_bTcp;
    volatile LONG m_bFreed;
    volatile uint32_t m_dwRecvStamp;
    volatile uint32_t m_dwSendStamp;
    volatile LONG m_nPendingSends;
    volatile LONG m_bCloseWhenSent;
    uint32_t m_dwCloseAsked;
};
