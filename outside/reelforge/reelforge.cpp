// The exported entries of our player plug-in. Play, capture, encoder and audio player handles are
// small integers, each kind from its own table; the file and record entries exist so that every name
// binds, and answer REELFORGE_ERR_UNSUPPORTED; the entries that need a sound device answer
// REELFORGE_ERR_DEVICE when none opens.
#include <windows.h>
#include <cstring>
#include <memory>
#include "audiocodec.h"
#include "audioplayer.h"
#include "exportguard.h"
#include "h264decoder.h"
#include "handletable.h"
#include "paths.h"
#include "picturefile.h"
#include "playhandle.h"
#include "reelforge.h"
#include "wavecapture.h"

namespace {
// Each table is a local static, built at the first call of its accessor; C++ makes that first
// build happen once even when two threads arrive together. No entry therefore depends on an
// earlier set-up call. Since the tables are separate, the same integer can name a play handle and
// an encoder at the same time, so a handle is good only for the entries of its own kind.
CHandleTable<CPlayHandle>& PlayHandles()
{
    static CHandleTable<CPlayHandle> table;
    return table;
}

int g_nDDrawRgb16 = 0;

// Joins the two halves of a 64-bit stamp: high 1 and low 2 give 0x100000002. The cast must come
// before the shift, because shifting a 32-bit value by 32 is undefined.
uint64_t Stamp(uint32_t low, uint32_t high) { return (static_cast<uint64_t>(high) << 32) | low; }

CHandleTable<CWaveCapture>& Captures()
{
    static CHandleTable<CWaveCapture> table;
    return table;
}

CHandleTable<CAudioCodec>& Encoders()
{
    static CHandleTable<CAudioCodec> table;
    return table;
}

CHandleTable<CAudioPlayer>& AudioPlayers()
{
    static CHandleTable<CAudioPlayer> table;
    return table;
}

// Looks the handle up, answers REELFORGE_ERR_FAILED for an unknown one, and runs the body with
// "play" in scope. The local shared pointer keeps the object alive until the body is done, even if
// another thread closes the handle meanwhile. Each body must return, as nothing follows the macro
// in the entries. A comma in the body outside parentheses, as in "int a, b;", would be taken as
// the start of another macro argument.
#define VX_WITH_PLAY(handle, body)                                      \
    do {                                                                \
        std::shared_ptr<CPlayHandle> play = PlayHandles().Find(handle); \
        if (!play)                                                      \
            return REELFORGE_ERR_FAILED;                                \
        body;                                                           \
    } while (0)

// The same pattern for the other tables. The first argument is the accessor's name without
// parentheses, and "name" becomes the local variable that the body uses.
#define VX_WITH(table, type, handle, name, body)           \
    do {                                                   \
        std::shared_ptr<type> name = table().Find(handle); \
        if (!name)                                         \
            return REELFORGE_ERR_FAILED;                   \
        body;                                              \
    } while (0)
}

