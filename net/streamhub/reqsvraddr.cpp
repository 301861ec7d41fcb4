/*
 * Settles one address request at a time between two threads. Poll sends when m_bSendNow is set or
 * 5 s have passed since the last send, and it also fails a request whose answer is overdue;
 * OnRecvData checks the answer and hands its record to the owner's session. Both need m_bWaiting,
 * and whichever clears it under the owner lock decides the outcome. Poll does not look at
 * m_bAddrReceived, so a caller that goes on polling after a success asks again.
 */
#include "reqsvraddr.h"
#include <cstddef>
#include <cstring>
#include "imediamgr.h"
#include "addressrequest.h"
#include "iochannel.h"
#include "itcpsession.h"
#include "logwriter.h"
#include "mediarecords.h"
#include "netrecords.h"
#include "packhead.h"
#include "tcphelpers.h"
#include "timeutil.h"

namespace {
constexpr uint32_t kAnswerMs = 5000;
constexpr uint32_t kResendMs = 5000;
constexpr int kRequestBytes = 416;
constexpr int kAnswerBytes = sizeof(AddrAnswerPack);
}

// A new object sends on its first Poll because m_bSendNow starts at 1. Reset clears it, so a
// restarted one waits out the resend interval.
CReqSvrAddr::CReqSvrAddr()
    : m_dwReqStamp(GetTickNow()), m_bAddrReceived(0), m_bWaiting(0), m_dwLastSend(GetTickNow()), m_bSendNow(1),
      m_wSequence(0), m_bStrayLogged(0)
{
}

void CReqSvrAddr::Reset()
{
    m_bAddrReceived = 0;
    m_bWaiting = 0;
    m_dwLastSend = GetTickNow();
    m_bSendNow = 0;
}

void CReqSvrAddr::Poll()
{
    if (m_bWaiting) {
        if (!HasTickElapsed(m_dwReqStamp, kAnswerMs))
            return;
        CAutoLock lock(&m_ownerLock);
        // An answer handled while the lock was being taken has settled the request already.
        if (!m_bWaiting)
            return;
        // Cleared before the owner hears of it, so an answer still blocked on the lock finds
        // nothing waiting and is dropped.
        m_bWaiting = 0;
        if (m_pOwner) {
            m_pOwner->ReportStatus(STREAMHUB_STATUS_ADDRESS_FAILED);
            m_pOwner->RestartOrStop();
        }
        return;
    }
    if (m_bSendNow || HasTickElapsed(m_dwLastSend, kResendMs))
        SendGetMSvrReq();
}

void CReqSvrAddr::SendGetMSvrReq()
{
    // Held until after Send, so the owner stays the same throughout and no answer is accepted
    // before the request state is complete.
    CAutoLock lock(&m_ownerLock);
    if (!m_pOwner)
        return;
    sockaddr_in peer;
    memset(&peer, 0, sizeof(peer));
    peer.sin_family = AF_INET;
    CIMediaMgr* mgr = CIMediaMgr::GetInstance();
    char host[32];
    uint16_t port = 0;
    m_pOwner->GetOwnServer(host, sizeof(host), port);
    // The channel's own server wins over the directory. If its name does not resolve, the address
    // stays 0 and the directory is not tried instead.
    if (host[0]) {
        uint32_t address = 0;
        if (ResolveHostAddress(host, address) == 0) {
            peer.sin_addr.s_addr = address;
            peer.sin_port = htons(port);
        }
    } else {
        peer = mgr->GetDirAddress();
    }
    if (peer.sin_addr.s_addr == 0) {
        // No address to ask: nothing goes to 0.0.0.0, the channel hears the failure and starts over.
        m_dwLastSend = GetTickNow();
        // With the flag still at 1 the very next Poll would resolve and fail again.
        m_bSendNow = 0;
        m_pOwner->ReportStatus(STREAMHUB_STATUS_ADDRESS_FAILED);
        m_pOwner->RestartOrStop();
        return;
    }
    CLogWriter::GetInstance()->Write(1, "CReqSvrAddr[%08X]::SendGetMSvrReq %08X,%d", (unsigned)(uintptr_t)this,
                                     (unsigned)ntohl(peer.sin_addr.s_addr), (int)ntohs(peer.sin_port));
    NETIOBUFFER buffer;
    memset(&buffer, 0, sizeof(buffer));
    // Without a usable buffer the send state is left untouched, so the next Poll tries again at
    // once.
    if (SOCKYARD_GetNetIOBuffer(&buffer) != 0 || buffer.wCapacity < kRequestBytes)
        return;
    memset(buffer.pData, 0, kRequestBytes);
    auto* pack = reinterpret_cast<AddrRequestPack*>(buffer.pData);
    WriteU32(&pack->dwRequestKind, m_pOwner->GetAddressRequestKind());
    m_pOwner->FillAddressBlock(&pack->block);
    ++m_wSequence;
    char session[40];
    mgr->GetSession(session, sizeof(session));
    FillPackHead(pack, NETPACK_TYPE_MEDIA, 1, kRequestBytes, session, m_wSequence);
    buffer.wLength = kRequestBytes;
    m_bStrayLogged = 0;
    // Raised before Send: the answer comes in on another thread and would be thrown out as a stray
    // if it found the flag down.
    m_bWaiting = 1;
    m_dwReqStamp = GetTickNow();
    m_dwLastSend = m_dwReqStamp;
    m_bSendNow = 0;
    SetPeer(peer);
    Send(&buffer);
}

void CReqSvrAddr::OnRecvData(const char* data, int length, uintptr_t extra)
{
    if (!m_bWaiting) {
        if (!InterlockedExchange(&m_bStrayLogged, 1))
            CLogWriter::GetInstance()->Write(1, "CReqSvrAddr[%08X]::ProcUdpRecvData Unvalid Wait",
                                             (unsigned)(uintptr_t)this);
        return;
    }
    // A refusal may be a bare header; a success is read no further than it goes.
    const uint8_t result = length >= 48 ? GetPackResult(data) : 0;
    // A malformed datagram leaves m_bWaiting set, so the real answer can still arrive until the
    // time-out.
    if (length < 48 || !CheckPackHead(data, NETPACK_TYPE_MEDIA, 2) ||
        ClassifyAddrAnswer(result, static_cast<uint32_t>(length - 48), kAnswerBytes - 48) == ADDR_ANSWER_SHORT) {
        if (!InterlockedExchange(&m_bStrayLogged, 1))
            CLogWriter::GetInstance()->Write(1, "CReqSvrAddr[%08X]::ProcUdpRecvData PackType Error",
                                             (unsigned)(uintptr_t)this);
        return;
    }
    CAutoLock lock(&m_ownerLock);
    // The time-out may have failed the request while this answer waited for the lock.
    if (!m_pOwner || !m_bWaiting)
        return;
    m_bWaiting = 0;
    if (result != 0) {
        m_pOwner->ReportStatus(result == 2 ? STREAMHUB_STATUS_ADDRESS_REFUSED : STREAMHUB_STATUS_ADDRESS_FAILED);
        m_pOwner->RestartOrStop();
        return;
    }
    SvrRecord record;
    memcpy(&record, data + offsetof(AddrAnswerPack, record), sizeof(record));
    CITcpSession* session = m_pOwner->AcquireSession();
    if (session) {
        session->SetRecord(record);
        session->Release();
    }
    m_pOwner->SetAudioCodec(ReadU32(data + offsetof(AddrAnswerPack, dwAudioCodec)));
    // Set last: HasAddress reads it without the lock and must not turn true before the record and
    // codec are in place.
    m_bAddrReceived = 1;
}
