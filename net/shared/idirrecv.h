#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include "connsocket.h"
#include "connthread.h"
#include "ipackparser.h"
#include "netrecords.h"
#include "netstatus.h"

// A request connection with its own thread: optionally asks the directory server for a server
// record (command 18), lets the subclass connect and send its request (up to 2 tries), then reads
// sub-packets until the subclass says it is finished, the peer closes or stays silent for 60 s (or,
// for a request with an end, takes longer than its answer is worth), or the owner stops it. Statuses: (1, code) failure, (3, 0) complete; a stop reports nothing.
// Start, Stop, SetMsgCallback and GetMsg belong to the owner's thread; the virtual operations and
// the status callback run on the connection's thread.
class CIDirRecv {
public:
    CIDirRecv();
    // Subclasses call Stop in their own destructor, while their virtual operations still exist.
    virtual ~CIDirRecv();
    CIDirRecv(const CIDirRecv&) = delete;
    CIDirRecv& operator=(const CIDirRecv&) = delete;

    virtual const char* GetSvrHost() = 0;
    virtual uint16_t GetSvrPort() = 0;
    virtual const char* GetSession() = 0;
    // Connects (AttachSocket) and sends the request; true on success. `code` is the status code
    // of a failure; clearing `retry` forbids the second try.
    virtual bool SendRequest(int& code, int& retry);
    // A kind-16 sub-packet: its byte 8 (u32 value, u32 data kind), its payload (byte 16) and the
    // payload's length.
    virtual void OnData(const uint8_t* valueHead, const uint8_t* payload, uint32_t length) {}
    virtual bool IsFinished() { return false; }
    virtual bool IsStopAsked() { return false; }
    virtual void OnIdle() {}

    // 0 when running already, else 1 after starting.
    int Start();
    // 0 when nothing runs, else 1 after the thread ended.
    int Stop();
    void SetMsgCallback(void* user, NetMsgCallback callback);
    int GetMsg(int& kind, int& code);
    // The thread runs and has not ended by itself yet.
    bool IsRunning() const { return m_thread.IsRunning(); }
    // The caller runs on this connection's own thread (inside one of its callbacks).
    bool IsOwnThread() const { return m_thread.IsCurrent(); }

    void SetNeedsAddress(bool on) { m_bNeedsAddress = on ? 1 : 0; }
    // The most one receive takes (2920 unless set); before Start. A long streamed answer reads in
    // larger parts: fewer waits and receives, the same bytes.
    void SetReceiveBytes(uint32_t bytes) { m_dwReceiveBytes = bytes < kReceiveBytes ? kReceiveBytes : bytes; }
    // Made and sized by the subclass; deleted with this object.
    void SetParser(CIPackParser* parser);
    bool HasFinishedFlag() const { return m_bFinished != 0; }

    static const uint32_t kSilenceMs = 60000;
    static const uint32_t kKeepaliveMs = 3000;
    static const uint32_t kReceiveBytes = 2920;

protected:
    // For SendRequest: hands the connected socket to the connection (false when stopping: closed).
    bool AttachSocket(SOCKET sock);
    // For SendRequest of a request with an end: the whole answer, from `askedTick` on, must arrive
    // within the silence limit plus the time its announced sub-packets are worth (AnswerTimeBudget);
    // else the stream fails as broken off (NETCODE_CLOSED). Without it a peer sending a byte now and
    // then holds the stream for ever.
    void LimitAnswerTime(uint32_t askedTick);
    HANDLE GetStopEvent() const { return m_thread.GetStopEvent(); }

    CConnSocket m_socket;
    uint32_t m_dwSendTimeout;
    uint32_t m_dwRecvTimeout;
    CNetStatus m_status;
    CConnThread m_thread;  // after m_socket, which it closes
    volatile LONG m_bFinished;
    uint32_t m_dwKeepaliveStamp;
    uint32_t m_dwRecvStamp;
    CIPackParser* m_pParser;
    LONG m_bNeedsAddress;
    SvrRecord m_record;
    bool m_bAnswerLimited;
    uint32_t m_dwAnswerStamp;
    uint64_t m_qwAnnounced;  // bytes of the answer header and the sub-packets parsed so far
    uint32_t m_dwReceiveBytes;

private:
    void Process();
    void ReceiveLoop();
    bool HandleBytes(const uint8_t* bytes, uint32_t n);
    bool IsAnswerOverdue() const;
};
