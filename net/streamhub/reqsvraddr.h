#pragma once
#include "ipoolconn.h"

// The pooled address request: asks the directory server (or the channel's own server) over UDP for the
// media server of the channel, resending every 5 s and giving up on an answer after 5 s.
// Poll runs on the thread pool's thread, the answer on the connection pool's; both under the owner lock.
class CReqSvrAddr : public CIPoolConn {
public:
    CReqSvrAddr();
    void OnRecvData(const char* data, int length, uintptr_t extra) override;
    void Poll();
    // Starts over: no address, not waiting, the next send 5000 ms from now.
    void Reset();
    bool HasAddress() const { return m_bAddrReceived != 0; }

private:
    void SendGetMSvrReq();

    volatile uint32_t m_dwReqStamp;
    volatile LONG m_bAddrReceived;
    volatile LONG m_bWaiting;
    volatile uint32_t m_dwLastSend;
    volatile LONG m_bSendNow;
    uint16_t m_wSequence;
    // One line per request for the datagrams it did not expect, however many come.
    volatile LONG m_bStrayLogged;
};
