/*
 * Runs one picture request over an IO channel: it fills the media request, passes each picture
 * piece to the host callback as it arrives, and turns end and error sub-packets into a status.
 * After either one, control goes to RestartOrStop. Keep-alives go out both from the periodic pass
 * and in answer to the peer's own.
 */
#include "iosnapshot.h"
#include <cstddef>
#include <cstring>
#include "callbackslot.h"
#include "mediarecords.h"
#include "packhead.h"
#include "processrun.h"
#include "textconv.h"

CIOSnapshot::CIOSnapshot() : CIOChannel(2, 1, 5, 0), m_pPictureUser(nullptr), m_pPictureCallback(nullptr) {}

// Stop and LeavePool run here because m_pictureLock and the callback slot are destroyed before the
// base destructor starts, and OnPacket uses both.
CIOSnapshot::~CIOSnapshot()
{
    Stop();
    LeavePool();
}

int CIOSnapshot::StartSnap()
{
    if (IsStarted())
        return 1;
    return Start(10240);
}

int CIOSnapshot::StopSnap()
{
    if (!IsStarted())
        return 1;
    Stop();
    return 0;
}

void CIOSnapshot::SetSnapDataCallback(void* user, SnapDataCallback callback)
{
    SetCallbackSlot(&m_pictureLock, m_pPictureUser, m_pPictureCallback, user, callback);
}

int CIOSnapshot::FillMediaRequest(uint8_t* body)
{
    memset(body, 0, sizeof(ChannelBlock));
    WriteU32(body, 1);
    CopyTextA(reinterpret_cast<char*>(body + offsetof(LiveChannelBlock, szDevId)), 32, m_szDevId);
    WriteU32(body + offsetof(LiveChannelBlock, dwChannel), static_cast<uint32_t>(m_nChannel));
    return static_cast<int>(sizeof(ChannelBlock));
}

void CIOSnapshot::OnPacket(const SubPack& subpack, const uint8_t* data, int length)
{
    const uint8_t* p = subpack.pData;
    switch (subpack.nKind) {
    case SUBPACK_DATA:
        // A picture (value-head kind 3); the value goes to the host with it.
        if (subpack.nLength >= kPayloadAt && ReadU32(p + kValueHeadAt + offsetof(DataValueHead, dwKind)) == 3) {
            // Held through the callback, so a slow host also delays anyone else who needs this
            // lock. A sub-packet of exactly kPayloadAt bytes passes the test and is delivered with
            // length 0.
            CAutoLock lock(&m_pictureLock);
            if (m_pPictureCallback)
                m_pPictureCallback(
                    reinterpret_cast<const char*>(p + kPayloadAt), static_cast<int>(subpack.nLength - kPayloadAt),
                    static_cast<int>(ReadU32(p + kValueHeadAt + offsetof(DataValueHead, dwValue))), m_pPictureUser);
        }
        break;
    case SUBPACK_COMPLETE:
        // A stop already in progress ends without the COMPLETE status, whereas an error below is
        // reported either way.
        if (!IsStopping())
            ReportStatus(STREAMHUB_STATUS_COMPLETE);
        RestartOrStop();
        break;
    case SUBPACK_ERROR:
        ReportStatus(STREAMHUB_STATUS_SERVER_ERROR);
        RestartOrStop();
        break;
    case SUBPACK_KEEPALIVE:
        SendKeepAliveIfDue();
        break;
    default:
        DebugTrace("CIOSnapshot, unkown pack[%d]", subpack.nKind);
        break;
    }
}

void CIOSnapshot::OnPeriodic() { SendKeepAliveIfDue(); }
