#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include "connsocket.h"
#include "connthread.h"
#include "ipackparser.h"
#include "linkdesk.h"
#include "linkdeskrecords.h"
#include "lock.h"
#include "netrecords.h"

// The sending side of a transfer through a data server: asks the logged-in directory server for the
// data server, announces the SendBlock, streams what ReadData gives in "@@@dc" sub-packets, resumes
// at the server's offset after a broken connection, and reports status (1 failure, 2 finished,
// 3 progress). Start, Stop and SetMsgCallback belong to the owner's thread; the virtual operations
// and the status callback run on the transfer's thread, the callback under the lock.
class CIDataSend {
public:
    CIDataSend();
    // Subclasses call Stop in their own destructor, while their virtual operations still exist.
    virtual ~CIDataSend();
    CIDataSend(const CIDataSend&) = delete;
    CIDataSend& operator=(const CIDataSend&) = delete;

    void SetMsgCallback(void* user, LINKDESK_QueryMsgCB callback);
    // 1 when started, 0 when a run is under way or the thread cannot be made.
    int Start();
    // 0 when no thread was started, else 1 after it ended (no status follows).
    int Stop();
    bool IsRunning() const { return m_thread.IsRunning(); }
    // The caller runs on this connection's own thread (inside one of its callbacks).
    bool IsOwnThread() const { return m_thread.IsCurrent(); }
    SendBlock& GetBlock() { return m_block; }
    const SvrRecord& GetRecord() const { return m_record; }

    static const uint32_t kBlockBytes = 4096;
    static const uint32_t kKeepaliveMs = 5000;
    static const uint32_t kSilenceMs = 60000;

protected:
    virtual void SeekTo(uint32_t offset) {}
    // Up to `size` bytes into `buffer`; `size` becomes the count read and `offset` the file offset of
    // the block. False when there is no more data.
    virtual bool ReadData(uint8_t* buffer, uint32_t& size, uint32_t& value, uint32_t& offset) { return false; }
    virtual void OnPacket(int kind, const uint8_t* payload, uint32_t length) {}

    void Report(int kind, int code);
    void Finish() { InterlockedExchange(&m_bFinished, 1); }

    SendBlock m_block;

private:
    void Process();
    int RequireSvrAddr(const char* host, uint16_t port, const char* session);
    int ConnectAndAnnounce(const char* host, const char* session, uint32_t& offset, bool& mayRetry);
    int SendLoop();
    bool IsStopping() const { return m_thread.IsStopping() || m_bFinished; }

    SvrRecord m_record;
    CConnSocket m_socket;
    CLock m_lock;
    LINKDESK_QueryMsgCB m_pfnMsg;
    void* m_pUser;
    CConnThread m_thread;  // after m_socket, which it closes
    volatile LONG m_bFinished;
    uint8_t m_sendBuffer[10240];
    uint32_t m_nToSend;
    uint32_t m_nSent;
    bool m_bEndOfData;
    CIPackParser m_parser;
};
