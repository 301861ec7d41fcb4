#pragma once
#include <winsock2.h>
#include <windows.h>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>
#include "ioworker.h"
#include "poolconnection.h"
#include "sockyard.h"

// The pool behind the exports: the handle table, the I/O threads and the start and stop of both.
class CSockyard {
public:
    static CSockyard& Instance();

    int Initialize();
    int UnInitialize();
    int Start(int buffers, int maxConnections);
    int Stop();

    SOCKYARD_HANDLE OpenUdp();
    SOCKYARD_HANDLE OpenTcp();
    int Bind(SOCKYARD_HANDLE handle, SOCKET sock);
    int Close(SOCKYARD_HANDLE handle);
    int SetRecvCallback(SOCKYARD_HANDLE handle, void* user, SOCKYARD_RECVDATA_CB callback);
    int SetSendCompleteCallback(SOCKYARD_HANDLE handle, void* user, SOCKYARD_SENDCOMPLETE_CB callback);
    int SetDisconnectCallback(SOCKYARD_HANDLE handle, void* user, SOCKYARD_DISCONNECT_CB callback);
    int SetFreeCallback(SOCKYARD_HANDLE handle, void* user, SOCKYARD_FREECONNECT_CB callback);
    int Send(SOCKYARD_HANDLE handle, NETIOBUFFER* buffer, const sockaddr_in* peer);

    // Called by an I/O thread when a connection is finished, just before its free notice.
    void Forget(SOCKYARD_HANDLE handle);

private:
    CSockyard() = default;
    std::shared_ptr<CPoolConnection> Find(SOCKYARD_HANDLE handle);
    SOCKYARD_HANDLE Register(bool tcp, SOCKET sock);
    bool IsPoolThread() const;

    std::mutex m_mutex;
    std::unordered_map<SOCKYARD_HANDLE, std::shared_ptr<CPoolConnection>> m_mapConns;
    std::vector<std::shared_ptr<CIoWorker>> m_vecWorkers;
    std::vector<DWORD> m_vecWorkerIds;
    SOCKYARD_HANDLE m_hNext = 1;
    size_t m_nNextWorker = 0;
    size_t m_nMaxConnections = 0;
    bool m_bStarted = false;
    int m_nWinsockStarts = 0;
};
