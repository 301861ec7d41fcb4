/*
 * Runs a media channel from start to stop. Start makes an address request and a session, hands
 * both to the manager for later deletion and joins the thread pool, whose calls to Run move the
 * channel from address to connection to stream. Statuses and frames reach the host through two
 * callbacks, each run under its own lock. Stop sets the stop flag, detaches both connections and
 * waits for callbacks on other threads. The host lock is taken before the state lock, and that
 * before the pointer lock.
 */
#include "iochannel.h"
#include <cstddef>
#include <cstring>
#include "callbackslot.h"
#include "imediamgr.h"
#include "itcpsession.h"
#include "mediarecords.h"
#include "packhead.h"
#include "reqsvraddr.h"
#include "textconv.h"

namespace {
volatile TASKCREW_HANDLE g_hPool = 0;
// The channel whose host callback this thread is running, and the channel whose Run it is in: a Stop
// from there must not wait for the pools.
thread_local const CIOChannel* t_pInCallback = nullptr;
thread_local const CIOChannel* t_pInRun = nullptr;
}

TASKCREW_HANDLE GetStreamhubPool() { return g_hPool; }

void SetStreamhubPool(TASKCREW_HANDLE pool) { g_hPool = pool; }

CIOChannel::CIOChannel(uint32_t requestKind, uint32_t blockKind, uint32_t mediaCommand, LONG restart)
    : m_wOwnPort(0), m_nChannel(0), m_nStream(0), m_nStored(0), m_dwRequestKind(requestKind), m_dwBlockKind(blockKind),
      m_dwMediaCommand(mediaCommand), m_bStarted(0), m_bStopping(0), m_bRestart(restart), m_pStatusUser(nullptr),
      m_pStatusCallback(nullptr), m_nLastCode(0), m_bNewCode(0), m_pFrameUser(nullptr), m_pFrameCallback(nullptr),
      m_pRequest(nullptr), m_pSession(nullptr), m_dwAudioCodec(0), m_bFinished(0), m_bInPool(0), m_bSelfRemove(0)
{
    memset(m_szOwnHost, 0, sizeof(m_szOwnHost));
    memset(m_szOwnSession, 0, sizeof(m_szOwnSession));
    memset(m_szDevId, 0, sizeof(m_szDevId));
}

CIOChannel::~CIOChannel()
{
    // Subclasses stop in their own destructors (their operations are gone by now); this is the last guard.
    Stop();
    LeavePool();
}

void CIOChannel::LeavePool()
{
    // The exchange lets one caller alone see the 1, so the task is removed once even when Stop has
    // been here before.
    if (InterlockedExchange(&m_bInPool, 0))
        TASKCREW_DelTPThread(g_hPool, this);
}

// Both markers are per thread, so this is true only on the thread that is inside the callback or
// Run; a host thread calling Stop at that moment gets false and waits.
bool CIOChannel::InOwnCallback() const { return t_pInCallback == this || t_pInRun == this; }

void CIOChannel::SetDevice(const char* devId, int channel, int stream, int stored)
{
    CopyTextA(m_szDevId, sizeof(m_szDevId), devId ? devId : "");
    m_nChannel = channel;
    m_nStream = stream;
    m_nStored = stored;
}

void CIOChannel::SetRealServer(const char* host, uint16_t port)
{
    CAutoLock lock(&m_stateLock);
    CopyTextA(m_szOwnHost, sizeof(m_szOwnHost), host ? host : "");
    m_wOwnPort = port;
    m_szOwnSession[0] = 0;
}

void CIOChannel::GetOwnServer(char* host, size_t size, uint16_t& port)
{
    CAutoLock lock(&m_stateLock);
    CopyTextA(host, size, m_szOwnHost);
    port = m_wOwnPort;
}

int CIOChannel::SetMsgCallback(void* user, ChannelMsgCallback callback)
{
    SetCallbackSlot(&m_statusLock, m_pStatusUser, m_pStatusCallback, user, callback);
    return 0;
}

int CIOChannel::SetDataCallback(void* user, ChannelDataCallback callback)
{
    SetCallbackSlot(&m_frameLock, m_pFrameUser, m_pFrameCallback, user, callback);
    return 0;
}

int CIOChannel::GetMsg(int& code)
{
    // Each code is handed out once: the exchange clears the flag, and the next call returns 1
    // until another status comes. Of two codes reported between calls only the later is seen.
    if (!InterlockedExchange(&m_bNewCode, 0))
        return 1;
    code = m_nLastCode;
    return 0;
}

