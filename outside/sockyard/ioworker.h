#pragma once
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>
#include "poolconnection.h"
#include "workerthread.h"

class CSockyard;

// One I/O thread: waits on all of its sockets with WSAPoll (no 64-socket limit) plus a loopback wake
// socket, reads, sends, and calls the callbacks of its connections, so each connection's callbacks come
// in order on this one thread. After a round with data it pauses briefly so that the next poll and each
// receive serve many sockets and many bytes at once.
class CIoWorker {
public:
    explicit CIoWorker(CSockyard* yard);
    ~CIoWorker();
    CIoWorker(const CIoWorker&) = delete;
    CIoWorker& operator=(const CIoWorker&) = delete;

    int Start();
    // Finishes every connection (free notices) and joins the thread.
    void Stop();
    void Adopt(const std::shared_ptr<CPoolConnection>& conn);
    void Wake();
    DWORD GetThreadId() const { return m_thread.GetThreadId(); }

private:
    static uint32_t ThreadProc(void* self);
    void Loop();
    void AdoptInbox();
    // Sends, closes and new sockets asked for since the last look.
    void HandleAttention();
    // false when the connection is finished and must leave the list.
    bool HandleRequests(const std::shared_ptr<CPoolConnection>& conn);
    // The three return true when data came.
    bool Service(const std::shared_ptr<CPoolConnection>& conn, short events);
    bool ReceiveTcp(const std::shared_ptr<CPoolConnection>& conn);
    bool ReceiveUdp(const std::shared_ptr<CPoolConnection>& conn);
    void Flush(const std::shared_ptr<CPoolConnection>& conn);
    void Disconnect(const std::shared_ptr<CPoolConnection>& conn);
    void Finish(const std::shared_ptr<CPoolConnection>& conn);
    static bool SendWithoutWaiting(SOCKET sock, bool tcp, const std::deque<CPoolConnection::CPendingSend>& queue);
    void Linger(SOCKET sock);
    void ServeLingering(const WSAPOLLFD* fds, size_t count);
    void CloseLingering(bool all);
    INT PollTimeout() const;
    void DrainWake();

    CSockyard* m_pYard;
    CWorkerThread m_thread;
    SOCKET m_wake;
    sockaddr_in m_wakeAddress;
    std::atomic<bool> m_bWakePending;
    std::atomic<bool> m_bStop;
    std::mutex m_inboxMutex;
    std::vector<std::shared_ptr<CPoolConnection>> m_vecInbox;
    // I/O thread only:
    std::vector<std::shared_ptr<CPoolConnection>> m_vecConns;
    std::vector<char> m_vecReceive;
    // Closed connections whose goodbye is on its way: the send side is shut, what the peer still sends
    // is read and dropped until it closes too or the time runs out.
    struct CLingering {
        SOCKET sock;
        ULONGLONG deadline;
    };
    std::vector<CLingering> m_vecLingering;
};
