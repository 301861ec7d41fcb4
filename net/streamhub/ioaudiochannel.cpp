/*
 * Feeds the device's audio sub-packets to a player through the audio port. The player has to be
 * opened before sub-packets arrive; PlayDeviceAudio then passes on a stream header, or a frame
 * with its time stamp. Without a player both are accepted and dropped.
 */
#include "ioaudiochannel.h"
#include <cstddef>
#include "mediarecords.h"
#include "packhead.h"

CIOAudioChannel::CIOAudioChannel(uint32_t blockKind)
    : CIOChannel(1, blockKind, 3, 1), m_pAudio(CAudioPort::GetDefault()), m_pPlayer(nullptr)
{
}

CIOAudioChannel::~CIOAudioChannel()
{
    // Closing the player first could leave a sub-packet on the pool's thread playing into a closed
    // handle.
    Stop();
    LeavePool();
    ClosePlayer();
}

int CIOAudioChannel::PlaySound(int on) { return m_pAudio->PlaySound(m_pPlayer, on); }

int CIOAudioChannel::SetVolume(int volume) { return m_pAudio->SetVolume(m_pPlayer, volume); }

void CIOAudioChannel::OpenPlayer(int mode, int value)
{
    DecoderHandle* player = nullptr;
    if (m_pAudio->OpenPlayer(&player) != 0)
        player = nullptr;  // no sound device: the channel runs without playing
    m_pPlayer = player;
    if (player)
        m_pAudio->SetMode(player, mode, value);
}

void CIOAudioChannel::ClosePlayer()
{
    if (m_pPlayer)
        m_pAudio->ClosePlayer(m_pPlayer);
    m_pPlayer = nullptr;
}

bool CIOAudioChannel::PlayDeviceAudio(const SubPack& subpack)
{
    const uint8_t* p = subpack.pData;
    if (subpack.nKind == SUBPACK_AUDIO) {
        const uint32_t head = sizeof(AudioFrameHead);
        // A sub-packet shorter than its head has no data and would make the subtraction wrap; one
        // of 184 bytes with the 24-byte head passes on 160.
        if (m_pPlayer && subpack.nLength >= head)
            m_pAudio->InputData(m_pPlayer, p + head, static_cast<int>(subpack.nLength - head),
                                ReadU32(p + offsetof(AudioFrameHead, dwStampLow)),
                                ReadU32(p + offsetof(AudioFrameHead, dwStampHigh)));
        return true;
    }
    if (subpack.nKind == SUBPACK_AUDIO_HEADER) {
        if (m_pPlayer)
            m_pAudio->InputHead(m_pPlayer, p + sizeof(SubPackHead),
                                static_cast<int>(subpack.nLength - sizeof(SubPackHead)));
        return true;
    }
    return false;
}
