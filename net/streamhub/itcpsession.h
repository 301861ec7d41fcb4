#pragma once
#include "addresslist.h"
#include "ipackparser.h"
#include "ipoolconn.h"
#include "netrecords.h"

// The TCP media session of a pooled channel: non-blocking connect over the record's address list
// (5 s per address), the media request behind a 48-byte header, its answer (10 s), then "@@@dc"
// sub-packets. Poll runs on the thread pool's thread while not streaming; received data and the lost
// connection come on the connection pool's thread. The RTSP session replaces the request, the receive
// handling and the close.
class CITcpSession : public CIPoolConn {
public:
    CITcpSession();
    ~CITcpSession() override;

    void OnRecvData(const char* data, int length, uintptr_t extra) override;
    void OnDisconnected() override;

    // Sends the media request once connected (under the owner lock, only while owned).
    virtual void SendRequest();
    // Ends the session: the close request while streaming, then the socket (not the pool connection).
    virtual void CloseSession();

    void SetRecord(const SvrRecord& record);
    int SetParserCapacity(uint32_t capacity);
    void Poll();
    // Starts over from connecting: flags cleared, stamps now, the socket and pool connection closed.
    void Reset();
    bool IsStreaming() const { return m_bStreaming != 0; }
    // Counts the streams this session started: what a stream is owed once is owed again on the next.
    LONG StreamSerial() const { return m_nStreamSerial; }
    void UpdateRate();
    void GetFlowRate(int& rate);
    // A kind-6 sub-packet when 5000 ms have passed since the last send.
    void SendKeepAliveIfDue();
    // Test view of the address being tried.
    const char* GetCurrentAddress() const { return m_szCurAddress; }

protected:
    // Closes the pool connection, then reports the code to the owner and restarts or stops it.
    void Fail(int code);
    // Clears the waiting flag, sets streaming, stamps, and calls the owner's OnStreamStart.
    void StartStream();
    void AddRateBytes(uint32_t n);
    void ResetRate();
    void SendSubPack(int kind);
    // The notice that the client ends a stream (kind 8); a session with a close request of its own
    // sends nothing here.
    virtual void SendCloseNotice();
    // The record's port and the address text connected to.
    uint16_t GetRecordPort() const { return m_record.wPort; }
    void SetWaiting(LONG on) { m_bWaiting = on; }
    bool IsWaiting() const { return m_bWaiting != 0; }

    CIPackParser m_parser;
    uint16_t m_wSequence;
    char m_szCurAddress[64];

private:
    void StartConnect();
    void OnConnected();
    void NextAddress();
    void CloseSocket();
    void HandleStream(const char* data, int length);

    SOCKET m_sock;
    HANDLE m_hConnectEvent;
    uint32_t m_dwConnectStart;
    uint32_t m_dwAnswerStamp;
    volatile LONG m_bConnecting;
    volatile LONG m_bWaiting;
    volatile LONG m_bStreaming;
    volatile LONG m_nStreamSerial;
    SvrRecord m_record;
    AddressList m_addresses;
    size_t m_nAddrIndex;
    CLock m_rateLock;
    uint32_t m_dwRateStamp;
    uint32_t m_dwRateBytes;
    int m_nRate;
    // The 48-byte answer, assembled when it comes in pieces.
    char m_answer[48];
    int m_nAnswerFill;
};
