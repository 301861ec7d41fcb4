// The exported entries of our player plug-in. Play handles are small integers from a table; the
// file, record and audio-encoder entries exist so that every name binds, and answer
// REELFORGE_ERR_UNSUPPORTED; the sound entries answer REELFORGE_ERR_DEVICE when no device opens.
#include <windows.h>
#include <mmsystem.h>
#include <memory>
#include "h264decoder.h"
#include "handletable.h"
#include "picturefile.h"
#include "playhandle.h"
#include "reelforge.h"

namespace {
CHandleTable<CPlayHandle>& PlayHandles()
{
    static CHandleTable<CPlayHandle> table;
    return table;
}

int g_nDDrawRgb16 = 0;

uint64_t Stamp(uint32_t low, uint32_t high)
{
    return (static_cast<uint64_t>(high) << 32) | low;
}

// A device of the kind exists and opens with 8 kHz mono 16-bit PCM.
bool WaveOutOpens()
{
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    HWAVEOUT device = nullptr;
    if (waveOutGetNumDevs() == 0 || waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
        return false;
    waveOutClose(device);
    return true;
}

bool WaveInOpens()
{
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    HWAVEIN device = nullptr;
    if (waveInGetNumDevs() == 0 || waveInOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
        return false;
    waveInClose(device);
    return true;
}

#define VX_WITH_PLAY(handle, body)                                  \
    do {                                                            \
        std::shared_ptr<CPlayHandle> play = PlayHandles().Find(handle); \
        if (!play)                                                  \
            return REELFORGE_ERR_FAILED;                            \
        body;                                                       \
    } while (0)
}

extern "C" {

int __stdcall REELFORGE_Initialize()
{
    return 0;
}

// Closes every play handle: their threads end before this returns.
int __stdcall REELFORGE_UnInitialize()
{
    for (auto& play : PlayHandles().RemoveAll())
        play->Stop(play);
    return 0;
}

int __stdcall REELFORGE_GetFileHeadLength(int* length)
{
    if (!length)
        return REELFORGE_ERR_FAILED;
    *length = 0;  // live streams carry no file head here
    return 0;
}

int __stdcall REELFORGE_SetDDrawParam(int rgb16)
{
    g_nDDrawRgb16 = rgb16;  // GDI draws at the screen's depth; kept for GetDDrawParam-like queries
    return 0;
}

int __stdcall REELFORGE_IFrameToBMP(const uint8_t* data, int length, const char* path)
{
    if (!data || length <= 0 || !path)
        return REELFORGE_ERR_FAILED;
    CH264Decoder decoder;
    if (!decoder.Open())
        return REELFORGE_ERR_DECODE;
    bool got = false;
    if (decoder.Decode(data, length, got) < 0)
        return REELFORGE_ERR_DECODE;
    if (!got && (decoder.Drain(got) < 0 || !got))
        return REELFORGE_ERR_DECODE;
    BgrPicture picture;
    if (!decoder.ToBgr(picture, ColorParams()))
        return REELFORGE_ERR_DECODE;
    return SaveBgrAsBmp(picture, path) ? 0 : REELFORGE_ERR_FILE;
}

int __stdcall REELFORGE_OpenPlayHandle(int* handle)
{
    if (!handle)
        return REELFORGE_ERR_FAILED;
    auto play = std::make_shared<CPlayHandle>();
    if (!play->Start())
        return REELFORGE_ERR_FAILED;
    int id = PlayHandles().Add(play);
    if (id == 0) {
        play->Stop();
        return REELFORGE_ERR_FAILED;
    }
    play->SetId(id);
    *handle = id;
    return 0;
}

// After this returns no callback of the handle runs. The thread is joined with no lock held; from
// the handle's own callback it is only told to end, and the handle goes when it has.
int __stdcall REELFORGE_ClosePlayHandle(int handle)
{
    std::shared_ptr<CPlayHandle> play = PlayHandles().Remove(handle);
    if (!play)
        return REELFORGE_ERR_FAILED;
    play->Stop(play);
    return 0;
}

int __stdcall REELFORGE_SetPlayWnd(int handle, HWND window)
{
    VX_WITH_PLAY(handle, return play->SetWindow(window, nullptr));
}

int __stdcall REELFORGE_SetPlayWndEx(int handle, HWND window, const RECT* rect, int flags)
{
    VX_WITH_PLAY(handle, return play->SetWindow(window, rect));
}

int __stdcall REELFORGE_AdjustedWndRect(int handle)
{
    // The client area is read again before every picture; a repaint shows the new size at once.
    VX_WITH_PLAY(handle, return play->Flash());
}

int __stdcall REELFORGE_OpenStream(int handle, const uint8_t* head, int headLength, int bufferBytes)
{
    VX_WITH_PLAY(handle, return play->OpenStream(bufferBytes));
}

int __stdcall REELFORGE_StreamSetPlayBuffer(int handle, int frames)
{
    VX_WITH_PLAY(handle, return frames >= 0 ? 0 : REELFORGE_ERR_FAILED);
}

int __stdcall REELFORGE_SetStreamMode(int handle, int mode)
{
    VX_WITH_PLAY(handle, return play->SetMode(mode));
}

int __stdcall REELFORGE_SetStreamAttr(int handle, const void* attr, int length)
{
    if (!attr || length < 4)
        return REELFORGE_ERR_FAILED;
    uint32_t first;
    memcpy(&first, attr, sizeof(first));
    VX_WITH_PLAY(handle, return first == 0x40000001u ? 0 : REELFORGE_ERR_FAILED);
}

int __stdcall REELFORGE_InputStreamData(int handle, const uint8_t* data, int length)
{
    VX_WITH_PLAY(handle, return REELFORGE_ERR_UNSUPPORTED);
}

int __stdcall REELFORGE_InputFrameData(int handle, const uint8_t* data, int length, int frameType,
                                       uint32_t stampLow, uint32_t stampHigh)
{
    VX_WITH_PLAY(handle, return play->InputFrame(data, length, frameType, Stamp(stampLow, stampHigh)));
}

int __stdcall REELFORGE_CloseStream(int handle)
{
    VX_WITH_PLAY(handle, return play->CloseStream());
}

int __stdcall REELFORGE_GetVideoFrameNum(int handle, int* frames)
{
    if (!frames)
        return REELFORGE_ERR_FAILED;
    VX_WITH_PLAY(handle, *frames = play->GetQueuedFrames(); return 0);
}

int __stdcall REELFORGE_GetSourceBufferRemain(int handle, int* bytes)
{
    if (!bytes)
        return REELFORGE_ERR_FAILED;
    VX_WITH_PLAY(handle, *bytes = play->GetQueuedBytes(); return 0);
}

int __stdcall REELFORGE_ResetStream(int handle)
{
    VX_WITH_PLAY(handle, return play->ResetStream());
}

int __stdcall REELFORGE_SearchFrame(int handle, int mode, uint32_t stampLow, uint32_t stampHigh,
                                    ReelFramePosition* found)
{
    return REELFORGE_ERR_UNSUPPORTED;
}

int __stdcall REELFORGE_SetDelayTime(int handle, int leastMs, int mostMs)
{
    VX_WITH_PLAY(handle, return play->SetDelay(leastMs, mostMs));
}

int __stdcall REELFORGE_OpenFile(int, const char*) { return REELFORGE_ERR_UNSUPPORTED; }
int __stdcall REELFORGE_CloseFile(int) { return REELFORGE_ERR_UNSUPPORTED; }
int __stdcall REELFORGE_GetFileInfo(int, ReelFileInfo*) { return REELFORGE_ERR_UNSUPPORTED; }
int __stdcall REELFORGE_Play(int) { return REELFORGE_ERR_UNSUPPORTED; }
int __stdcall REELFORGE_Stop(int) { return REELFORGE_ERR_UNSUPPORTED; }

int __stdcall REELFORGE_Pause(int handle, int on)
{
    VX_WITH_PLAY(handle, return play->SetPause(on != 0));
}

int __stdcall REELFORGE_OneByOne(int) { return REELFORGE_ERR_UNSUPPORTED; }
int __stdcall REELFORGE_SetPlayRate(int, int) { return REELFORGE_ERR_UNSUPPORTED; }
int __stdcall REELFORGE_GetPlayTime(int, uint32_t*) { return REELFORGE_ERR_UNSUPPORTED; }
int __stdcall REELFORGE_SetPlayTime(int, uint32_t) { return REELFORGE_ERR_UNSUPPORTED; }
int __stdcall REELFORGE_SetEndCallBack(int, void*, REELFORGE_ENDCB) { return REELFORGE_ERR_UNSUPPORTED; }

// The stand-in decodes no sound of its own; with a device present sound is accepted and silent.
int __stdcall REELFORGE_PlaySound(int handle)
{
    VX_WITH_PLAY(handle, return WaveOutOpens() ? 0 : REELFORGE_ERR_DEVICE);
}

int __stdcall REELFORGE_StopSound(int handle)
{
    VX_WITH_PLAY(handle, return 0);
}

int __stdcall REELFORGE_SetVolume(int handle, int volume)
{
    VX_WITH_PLAY(handle, return 0);
}

int __stdcall REELFORGE_SetDecCallBack(int handle, void* user, REELFORGE_DECODECB callback)
{
    VX_WITH_PLAY(handle, return play->SetDecodeCallback(user, callback));
}

int __stdcall REELFORGE_SetUsrDataBack(int handle, void* user, REELFORGE_USRDATACB callback)
{
    VX_WITH_PLAY(handle, return play->SetUserDataCallback(user, callback));
}

int __stdcall REELFORGE_SetDisplayCallBack(int handle, void* user, REELFORGE_DISPLAYCB callback)
{
    VX_WITH_PLAY(handle, return play->SetDisplayCallback(user, callback));
}

int __stdcall REELFORGE_SetDecCBEx(int handle, void* user, REELFORGE_DECODECBEX callback)
{
    VX_WITH_PLAY(handle, return play->SetDecodeCallbackEx(user, callback));
}

int __stdcall REELFORGE_SetSourceBufCallBack(int handle, int threshold, REELFORGE_SOURCEBUFCB callback,
                                             void* user, int reserved)
{
    VX_WITH_PLAY(handle, return play->SetSourceBufCallback(threshold, callback, user));
}

int __stdcall REELFORGE_CaptureBMP(int handle, const char* path)
{
    if (!path)
        return REELFORGE_ERR_FAILED;
    VX_WITH_PLAY(handle, return play->CaptureBmp(path));
}

int __stdcall REELFORGE_CaptureJPEG(int handle, const char* path)
{
    if (!path)
        return REELFORGE_ERR_FAILED;
    VX_WITH_PLAY(handle, return play->CaptureJpeg(path));
}

int __stdcall REELFORGE_FlashWnd(int handle)
{
    VX_WITH_PLAY(handle, return play->Flash());
}

int __stdcall REELFORGE_SetPlayIFrame(int handle, int on)
{
    VX_WITH_PLAY(handle, return play->SetKeyFramesOnly(on != 0));
}

int __stdcall REELFORGE_GetPlayStamp(int handle, uint32_t* stamp)
{
    if (!stamp)
        return REELFORGE_ERR_FAILED;
    VX_WITH_PLAY(handle, {
        const uint64_t s = play->GetPlayStamp();
        stamp[0] = static_cast<uint32_t>(s);
        stamp[1] = static_cast<uint32_t>(s >> 32);
        return 0;
    });
}

int __stdcall REELFORGE_SetColorParams(int handle, int brightness, int contrast, int saturation, int hue,
                                       int reserved)
{
    if (brightness < 0 || brightness > 255 || contrast < 0 || contrast > 255 || saturation < 0 ||
        saturation > 255 || hue < -180 || hue > 180)
        return REELFORGE_ERR_FAILED;
    ColorParams color;
    color.nBrightness = brightness;
    color.nContrast = contrast;
    color.nSaturation = saturation;
    color.nHue = hue;
    VX_WITH_PLAY(handle, return play->SetColor(color));
}

int __stdcall REELFORGE_GetColorParams(int handle, int* brightness, int* contrast, int* saturation, int* hue)
{
    VX_WITH_PLAY(handle, {
        const ColorParams color = play->GetColor();
        if (brightness)
            *brightness = color.nBrightness;
        if (contrast)
            *contrast = color.nContrast;
        if (saturation)
            *saturation = color.nSaturation;
        if (hue)
            *hue = color.nHue;
        return 0;
    });
}

int __stdcall REELFORGE_OpenWriter(int*, const char*) { return REELFORGE_ERR_UNSUPPORTED; }
int __stdcall REELFORGE_SetFileHead(int, const uint8_t*, int) { return REELFORGE_ERR_UNSUPPORTED; }
int __stdcall REELFORGE_WriteFrame(int, const uint8_t*, int, int, uint32_t, uint32_t, int, int)
{
    return REELFORGE_ERR_UNSUPPORTED;
}
int __stdcall REELFORGE_CloseWriter(int) { return REELFORGE_ERR_UNSUPPORTED; }
int __stdcall REELFORGE_OpenReader(int*, const char*) { return REELFORGE_ERR_UNSUPPORTED; }
int __stdcall REELFORGE_ReadFileInfo(int, ReelFileInfo*) { return REELFORGE_ERR_UNSUPPORTED; }
int __stdcall REELFORGE_ReadTimeOffset(int, uint32_t*, uint32_t*) { return REELFORGE_ERR_UNSUPPORTED; }
int __stdcall REELFORGE_CloseReader(int) { return REELFORGE_ERR_UNSUPPORTED; }

// Capture and playback need a sound device: without one (Wine here) the open fails cleanly; with one
// the stand-in still has no capture or playback path and says so.
int __stdcall REELFORGE_OpenAudioCapture(int* handle, void* user, REELFORGE_AUDIOCAPTURECB callback)
{
    if (!handle || !callback)
        return REELFORGE_ERR_FAILED;
    return WaveInOpens() ? REELFORGE_ERR_UNSUPPORTED : REELFORGE_ERR_DEVICE;
}
int __stdcall REELFORGE_CloseAudioCapture(int) { return REELFORGE_ERR_FAILED; }
int __stdcall REELFORGE_OpenAudioEncoder(int* handle, int codec) { return REELFORGE_ERR_UNSUPPORTED; }
int __stdcall REELFORGE_AudioEncoderHead(int, uint8_t*, int*) { return REELFORGE_ERR_FAILED; }
int __stdcall REELFORGE_AudioEncoderFrame(int, const uint8_t*, int, uint8_t*, int*) { return REELFORGE_ERR_FAILED; }
int __stdcall REELFORGE_CloseAudioEncoder(int) { return REELFORGE_ERR_FAILED; }
int __stdcall REELFORGE_OpenAudioPlayer(int* handle)
{
    if (!handle)
        return REELFORGE_ERR_FAILED;
    return WaveOutOpens() ? REELFORGE_ERR_UNSUPPORTED : REELFORGE_ERR_DEVICE;
}
int __stdcall REELFORGE_InputAudioHead(int, const uint8_t*, int) { return REELFORGE_ERR_FAILED; }
int __stdcall REELFORGE_InputAudioData(int, const uint8_t*, int, uint32_t, uint32_t) { return REELFORGE_ERR_FAILED; }
int __stdcall REELFORGE_SetAudioVolume(int, int) { return REELFORGE_ERR_FAILED; }
int __stdcall REELFORGE_SetAudioMode(int, int, int) { return REELFORGE_ERR_FAILED; }
int __stdcall REELFORGE_PlayAudioSound(int, int) { return REELFORGE_ERR_FAILED; }
int __stdcall REELFORGE_ResetAudioPlayer(int) { return REELFORGE_ERR_FAILED; }
int __stdcall REELFORGE_CloseAudioPlayer(int) { return REELFORGE_ERR_FAILED; }

}  // extern "C"

// The entries must match the interface the loader binds with.
#define VX_CHECK_ENTRY(name, ...) static_assert(std::is_same_v<decltype(&REELFORGE_##name), PFN_REELFORGE_##name>, #name);
REELFORGE_ENTRY_LIST(VX_CHECK_ENTRY, VX_CHECK_ENTRY, VX_CHECK_ENTRY, VX_CHECK_ENTRY, VX_CHECK_ENTRY, VX_CHECK_ENTRY,
                     VX_CHECK_ENTRY)
