#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <map>
#include "lock.h"
#include "taskcrew.h"

class CIPoolConn;

// The process-wide manager: the login session text, the directory server's address, and the sweep that
// deletes released pooled connections once the pool has freed them (a task of the thread pool).
class CIMediaMgr : public CTaskcrewTask {
public:
    // Made on first use; the library's first call comes from one thread.
    static CIMediaMgr* GetInstance();
    // At process detach: deletes the manager and every object left in its map.
    static void DeleteInstance();

    ~CIMediaMgr() override;
    int Run() override;

    void SetSession(const char* text);
    void SetDirSvr(const char* host, uint16_t port);
    // Copies of the fields for the channels (texts are bounded by the destination size).
    void GetSession(char* out, size_t size);
    void GetDirHost(char* out, size_t size);
    sockaddr_in GetDirAddress();
    uint16_t GetDirPort();

    void SetDecoder(uintptr_t decoder) { m_uDecoder = decoder; }
    uintptr_t GetDecoder() const { return m_uDecoder; }
    void SetInPool(LONG inPool) { m_bInPool = inPool; }
    LONG IsInPool() const { return m_bInPool; }

    // Hands a pooled connection over for deferred deletion.
    void AddObject(CIPoolConn* conn);
    // Runs one sweep now, whatever the time (tests and shutdown).
    void Sweep();
    size_t GetObjectCount();
    bool HasObject(CIPoolConn* conn);

private:
    CIMediaMgr();
    void RecomputeAddress();

    char m_szSession[40];
    CLock m_addrLock;
    char m_szDirHost[80];
    uint16_t m_wDirPort;
    sockaddr_in m_dirAddress;
    uintptr_t m_uDecoder;
    volatile LONG m_bInPool;
    CLock m_mapLock;
    std::map<CIPoolConn*, CIPoolConn*> m_objects;
    uint32_t m_dwLastSweep;
};