void CIOChannel::ReportStatus(int code)
{
    // The stop flag is read under the lock and the callback runs under it, which is what lets
    // WaitForCallbacks tell that none is under way.
    CAutoLock lock(&m_statusLock);
    if (m_bStopping)
        return;
    // Stored before the callback test, so a host without a callback can poll with GetMsg.
    m_nLastCode = code;
    m_bNewCode = 1;
    if (!m_pStatusCallback)
        return;
    // Kept and put back because a callback may lead into another channel's callback on the same
    // thread; the outer one must still be recognised afterwards.
    const CIOChannel* previous = t_pInCallback;
    t_pInCallback = this;
    m_pStatusCallback(code, m_pStatusUser);
    t_pInCallback = previous;
}

void CIOChannel::OnFrame(const char* data, int length, int frameType, uint32_t timeLow, uint32_t timeHigh)
{
    ReportFrame(data, length, frameType, timeLow, timeHigh);
}

void CIOChannel::ReportFrame(const char* data, int length, int frameType, uint32_t timeLow, uint32_t timeHigh)
{
    CAutoLock lock(&m_frameLock);
    if (m_bStopping || !m_pFrameCallback)
        return;
    const CIOChannel* previous = t_pInCallback;
    t_pInCallback = this;
    m_pFrameCallback(data, length, frameType, timeLow, timeHigh, m_pFrameUser);
    t_pInCallback = previous;
}

CITcpSession* CIOChannel::CreateSession() { return new CITcpSession(); }

void CIOChannel::FillAddressBlock(ChannelBlock* block)
{
    auto* bytes = reinterpret_cast<uint8_t*>(block);
    WriteU32(bytes, m_dwBlockKind);
    CopyTextA(block->szDevId, sizeof(block->szDevId), m_szDevId);
    WriteU32(bytes + offsetof(LiveChannelBlock, dwChannel), static_cast<uint32_t>(m_nChannel));
    WriteU32(bytes + offsetof(LiveChannelBlock, dwStream), static_cast<uint32_t>(m_nStream));
}

int CIOChannel::FillMediaRequest(uint8_t* body)
{
    // The block as far as the stream, and four zero bytes.
    const int bytes = 48;
    static_assert(offsetof(LiveChannelBlock, dwStream) + 4 + 4 == 48, "the live media request's length");
    memset(body, 0, bytes);
    WriteU32(body, m_dwBlockKind);
    CopyTextA(reinterpret_cast<char*>(body + offsetof(LiveChannelBlock, szDevId)), 32, m_szDevId);
    WriteU32(body + offsetof(LiveChannelBlock, dwChannel), static_cast<uint32_t>(m_nChannel));
    WriteU32(body + offsetof(LiveChannelBlock, dwStream), static_cast<uint32_t>(m_nStream));
    return bytes;
}

bool CIOChannel::ParseAnswer(const void* head, int length, int& code)
{
    switch (GetPackResult(head)) {
    case 0:
    case 2:
        code = STREAMHUB_STATUS_ACCEPTED;
        return true;
    case 3:
        code = STREAMHUB_STATUS_SERVER_REFUSED;
        return false;
    case 5:
        code = STREAMHUB_STATUS_SERVER_DENIED;
        return false;
    default:
        code = STREAMHUB_STATUS_SERVER_ERROR;
        return false;
    }
}

int CIOChannel::Start(uint32_t capacity)
{
    CAutoLock host(&m_hostLock);
    {
        CAutoLock lock(&m_stateLock);
        if (m_bStarted)
            return 1;
    }
    // Left in the pool by a Stop from inside a callback that the Run has not yet seen.
    if (InterlockedExchange(&m_bInPool, 0))
        TASKCREW_DelTPThread(g_hPool, this);
    m_bSelfRemove = 0;
    // A code left from the last run would otherwise come out of GetMsg as news of this one.
    m_bNewCode = 0;
    auto* request = new (std::nothrow) CReqSvrAddr();
    CITcpSession* session = CreateSession();
    // Nobody else knows the two objects yet, so they can be deleted here; once added below they
    // belong to the manager.
    if (!request || !session) {
        delete request;
        delete session;
        return 1;
    }
    request->OpenUdp();
    request->SetOwner(this);
    session->SetOwner(this);
    CIMediaMgr::GetInstance()->AddObject(request);
    CIMediaMgr::GetInstance()->AddObject(session);
    session->SetParserCapacity(capacity);
    {
        // The stop flag, still 1 after an earlier Stop, has to be 0 before the task joins the
        // pool, or Run would do no work.
        CAutoLock lock(&m_stateLock);
        CAutoLock ptr(&m_ptrLock);
        m_pRequest = request;
        m_pSession = session;
        m_bStopping = 0;
        m_bStarted = 1;
    }
    if (TASKCREW_AddTPThread(g_hPool, this) == 0)
        m_bInPool = 1;
    return 0;
}

