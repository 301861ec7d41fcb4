/*
 * Plays one tone through the player plug-in the process has loaded. The constructor opens a
 * player, sets its mode, gives it the audio head and then hands over the whole tone in one call;
 * m_bPlaying tells whether that last call succeeded.
 */
#include "toneplayer.h"
#include <vector>
#include "tone.h"

CTonePlayer::CTonePlayer(int hz, int milliseconds, int amplitude)
{
    if (VX_PLUGIN_ENTRY(OpenAudioPlayer)(&m_player) != 0)
        return;
    VX_PLUGIN_ENTRY(SetAudioMode)(m_player, REELFORGE_AUDIO_MODE_LISTEN, milliseconds + 1000);
    ReelAudioHead head = {REELFORGE_AUDIO_HEAD_MAGIC, REELFORGE_AUDIO_PCM16, 1, 8000, 16, 160};
    VX_PLUGIN_ENTRY(InputAudioHead)(m_player, reinterpret_cast<const uint8_t*>(&head), sizeof head);
    const std::vector<int16_t> tone = MakeTone(hz, milliseconds, amplitude);
    m_bPlaying = VX_PLUGIN_ENTRY(InputAudioData)(m_player, reinterpret_cast<const uint8_t*>(tone.data()),
                                                 static_cast<int>(tone.size() * 2), 0, 0) == 0;
}

CTonePlayer::~CTonePlayer()
{
    if (m_player)
        VX_PLUGIN_ENTRY(CloseAudioPlayer)(m_player);
}