extern "C" {

int __stdcall REELFORGE_Initialize()
try {
    // Nothing needs setting up here, since the tables build themselves on first use.
    return 0;
}
// Every entry is a function try block, and this macro supplies its handler. Without one, a C++
// exception such as a failed allocation in make_shared would pass through the C interface into the
// caller.
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

// Closes every handle: their threads end and the sound devices close before this returns.
int __stdcall REELFORGE_UnInitialize()
try {
    for (auto& capture : Captures().RemoveAll())
        capture->Close();
    // Encoders have no Close to call here: dropping the table's pointer is enough, and an encoder
    // in use by another thread lives until that call ends.
    Encoders().RemoveAll();
    for (auto& player : AudioPlayers().RemoveAll())
        player->Close();
    for (auto& play : PlayHandles().RemoveAll()) {
        // Stop receives the owning pointer as well, so it can keep the object alive beyond this
        // loop.
        play->Stop(play);
        play->GetSound().Close();
    }
    return 0;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_GetFileHeadLength(int* length)
try {
    if (!length)
        return REELFORGE_ERR_FAILED;
    *length = 0;  // live streams carry no file head here
    return 0;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetDDrawParam(int rgb16)
try {
    g_nDDrawRgb16 = rgb16;  // GDI draws at the screen's depth; kept for GetDDrawParam-like queries
    return 0;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_IFrameToBMP(const uint8_t* data, int length, const char* path)
try {
    // Works without any play handle: the one frame goes through a decoder of its own, which ends
    // with this call. The input must therefore be decodable by itself, with no earlier frame to
    // refer to.
    if (!data || length <= 0 || !path)
        return REELFORGE_ERR_FAILED;
    CH264Decoder decoder;
    if (!decoder.Open())
        return REELFORGE_ERR_DECODE;
    bool got = false;
    if (decoder.Decode(data, length, got) < 0)
        return REELFORGE_ERR_DECODE;
    // A decoder may take the frame and hold the picture back until more input comes. None will
    // come, so it is drained. If Decode gave a picture, the drain is skipped; if not, the drain
    // must both succeed and set got, or the call fails.
    if (!got && (decoder.Drain(got) < 0 || !got))
        return REELFORGE_ERR_DECODE;
    BgrPicture picture;
    // The picture is converted with default colour settings, not with those set on some play
    // handle.
    if (!decoder.ToBgr(picture, ColorParams()))
        return REELFORGE_ERR_DECODE;
    // Only a failed save answers REELFORGE_ERR_FILE, so the caller can tell a bad path or full
    // disk from a bad frame.
    return SaveBgrAsBmp(picture, TextToWide(path)) ? 0 : REELFORGE_ERR_FILE;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_OpenPlayHandle(int* handle)
try {
    if (!handle)
        return REELFORGE_ERR_FAILED;
    *handle = 0;  // a failed open, even one that ran out of memory, leaves no handle
    auto play = std::make_shared<CPlayHandle>();
    // Started before it enters the table, so no other thread can find a handle that has not been
    // started.
    if (!play->Start())
        return REELFORGE_ERR_FAILED;
    int id = PlayHandles().Add(play);
    // Add answers 0 when it gives out no handle, which is why 0 can stand for "no handle" in every
    // open entry. The object is already running and must be stopped before it is dropped.
    if (id == 0) {
        play->Stop();
        return REELFORGE_ERR_FAILED;
    }
    // The number exists only once the table has given it, so the object learns it after Start.
    play->SetId(id);
    *handle = id;
    return 0;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

// After this returns no callback of the handle runs. Its last turn is waited for with no lock held;
// from the handle's own callback it is only told to end, and the handle goes when it has.
int __stdcall REELFORGE_ClosePlayHandle(int handle)
try {
    // Taking the handle out of the table comes first: later calls no longer find it, and of two
    // threads closing the same handle only one goes on to stop it. Calls that had already found it
    // hold their own pointer.
    std::shared_ptr<CPlayHandle> play = PlayHandles().Remove(handle);
    if (!play)
        return REELFORGE_ERR_FAILED;
    play->Stop(play);
    // The sound closes after the stop, as queued sound may still be on its way to it from
    // playback.
    play->GetSound().Close();
    return 0;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetPlayWnd(int handle, HWND window)
try {
    // This form passes no rectangle; REELFORGE_SetPlayWndEx hands on the caller's.
    VX_WITH_PLAY(handle, return play->SetWindow(window, nullptr));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetPlayWndEx(int handle, HWND window, const RECT* rect, int flags)
try {
    VX_WITH_PLAY(handle, return play->SetWindow(window, rect));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_AdjustedWndRect(int handle)
try {
    // The client area is read again before every picture; a repaint shows the new size at once.
    VX_WITH_PLAY(handle, return play->Flash());
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_OpenStream(int handle, const uint8_t* head, int headLength, int bufferBytes)
try {
    // Just the buffer size goes on to the play object. The result does not depend on the head, so
    // a caller without one can pass null.
    VX_WITH_PLAY(handle, return play->OpenStream(bufferBytes));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_StreamSetPlayBuffer(int handle, int frames)
try {
    // Checks the handle and the sign of the count; the count itself is not handed to the play
    // object.
    VX_WITH_PLAY(handle, return frames >= 0 ? 0 : REELFORGE_ERR_FAILED);
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetStreamMode(int handle, int mode)
try {
    VX_WITH_PLAY(handle, return play->SetMode(mode));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetStreamAttr(int handle, const void* attr, int length)
try {
    // At least four bytes are needed, because the first four are read below whatever the rest
    // holds.
    if (!attr || length < 4)
        return REELFORGE_ERR_FAILED;
    uint32_t first;
    // Copied rather than read through a cast pointer, since the caller's block may have any
    // alignment.
    memcpy(&first, attr, sizeof(first));
    // Accepts one value only. In memory, on little-endian Windows, the block must begin with the
    // bytes 01 00 00 40; anything else is refused.
    VX_WITH_PLAY(handle, return first == 0x40000001u ? 0 : REELFORGE_ERR_FAILED);
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_InputStreamData(int handle, const uint8_t* data, int length)
try {
    // The handle is still looked up, so an unknown one answers REELFORGE_ERR_FAILED and a known
    // one REELFORGE_ERR_UNSUPPORTED. Stream input goes through REELFORGE_InputFrameData.
    VX_WITH_PLAY(handle, return REELFORGE_ERR_UNSUPPORTED);
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

// Audio frames go to the handle's sound, which plays them as they come while it is on; an audio
// head may come as a header frame.
int __stdcall REELFORGE_InputFrameData(int handle, const uint8_t* data, int length, int frameType, uint32_t stampLow,
                                       uint32_t stampHigh)
try {
    // The order of the tests decides the route. An audio head goes straight to the sound, whether
    // it came as an audio or a header frame and even when sound is queued, so the format is there
    // before the data. Audio data then goes directly to the sound unless the handle queues it. All
    // the rest, including a header frame that is not an audio head, goes to InputFrame with its
    // stamp. Sound that plays directly loses its stamp here.
    VX_WITH_PLAY(handle, {
        const bool audioType = frameType == REELFORGE_FRAME_AUDIO || frameType == REELFORGE_FRAME_AUDIO_DATA;
        if ((audioType || frameType == REELFORGE_FRAME_HEADER) && CAudioCodec::IsHead(data, length))
            return play->GetSound().InputHead(data, length);
        // A recording's sound waits in the queue for its time with the pictures; live sound plays as it comes.
        if (audioType && !play->QueuesSound())
            return play->GetSound().InputData(data, length);
        return play->InputFrame(data, length, frameType, Stamp(stampLow, stampHigh));
    });
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_CloseStream(int handle)
try {
    VX_WITH_PLAY(handle, return play->CloseStream());
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_GetVideoFrameNum(int handle, int* frames)
try {
    if (!frames)
        return REELFORGE_ERR_FAILED;
    // The count is written only for a known handle; on failure the caller's variable keeps its old
    // value. It is a snapshot, which playback may change at once.
    VX_WITH_PLAY(handle, *frames = play->GetQueuedFrames(); return 0);
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_GetSourceBufferRemain(int handle, int* bytes)
try {
    if (!bytes)
        return REELFORGE_ERR_FAILED;
    VX_WITH_PLAY(handle, *bytes = play->GetQueuedBytes(); return 0);
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_ResetStream(int handle)
try {
    VX_WITH_PLAY(handle, return play->ResetStream());
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SearchFrame(int handle, int mode, uint32_t stampLow, uint32_t stampHigh,
                                    ReelFramePosition* found)
try {
    // The handle is not looked up and the position is left as the caller had it.
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetDelayTime(int handle, int leastMs, int mostMs)
try {
    VX_WITH_PLAY(handle, return play->SetDelay(leastMs, mostMs));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_OpenFile(int, const char*)
try {
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_CloseFile(int)
try {
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_GetFileInfo(int, ReelFileInfo*)
try {
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_Play(int)
try {
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_Stop(int)
try {
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_Pause(int handle, int on)
try {
    // Any nonzero value means on, so 1 and -1 act alike. REELFORGE_SetPlayIFrame and
    // REELFORGE_PlayAudioSound follow the same rule.
    VX_WITH_PLAY(handle, return play->SetPause(on != 0));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_OneByOne(int)
try {
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetPlayRate(int, int)
try {
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_GetPlayTime(int, uint32_t*)
try {
    // The caller's time is not written, so it must not be read after this answer.
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetPlayTime(int, uint32_t)
try {
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetEndCallBack(int, void*, REELFORGE_ENDCB)
try {
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_PlaySound(int handle)
try {
    // Opens the sound that belongs to this one play handle and passes its result on unchanged.
    VX_WITH_PLAY(handle, return play->GetSound().Open());
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_StopSound(int handle)
try {
    // Answers 0 for every known handle, whether or not its sound was on.
    VX_WITH_PLAY(handle, play->GetSound().Close(); return 0);
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetVolume(int handle, int volume)
try {
    VX_WITH_PLAY(handle, return play->GetSound().SetVolume(volume));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetDecCallBack(int handle, void* user, REELFORGE_DECODECB callback)
try {
    VX_WITH_PLAY(handle, return play->SetDecodeCallback(user, callback));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetUsrDataBack(int handle, void* user, REELFORGE_USRDATACB callback)
try {
    VX_WITH_PLAY(handle, return play->SetUserDataCallback(user, callback));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetDisplayCallBack(int handle, void* user, REELFORGE_DISPLAYCB callback)
try {
    VX_WITH_PLAY(handle, return play->SetDisplayCallback(user, callback));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetDecCBEx(int handle, void* user, REELFORGE_DECODECBEX callback)
try {
    VX_WITH_PLAY(handle, return play->SetDecodeCallbackEx(user, callback));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetSourceBufCallBack(int handle, int threshold, REELFORGE_SOURCEBUFCB callback, void* user,
                                             int reserved)
try {
    // Callback and user pointer come in the opposite order to the other callback setters, both in
    // this entry and in the method it calls.
    VX_WITH_PLAY(handle, return play->SetSourceBufCallback(threshold, callback, user));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_CaptureBMP(int handle, const char* path)
try {
    // Refused before the lookup, so the play object is always given a path. REELFORGE_CaptureJPEG
    // does the same.
    if (!path)
        return REELFORGE_ERR_FAILED;
    VX_WITH_PLAY(handle, return play->CaptureBmp(path));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_CaptureJPEG(int handle, const char* path)
try {
    if (!path)
        return REELFORGE_ERR_FAILED;
    VX_WITH_PLAY(handle, return play->CaptureJpeg(path));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_FlashWnd(int handle)
try {
    // Makes the same call as REELFORGE_AdjustedWndRect.
    VX_WITH_PLAY(handle, return play->Flash());
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetPlayIFrame(int handle, int on)
try {
    VX_WITH_PLAY(handle, return play->SetKeyFramesOnly(on != 0));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_GetPlayStamp(int handle, uint32_t* stamp)
try {
    // The pointer must lead to two 32-bit words, not one: both are written below.
    if (!stamp)
        return REELFORGE_ERR_FAILED;
    // The stamp is read once into a local, so both words come from the same value. The low word
    // goes first: 0x100000002 is stored as 2, then 1, which undoes what Stamp does on input.
    VX_WITH_PLAY(handle, {
        const uint64_t s = play->GetPlayStamp();
        stamp[0] = static_cast<uint32_t>(s);
        stamp[1] = static_cast<uint32_t>(s >> 32);
        return 0;
    });
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetColorParams(int handle, int brightness, int contrast, int saturation, int hue, int reserved)
try {
    // One value out of range refuses the whole set, and the handle keeps its old colours. Hue is
    // an angle with a sign, -180 to 180; the other three run from 0 to 255, so a brightness of 256
    // fails.
    if (brightness < 0 || brightness > 255 || contrast < 0 || contrast > 255 || saturation < 0 || saturation > 255 ||
        hue < -180 || hue > 180)
        return REELFORGE_ERR_FAILED;
    ColorParams color;
    color.nBrightness = brightness;
    color.nContrast = contrast;
    color.nSaturation = saturation;
    color.nHue = hue;
    // All four values are handed over in one call, not one by one.
    VX_WITH_PLAY(handle, return play->SetColor(color));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_GetColorParams(int handle, int* brightness, int* contrast, int* saturation, int* hue)
try {
    // Null pointers are skipped, so a caller can ask for just some of the values. All come from
    // one copy taken at the start.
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
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_OpenWriter(int*, const char*)
try {
    // Unlike the open entries that work, this leaves the caller's handle variable untouched; the
    // returned code must be checked, not the handle. REELFORGE_OpenReader behaves the same way.
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetFileHead(int, const uint8_t*, int)
try {
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_WriteFrame(int, const uint8_t*, int, int, uint32_t, uint32_t, int, int)
try {
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_CloseWriter(int)
try {
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_OpenReader(int*, const char*)
try {
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_ReadFileInfo(int, ReelFileInfo*)
try {
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_ReadTimeOffset(int, uint32_t*, uint32_t*)
try {
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_CloseReader(int)
try {
    return REELFORGE_ERR_UNSUPPORTED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_OpenAudioCapture(int* handle, void* user, REELFORGE_AUDIOCAPTURECB callback)
try {
    // Cleared before the other checks, so a call refused for lack of a callback also leaves 0
    // behind.
    if (handle)
        *handle = 0;
    if (!handle || !callback)
        return REELFORGE_ERR_FAILED;
    auto capture = std::make_shared<CWaveCapture>();
    // Recording begins inside Open, before the handle has a number. The callback may thus run
    // before this entry has returned, and should find its context through the user pointer, not
    // through the handle.
    if (!capture->Open(user, callback))
        return REELFORGE_ERR_DEVICE;
    const int id = Captures().Add(capture);
    // The device is already recording, so it is closed before the failure is reported; otherwise
    // the caller would have no handle to end it with.
    if (id == 0) {
        capture->Close();
        return REELFORGE_ERR_FAILED;
    }
    *handle = id;
    return 0;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

// After this returns no capture callback of the handle runs.
int __stdcall REELFORGE_CloseAudioCapture(int handle)
try {
    // Removed first, so a second close of the same handle fails at the test below. A capture must
    // not be closed from its own callback, whereas a play handle may be.
    std::shared_ptr<CWaveCapture> capture = Captures().Remove(handle);
    if (!capture)
        return REELFORGE_ERR_FAILED;
    capture->Close();
    return 0;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_OpenAudioEncoder(int* handle, int codec)
try {
    if (!handle)
        return REELFORGE_ERR_FAILED;
    *handle = 0;
    auto encoder = std::make_shared<CAudioCodec>();
    // Checked before the encoder gets a number, so each encoder in the table has a codec it
    // accepted.
    if (!encoder->SetCodec(codec))
        return REELFORGE_ERR_UNSUPPORTED;
    const int id = Encoders().Add(encoder);
    if (id == 0)
        return REELFORGE_ERR_FAILED;
    *handle = id;
    return 0;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_AudioEncoderHead(int handle, uint8_t* head, int* length)
try {
    // The length works both ways: on entry the room in the buffer, on return the size of the head
    // written.
    if (!head || !length || *length < static_cast<int>(sizeof(ReelAudioHead)))
        return REELFORGE_ERR_FAILED;
    // The head is built in a local and copied out, because the caller's byte buffer need not be
    // aligned for the structure.
    VX_WITH(Encoders, CAudioCodec, handle, encoder, {
        ReelAudioHead block;
        encoder->MakeHead(block);
        memcpy(head, &block, sizeof(block));
        *length = sizeof(block);
        return 0;
    });
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_AudioEncoderFrame(int handle, const uint8_t* pcm, int length, uint8_t* out, int* outLength)
try {
    // The input is 16-bit samples counted in bytes, so an odd length would cut a sample in half
    // and is refused. A length of 320 is passed to Encode as 160 samples.
    if (!pcm || length <= 0 || length % 2 != 0 || !out || !outLength)
        return REELFORGE_ERR_FAILED;
    // On entry *outLength is the room in the output buffer. It is replaced by the bytes written
    // only after success; a failed call leaves it as it was.
    VX_WITH(Encoders, CAudioCodec, handle, encoder, {
        int written = 0;
        if (!encoder->Encode(pcm, length / 2, out, *outLength, written))
            return REELFORGE_ERR_FAILED;
        *outLength = written;
        return 0;
    });
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_CloseAudioEncoder(int handle)
try {
    // The pointer that Remove returns is dropped at the end of this statement, and the encoder
    // with it, unless a call on another thread still holds it.
    return Encoders().Remove(handle) ? 0 : REELFORGE_ERR_FAILED;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_OpenAudioPlayer(int* handle)
try {
    if (!handle)
        return REELFORGE_ERR_FAILED;
    *handle = 0;
    auto player = std::make_shared<CAudioPlayer>();
    // The player's own code is returned as it is, so a missing device is not reported as a general
    // failure.
    const int rc = player->Open();
    if (rc != 0)
        return rc;
    const int id = AudioPlayers().Add(player);
    // The player is already open at this point and is closed before its last pointer goes.
    if (id == 0) {
        player->Close();
        return REELFORGE_ERR_FAILED;
    }
    *handle = id;
    return 0;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_InputAudioHead(int handle, const uint8_t* head, int length)
try {
    VX_WITH(AudioPlayers, CAudioPlayer, handle, player, return player->InputHead(head, length));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_InputAudioData(int handle, const uint8_t* data, int length, uint32_t stampLow,
                                       uint32_t stampHigh)
try {
    // The stamps end here; the player gets the bytes alone.
    VX_WITH(AudioPlayers, CAudioPlayer, handle, player, return player->InputData(data, length));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetAudioVolume(int handle, int volume)
try {
    VX_WITH(AudioPlayers, CAudioPlayer, handle, player, return player->SetVolume(volume));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_SetAudioMode(int handle, int mode, int value)
try {
    VX_WITH(AudioPlayers, CAudioPlayer, handle, player, return player->SetMode(mode, value));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_PlayAudioSound(int handle, int on)
try {
    VX_WITH(AudioPlayers, CAudioPlayer, handle, player, return player->SetSoundOn(on != 0));
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_ResetAudioPlayer(int handle)
try {
    VX_WITH(AudioPlayers, CAudioPlayer, handle, player, return player->Reset());
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

int __stdcall REELFORGE_CloseAudioPlayer(int handle)
try {
    std::shared_ptr<CAudioPlayer> player = AudioPlayers().Remove(handle);
    if (!player)
        return REELFORGE_ERR_FAILED;
    player->Close();
    return 0;
}
VX_EXPORT_CATCH(REELFORGE_ERR_FAILED)

}  // extern "C"

// The entries must match the interface the loader binds with.
#define VX_CHECK_ENTRY(name, ...) \
    static_assert(std::is_same_v<decltype(&REELFORGE_##name), PFN_REELFORGE_##name>, #name);
// Each entry is checked while compiling: its type must equal the function pointer type of the same
// name, and the message of a failed check names the entry. The list takes seven macros, and
// passing the same one for all of them covers each entry whichever macro it is listed under. In
// 32-bit builds the calling convention is part of the compared type.
REELFORGE_ENTRY_LIST(VX_CHECK_ENTRY, VX_CHECK_ENTRY, VX_CHECK_ENTRY, VX_CHECK_ENTRY, VX_CHECK_ENTRY, VX_CHECK_ENTRY,
                     VX_CHECK_ENTRY)
