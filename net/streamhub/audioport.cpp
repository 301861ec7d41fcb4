/*
 * Forwards audio playback, capture and encoding calls one to one to the FRAMECODEC functions,
 * handing back their results unchanged. Handles come out through the caller's pointers when
 * something is opened; the caller keeps them, passes them to the later calls and ends with the
 * matching close.
 */
#include "audioport.h"

CAudioPort* CAudioPort::GetDefault()
{
    // Built on the first call and shared by every caller; it has static lifetime, so nobody may
    // delete it.
    static CAudioPort port;
    return &port;
}

// A player is opened with a null first argument, whereas capture and encoder pass the handle from
// FRAMECODEC_GetDecHandle.
int CAudioPort::OpenPlayer(DecoderHandle** player) { return FRAMECODEC_OpenAudioPlayer(nullptr, player); }
int CAudioPort::SetMode(DecoderHandle* player, int mode, int value)
{
    return FRAMECODEC_SetAudioMode(player, mode, value);
}
int CAudioPort::InputHead(DecoderHandle* player, const uint8_t* head, int length)
{
    return FRAMECODEC_InputAudioHead(player, head, length);
}
int CAudioPort::InputData(DecoderHandle* player, const uint8_t* data, int length, uint32_t low, uint32_t high)
{
    return FRAMECODEC_InputAudioData(player, data, length, low, high);
}
int CAudioPort::ResetPlayer(DecoderHandle* player) { return FRAMECODEC_ResetAudioPlayer(player); }
int CAudioPort::PlaySound(DecoderHandle* player, int on) { return FRAMECODEC_PlayAudioSound(player, on); }
int CAudioPort::SetVolume(DecoderHandle* player, int volume) { return FRAMECODEC_SetAudioVolume(player, volume); }
void CAudioPort::ClosePlayer(DecoderHandle* player) { FRAMECODEC_CloseAudioPlayer(player); }

int CAudioPort::OpenCapture(DecoderHandle** capture, void* user, REELFORGE_AUDIOCAPTURECB callback)
{
    // The handle is fetched anew at each open, not cached in the port.
    return FRAMECODEC_OpenAudioCapture(FRAMECODEC_GetDecHandle(), capture, user, callback);
}
void CAudioPort::CloseCapture(DecoderHandle* capture) { FRAMECODEC_CloseAudioCapture(capture); }
int CAudioPort::OpenEncoder(DecoderHandle** encoder, int codec)
{
    return FRAMECODEC_OpenAudioEncoder(FRAMECODEC_GetDecHandle(), encoder, codec);
}
int CAudioPort::EncoderHead(DecoderHandle* encoder, uint8_t* head, int* length)
{
    return FRAMECODEC_AudioEncoderHead(encoder, head, length);
}
int CAudioPort::EncodeFrame(DecoderHandle* encoder, const uint8_t* pcm, int length, uint8_t* out, int* outLength)
{
    return FRAMECODEC_AudioEncoderFrame(encoder, pcm, length, out, outLength);
}
void CAudioPort::CloseEncoder(DecoderHandle* encoder) { FRAMECODEC_CloseAudioEncoder(encoder); }
