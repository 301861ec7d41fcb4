#pragma once
#include <windows.h>
#include <cstdint>
#include "ipackparser.h"
#include "lock.h"
#include "netrecords.h"
#include "streamhub.h"
#include "taskcrew.h"

class CReqSvrAddr;
class CITcpSession;

typedef void(CALLBACK* ChannelMsgCallback)(int code, void* user);
typedef void(CALLBACK* ChannelDataCallback)(const char* data, int length, int frameType, uint32_t timeLow,
                                            uint32_t timeHigh, void* user);

// A pooled channel: a task of the thread pool with an address request and a media session on the
// connection pool, made anew at every start. Start/Stop come from the host's threads; Stop may also be
// called from inside the channel's own status or frame callback (then it does not wait for the pool).
// After Stop returns no status or frame callback of this channel runs.
class CIOChannel : public CTaskcrewTask {
public:
    CIOChannel(uint32_t requestKind, uint32_t blockKind, uint32_t mediaCommand, LONG restart);
    ~CIOChannel() override;

    int Run() override;
    virtual CITcpSession* CreateSession();
    virtual void FillAddressBlock(ChannelBlock* block);
    virtual int FillMediaRequest(uint8_t* body);
    // Reads the media answer's result: true and -5 on success, false and the failure code otherwise.
    virtual bool ParseAnswer(const void* head, int length, int& code);
    virtual void OnStreamStart() {}
    virtual void OnPacket(const SubPack& subpack, const uint8_t* data, int length) {}
    virtual void OnReserved() {}
    virtual void OnPeriodic() {}
    virtual void OnDisconnect() {}
    // The channel has what it needs for now: its session is closed, and its Run does only the periodic
    // work and connects nothing until this is false again.
    virtual bool IsReceptionHeld() const { return false; }
    // A frame from the media session (live video feeds its decoder here); the default only reports it.
    virtual void OnFrame(const char* data, int length, int frameType, uint32_t timeLow, uint32_t timeHigh);

    int Start(uint32_t capacity);
    int Stop();
    void SetRealServer(const char* host, uint16_t port);
    void SetDevice(const char* devId, int channel, int stream, int stored);
    int SetMsgCallback(void* user, ChannelMsgCallback callback);
    int SetDataCallback(void* user, ChannelDataCallback callback);
    int GetMsg(int& code);
    void ReportStatus(int code);
    void ReportFrame(const char* data, int length, int frameType, uint32_t timeLow, uint32_t timeHigh);
    void SendKeepAliveIfDue();
    // After every failure, under the failing connection's owner lock.
    void RestartOrStop();
    int GetFlowRate(int& rate);

    // The session or request with a count held; the caller calls Release. Null when stopped.
    CITcpSession* AcquireSession();
    CReqSvrAddr* AcquireRequest();

    void GetOwnServer(char* host, size_t size, uint16_t& port);
    const char* GetDeviceId() const { return m_szDevId; }
    int GetChannel() const { return m_nChannel; }
    int GetStream() const { return m_nStream; }
    uint32_t GetAddressRequestKind() const { return m_dwRequestKind; }
    uint32_t GetMediaCommand() const { return m_dwMediaCommand; }
    void SetAudioCodec(uint32_t codec) { m_dwAudioCodec = codec; }
    uint32_t GetAudioCodec() const { return m_dwAudioCodec; }
    bool IsStarted() const { return m_bStarted != 0; }
    bool IsStopping() const { return m_bStopping != 0; }

protected:
    // Subclass destructors: stop, then leave the pool before their operations are gone.
    void LeavePool();
    // Returns once no status or frame callback of this channel is under way on another thread.
    void WaitForCallbacks();

    char m_szOwnHost[32];
    uint16_t m_wOwnPort;
    char m_szOwnSession[32];
    char m_szDevId[32];
    int m_nChannel;
    int m_nStream;
    int m_nStored;
    uint32_t m_dwRequestKind;
    uint32_t m_dwBlockKind;
    uint32_t m_dwMediaCommand;
    CLock m_stateLock;
    volatile LONG m_bStarted;
    volatile LONG m_bStopping;
    LONG m_bRestart;
    CLock m_statusLock;
    void* m_pStatusUser;
    ChannelMsgCallback m_pStatusCallback;
    volatile LONG m_nLastCode;
    volatile LONG m_bNewCode;
    CLock m_frameLock;
    void* m_pFrameUser;
    ChannelDataCallback m_pFrameCallback;
    CReqSvrAddr* m_pRequest;
    CITcpSession* m_pSession;
    volatile uint32_t m_dwAudioCodec;
    volatile LONG m_bFinished;

private:
    bool InOwnCallback() const;
    // Serialises Start and a Stop from a host thread (a Stop from a callback takes only the state lock).
    CLock m_hostLock;
    CLock m_ptrLock;
    volatile LONG m_bInPool;
    volatile LONG m_bSelfRemove;
};

// The thread pool's handle, 0 before STREAMHUB_Initialize.
TASKCREW_HANDLE GetStreamhubPool();
void SetStreamhubPool(TASKCREW_HANDLE pool);
