#include "iorealaudio.h"
#include "processrun.h"

CIORealAudio::CIORealAudio() : CIOAudioChannel(2) {}

CIORealAudio::~CIORealAudio()
{
    StopListen();
    LeavePool();
}

int CIORealAudio::StartListen()
{
    if (IsStarted())
        return 1;
    ClosePlayer();
    OpenPlayer(1, 2000);
    return Start(10240);
}

int CIORealAudio::StopListen()
{
    if (!IsStarted())
        return 1;
    Stop();
    ClosePlayer();
    return 0;
}

void CIORealAudio::OnStreamStart()
{
    if (m_pPlayer)
        m_pAudio->ResetPlayer(m_pPlayer);
}

void CIORealAudio::OnPacket(const SubPack& subpack, const uint8_t* data, int length)
{
    if (PlayDeviceAudio(subpack))
        return;
    if (subpack.nKind == SUBPACK_KEEPALIVE)
        SendKeepAliveIfDue();
    else
        DebugTrace("OnRecvPack, unkown %d", subpack.nKind);
}

void CIORealAudio::OnPeriodic() { SendKeepAliveIfDue(); }
