#pragma once
#include "framecodec.h"

// The audio calls of framecodec the live audio channels make: player, capture and encoder. The
// default port forwards each to its FRAMECODEC_ export (which fails cleanly without a sound device);
// a test hands a channel a port of its own to see the calls and to stand in for a microphone.
// Results are framecodec's: 0 for success.
class CAudioPort {
public:
    virtual ~CAudioPort() {}
    // The process-wide forwarding port.
    static CAudioPort* GetDefault();

    virtual int OpenPlayer(DecoderHandle** player);
    virtual int SetMode(DecoderHandle* player, int mode, int value);
    virtual int InputHead(DecoderHandle* player, const uint8_t* head, int length);
    virtual int InputData(DecoderHandle* player, const uint8_t* data, int length, uint32_t low, uint32_t high);
    virtual int ResetPlayer(DecoderHandle* player);
    virtual int PlaySound(DecoderHandle* player, int on);
    virtual int SetVolume(DecoderHandle* player, int volume);
    virtual void ClosePlayer(DecoderHandle* player);

    // The callback runs on the capture's thread with PCM bytes and the user pointer.
    virtual int OpenCapture(DecoderHandle** capture, void* user, REELFORGE_AUDIOCAPTURECB callback);
    virtual void CloseCapture(DecoderHandle* capture);
    virtual int OpenEncoder(DecoderHandle** encoder, int codec);
    // *length: room in (2048), bytes out.
    virtual int EncoderHead(DecoderHandle* encoder, uint8_t* head, int* length);
    virtual int EncodeFrame(DecoderHandle* encoder, const uint8_t* pcm, int length, uint8_t* out, int* outLength);
    virtual void CloseEncoder(DecoderHandle* encoder);
};
