#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include "connsocket.h"
#include "connthread.h"
#include "ipackparser.h"
#include "lock.h"
#include "netrecords.h"
#include "netstatus.h"

// A data connection with its own thread: asks the directory server for a server record, connects
// to the data server, sends the data request (type 3, command 5) with its channel block and then
// receives sub-packets until the server ends the stream, the connection breaks or the owner stops it.
// Statuses: (1, code) failure, (3, 0) complete; a stop asked for by the owner reports nothing.
// Start, Stop, SetMsgCallback, GetMsg and GetFlowRate belong to the owner's thread; the virtual
// operations and the status callback run on the connection's thread.
class CIDataRecv {
public:
    CIDataRecv();
    // Subclasses call Stop in their own destructor, while their virtual operations still exist.
    virtual ~CIDataRecv();
    CIDataRecv(const CIDataRecv&) = delete;
    CIDataRecv& operator=(const CIDataRecv&) = delete;

    virtual const char* GetSvrHost() = 0;  // directory server, for the address request
    virtual uint16_t GetSvrPort() = 0;
    virtual const char* GetSession() = 0;
    // Before every connect attempt, e.g. to put a resume offset into the block.
    virtual void OnBeforeConnect() {}
    // A kind-16 sub-packet: its byte 8 (u32 value, u32 data kind), its payload (byte 16) and the
    // payload's length.
    virtual void OnStreamData(const uint8_t* valueHead, const uint8_t* payload, uint32_t length) {}
    // The server's end notice: NETCODE_OK reports (3, 0); any other code is the failure reported
    // instead (what arrived is not what the stream promised).
    virtual int OnComplete() { return 0; }

    // 0 when running already, else 1 after starting.
    int Start();
    // 0 when nothing runs, else 1 after the thread ended.
    int Stop();
    int SetMsgCallback(void* user, NetMsgCallback callback);
    int GetMsg(int& kind, int& code);
    // Last measured receive rate in KB/s; 0.
    int GetFlowRate(uint32_t& rate);
    // The thread runs and has not ended by itself yet.
    bool IsRunning() const { return m_thread.IsRunning(); }
    // The caller runs on this connection's own thread (inside one of its callbacks).
    bool IsOwnThread() const { return m_thread.IsCurrent(); }

    ChannelBlock& GetBlock() { return m_block; }
    const SvrRecord& GetRecord() const { return m_record; }

    static const uint32_t kParserBytes = 10240;
    static const uint32_t kSilenceMs = 60000;
    static const uint32_t kKeepaliveMs = 4000;

protected:
    SvrRecord m_record;
    CConnSocket m_socket;
    uint32_t m_dwSendTimeout;
    uint32_t m_dwRecvTimeout;
    volatile LONG m_bEnd;
    ChannelBlock m_block;
    CNetStatus m_status;
    CConnThread m_thread;  // after m_socket, which it closes
    CIPackParser m_parser;
    CLock m_rateLock;
    uint32_t m_dwRateStamp;
    uint32_t m_dwIntervalBytes;
    uint32_t m_dwRate;

private:
    void RecvProcess();
    int DoReconnect(bool& mayRetry);
    int RecvFromSvr();
    int HandleBytes(const uint8_t* bytes, uint32_t n);
    int Dispatch(const SubPack& subpack);
    void SendSubPack(SOCKET sock, int kind);
    void UpdateRate();
    bool IsStopping() const { return m_thread.IsStopping(); }
};