int CIOChannel::Stop()
{
    bool inCallback = InOwnCallback();
    // A host thread holds the host lock throughout; a callback must not wait for it.
    CAutoLock host(inCallback ? nullptr : &m_hostLock);
    CReqSvrAddr* request = nullptr;
    CITcpSession* session = nullptr;
    bool started;
    {
        CAutoLock lock(&m_stateLock);
        started = m_bStarted != 0;
        if (started) {
            // Not under the status lock: a status callback may be calling Stop on another thread.
            InterlockedExchange(&m_bStopping, 1);
            m_bStarted = 0;
            CAutoLock ptr(&m_ptrLock);
            // Taken out under the pointer lock: AcquireSession and AcquireRequest give null from
            // here on, while a thread that already holds a count keeps its object from being
            // swept.
            request = m_pRequest;
            session = m_pSession;
            m_pRequest = nullptr;
            m_pSession = nullptr;
        }
    }
    if (!started) {
        // Stopped already, perhaps by its own callback, which may still be under way on its thread: the
        // owner frees the channel once this returns.
        if (!inCallback)
            WaitForCallbacks();
        return 1;
    }
    if (t_pInRun == this) {
        TASKCREW_DelTPThread(g_hPool, this);  // from the task's own Run: does not wait
        m_bInPool = 0;
    } else if (inCallback) {
        m_bSelfRemove = 1;  // the next Run removes the task
    } else if (InterlockedExchange(&m_bInPool, 0)) {
        TASKCREW_DelTPThread(g_hPool, this);
    }
    if (session) {
        session->CloseSession();
        // The owner is cleared because the channel may be freed once Stop returns, while the
        // session lives on until a sweep.
        session->SetOwner(nullptr);
    }
    if (request)
        request->SetOwner(nullptr);
    // A callback already under way on another thread ends before Stop returns.
    WaitForCallbacks();
    return 0;
}

// Entering a lock waits out a callback running under it on another thread. When a callback itself
// called Stop, the lock has to let its own thread in again.
void CIOChannel::WaitForCallbacks()
{
    {
        CAutoLock status(&m_statusLock);
    }
    {
        CAutoLock frame(&m_frameLock);
    }
}

CITcpSession* CIOChannel::AcquireSession()
{
    // The count is added under the lock that Stop clears the pointer under; otherwise the sweep
    // could delete the session between the read and AddRef.
    CAutoLock ptr(&m_ptrLock);
    if (m_pSession)
        m_pSession->AddRef();
    return m_pSession;
}

CReqSvrAddr* CIOChannel::AcquireRequest()
{
    CAutoLock ptr(&m_ptrLock);
    if (m_pRequest)
        m_pRequest->AddRef();
    return m_pRequest;
}

int CIOChannel::Run()
{
    const CIOChannel* previous = t_pInRun;
    t_pInRun = this;
    if (m_bStopping) {
        // A Stop from a callback outside Run left this removal to the next pass; the second
        // exchange skips it if the task has been taken out meanwhile.
        if (InterlockedExchange(&m_bSelfRemove, 0) && InterlockedExchange(&m_bInPool, 0))
            TASKCREW_DelTPThread(g_hPool, this);
        t_pInRun = previous;
        return TASKCREW_RUN_IDLE;
    }
    if (m_bFinished || IsReceptionHeld()) {
        OnPeriodic();
        t_pInRun = previous;
        return TASKCREW_RUN_IDLE;
    }
    CITcpSession* session = AcquireSession();
    CReqSvrAddr* request = AcquireRequest();
    if (session && request) {
        // One step a pass: ask for the address until there is one, then poll the session until it
        // streams, then only update the rate and do the periodic work.
        if (session->IsStreaming()) {
            session->UpdateRate();
            OnPeriodic();
        } else if (request->HasAddress()) {
            session->Poll();
        } else {
            request->Poll();
        }
    }
    if (session)
        session->Release();
    if (request)
        request->Release();
    t_pInRun = previous;
    return TASKCREW_RUN_IDLE;
}

void CIOChannel::RestartOrStop()
{
    if (m_bStopping)
        return;
    CITcpSession* session = AcquireSession();
    if (m_bRestart) {
        CReqSvrAddr* request = AcquireRequest();
        if (request) {
            request->Reset();
            request->Release();
        }
        if (session)
            session->Reset();
    } else {
        // The started flag stays 1: Run and the reports go quiet at once, Start returns 1, and the
        // host still has to call Stop to let go of the connections.
        InterlockedExchange(&m_bStopping, 1);
        if (session)
            session->CloseSession();
    }
    if (session)
        session->Release();
}

void CIOChannel::SendKeepAliveIfDue()
{
    CITcpSession* session = AcquireSession();
    if (session) {
        session->SendKeepAliveIfDue();
        session->Release();
    }
}

int CIOChannel::GetFlowRate(int& rate)
{
    // A stopped channel gives a rate of 0, still with the result 0.
    rate = 0;
    CITcpSession* session = AcquireSession();
    if (session) {
        session->GetFlowRate(rate);
        session->Release();
    }
    return 0;
}
