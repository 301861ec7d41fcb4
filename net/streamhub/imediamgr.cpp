/*
 * Keeps the login text and the resolved directory server address for the channels, and owns each
 * pooled connection handed to it. A channel adds its request and session here at start and lets go
 * of them at stop; the thread pool's calls to Run then lead to Sweep, which deletes those that
 * nobody references and the pool has freed. The address fields and the object map have a lock
 * each, so a sweep does not hold up a channel reading the address.
 */
#include "imediamgr.h"
#include <cstring>
#include "ipoolconn.h"
#include "tcphelpers.h"
#include "textconv.h"
#include "timeutil.h"

namespace {
CIMediaMgr* g_pMediaMgr = nullptr;
constexpr uint32_t kSweepMs = 5000;
// A released connection waits this long at most for its last sends before it is closed anyway.
constexpr uint32_t kLastSendMs = 2000;
}

CIMediaMgr* CIMediaMgr::GetInstance()
{
    if (!g_pMediaMgr)
        g_pMediaMgr = new CIMediaMgr();
    return g_pMediaMgr;
}

void CIMediaMgr::DeleteInstance()
{
    delete g_pMediaMgr;
    g_pMediaMgr = nullptr;
}

CIMediaMgr::CIMediaMgr() : m_wDirPort(0), m_uDecoder(0), m_bInPool(0), m_dwLastSweep(GetTickNow())
{
    memset(m_szSession, 0, sizeof(m_szSession));
    memset(m_szDirHost, 0, sizeof(m_szDirHost));
    memset(&m_dirAddress, 0, sizeof(m_dirAddress));
    m_dirAddress.sin_family = AF_INET;
}

CIMediaMgr::~CIMediaMgr()
{
    // Whatever is left is deleted without a look at its reference count, so no channel may still
    // use a connection here.
    CAutoLock lock(&m_mapLock);
    for (auto& entry : m_objects)
        delete entry.first;
    m_objects.clear();
}

void CIMediaMgr::SetSession(const char* text)
{
    CopyTextA(m_szSession, sizeof(m_szSession), text ? text : "");
    RecomputeAddress();
}

void CIMediaMgr::SetDirSvr(const char* host, uint16_t port)
{
    CAutoLock lock(&m_addrLock);
    CopyTextA(m_szDirHost, sizeof(m_szDirHost), host ? host : "");
    m_wDirPort = port;
    RecomputeAddress();
}

// SetDirSvr calls this with the address lock held, so the lock must admit the thread that already
// has it.
void CIMediaMgr::RecomputeAddress()
{
    CAutoLock lock(&m_addrLock);
    sockaddr_in address;
    // An unresolvable host keeps the previous address, port included.
    if (!m_szDirHost[0] || !ResolveEndpoint(m_szDirHost, m_wDirPort, address))
        return;
    m_dirAddress = address;
}

void CIMediaMgr::GetSession(char* out, size_t size) { CopyTextA(out, size, m_szSession); }

void CIMediaMgr::GetDirHost(char* out, size_t size)
{
    CAutoLock lock(&m_addrLock);
    CopyTextA(out, size, m_szDirHost);
}

sockaddr_in CIMediaMgr::GetDirAddress()
{
    CAutoLock lock(&m_addrLock);
    return m_dirAddress;
}

uint16_t CIMediaMgr::GetDirPort()
{
    CAutoLock lock(&m_addrLock);
    return m_wDirPort;
}

void CIMediaMgr::AddObject(CIPoolConn* conn)
{
    if (!conn)
        return;
    CAutoLock lock(&m_mapLock);
    // A connection added twice still has one entry, so it is deleted once.
    m_objects.emplace(conn, conn);
}

int CIMediaMgr::Run()
{
    if (HasTickElapsed(m_dwLastSweep, kSweepMs)) {
        Sweep();
        m_dwLastSweep = GetTickNow();
    }
    return TASKCREW_RUN_IDLE;
}

void CIMediaMgr::Sweep()
{
    CAutoLock lock(&m_mapLock);
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        CIPoolConn* conn = it->first;
        if (conn->GetRefCount() == 0 && conn->IsFreed()) {
            delete conn;
            it = m_objects.erase(it);
        } else {
            // Unreferenced but not yet freed: it stays in the map for a later sweep, and is closed
            // once its wait is over.
            if (conn->GetRefCount() == 0)
                conn->CloseIfOverdue(kLastSendMs);
            ++it;
        }
    }
}

size_t CIMediaMgr::GetObjectCount()
{
    CAutoLock lock(&m_mapLock);
    return m_objects.size();
}

bool CIMediaMgr::HasObject(CIPoolConn* conn)
{
    CAutoLock lock(&m_mapLock);
    return m_objects.count(conn) != 0;
}
