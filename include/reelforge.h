#pragma once
// The player plug-in interface: "reelforge.dll", loaded by framecodec from its plugin\MDVR\ folder.
// Every entry is stdcall and returns an int, 0 for success. Plug-in handles are small positive
// integers made by the plug-in; they travel as 32-bit values. Callbacks run on the plug-in's own
// threads (one decode-and-present thread per play handle, one thread per audio capture); a host
// callback only copies, draws or posts, and never closes its own handle (the close waits for the
// thread that runs the callback).
#include <windows.h>
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>  // static_assert in C11
#endif

// Frame types the plug-in takes (framecodec maps the stream's own types onto these).
enum {
    REELFORGE_FRAME_HEADER = 1,
    REELFORGE_FRAME_AUDIO = 2,
    REELFORGE_FRAME_KEY = 0x63643030,
    REELFORGE_FRAME_PICTURE = 0x63643130,
    REELFORGE_FRAME_AUDIO_DATA = 0x63643230,
    REELFORGE_FRAME_INFO = 0x63643930,
    REELFORGE_FRAME_UNKNOWN = 0x63643939,
};

// Results besides 0.
enum {
    REELFORGE_ERR_FAILED = -1,       // bad argument, unknown handle, nothing to work on
    REELFORGE_ERR_UNSUPPORTED = -2,  // the entry exists but this stand-in does not do it
    REELFORGE_ERR_DEVICE = -3,       // no sound device (or it refused to open)
    REELFORGE_ERR_DECODE = -4,       // the picture could not be decoded
    REELFORGE_ERR_FILE = -5,         // a file could not be written
    REELFORGE_ERR_RESTART = -7,      // the stream must start again: reset, then wait for a key frame
};

// Stream modes of SetStreamMode.
enum {
    // playback: every frame decoded in order, each shown when its stamp is due on a play clock that
    // starts at the first picture shown and again after a pause, a reset or a new position; a gap in
    // the stamps plays as time up to 2 s, a stamp that goes back or further starts the clock again.
    // A recording plays in its own time whatever pace it is fed at (the feeder keeps the queue
    // filled); its sound frames wait in the queue with the pictures (not counted by GetVideoFrameNum)
    REELFORGE_MODE_FILE = 1,
    // live: paced by the time stamps while less than the least delay is queued, shown at once down to
    // it when more is; pictures further behind than the most delay are decoded but not shown
    REELFORGE_MODE_REALTIME = 2,
    REELFORGE_MODE_FLUENT = 3,    // live: paced by the time stamps within the delay bounds
    // Both live modes never hold a picture back from its arrival for its stamps' sake: a jump in a
    // recorder's clock is paced again from, and a clock that runs fast does not build up a delay.
};

// Called after each picture is drawn, on the play handle's thread: the device context holds the
// picture at its own size (picture coordinates). The four values are the frame number, the time
// stamp's low and high words and the frame type. The context is valid only during the call.
typedef void(__stdcall* REELFORGE_DISPLAYCB)(HDC dc, int width, int height, int frameNumber,
                                            uint32_t stampLow, uint32_t stampHigh, int frameType,
                                            void* user);
// A decoded picture, planar YUV 4:2:0 (three planes one after another, no padding).
typedef void(__stdcall* REELFORGE_DECODECB)(const uint8_t* yuv, int length, int width, int height,
                                           uint32_t stampLow, uint32_t stampHigh, void* user);
typedef void(__stdcall* REELFORGE_DECODECBEX)(const uint8_t* yuv, int length, int width, int height,
                                             int frameNumber, void* user);
// Data of information frames, as fed.
typedef void(__stdcall* REELFORGE_USRDATACB)(const uint8_t* data, int length, int type, void* user);
typedef void(__stdcall* REELFORGE_ENDCB)(int handle, void* user);
// The queue fell below the threshold (bytes still queued).
typedef void(__stdcall* REELFORGE_SOURCEBUFCB)(int handle, int remaining, void* user, int reserved);
// One captured PCM block (REELFORGE_AUDIO_BLOCK_BYTES), on the capture's own thread; the data is
// valid only during the call.
typedef void(__stdcall* REELFORGE_AUDIOCAPTURECB)(const uint8_t* pcm, int length, void* user);

// Audio codec numbers of OpenAudioEncoder and of the audio stream head; the platform names 0 for
// "none given", which the callers turn into 1.
enum {
    REELFORGE_AUDIO_G711A = 1,  // G.711 A-law, one byte a sample
    REELFORGE_AUDIO_G711U = 2,  // G.711 mu-law, one byte a sample
    REELFORGE_AUDIO_PCM16 = 3,  // 16-bit signed little-endian PCM
};

// Captured blocks and the PCM the encoder takes: 8 kHz mono 16-bit signed little-endian, 20 ms
// (320 bytes) a block. Players without a head take G.711 A-law at 8 kHz mono.
enum {
    REELFORGE_AUDIO_RATE = 8000,
    REELFORGE_AUDIO_BLOCK_BYTES = 320,
};

// Audio player modes of SetAudioMode; the value is the most milliseconds of sound held ahead of the
// device: a block that would go beyond it is dropped, so the delay stays bounded.
enum {
    REELFORGE_AUDIO_MODE_TALK = 0,
    REELFORGE_AUDIO_MODE_LISTEN = 1,
};

// The block SearchFrame fills: 12 bytes.
#pragma pack(push, 4)
typedef struct ReelFramePosition {
    int32_t nFrameNumber;
    uint32_t dwStampLow;
    uint32_t dwStampHigh;
} ReelFramePosition;
static_assert(sizeof(ReelFramePosition) == 12, "12-byte search block");

// The block GetFileInfo and ReadFileInfo fill: 64 bytes, zeroed by the caller.
typedef struct ReelFileInfo {
    uint32_t dwWidth;          // word 0
    uint32_t dwHeight;         // word 1
    uint32_t dwFrameCount;     // word 2
    uint32_t dwDurationMs;     // word 3
    uint32_t dwStartStampLow;  // word 4
    uint32_t dwFrameRate;      // word 5
    uint32_t dwReserved[10];
} ReelFileInfo;
static_assert(sizeof(ReelFileInfo) == 64, "64-byte file information block");

// The audio stream head: what AudioEncoderHead writes and InputAudioHead reads (and a play handle
// takes as a frame of type REELFORGE_FRAME_HEADER or REELFORGE_FRAME_AUDIO): 16 bytes,
// little-endian.
typedef struct ReelAudioHead {
    uint32_t dwMagic;          // REELFORGE_AUDIO_HEAD_MAGIC
    uint16_t wCodec;           // REELFORGE_AUDIO_*
    uint16_t wChannels;        // 1
    uint32_t dwSampleRate;     // 8000
    uint16_t wBitsPerSample;   // of the decoded PCM: 16
    uint16_t wFrameSamples;    // samples of one encoded frame (160: 20 ms)
} ReelAudioHead;
static_assert(sizeof(ReelAudioHead) == 16, "16-byte audio stream head");
#define REELFORGE_AUDIO_HEAD_MAGIC 0x48414652u  // "RFAH"
#pragma pack(pop)

// The 70 entries, bound by name ("REELFORGE_" + name). One list, so that the loader, the stand-in and
// the test fake cannot drift apart. Kinds:
//   PLAIN(name, params, args)   no plug-in handle
//   OPEN(name, params, args)    first parameter int* (the new handle), then params; OPEN0 has no more
//   HANDLE(name, params, args)  first parameter the int handle, then params; HANDLE0 has no more
//   CLOSE(name)                 the handle only; it is gone afterwards
//   BLOCK(name, params, args)   like HANDLE; the plug-in fills a block that framecodec copies out
// The list comes in four runs so that framecodec can put its own operations between them.
#define REELFORGE_ENTRY_LIST(PLAIN, OPEN, OPEN0, HANDLE, HANDLE0, CLOSE, BLOCK)                          \
    REELFORGE_ENTRIES_LIFETIME(PLAIN, OPEN, OPEN0, HANDLE, HANDLE0, CLOSE, BLOCK)                        \
    REELFORGE_ENTRIES_SETUP(PLAIN, OPEN, OPEN0, HANDLE, HANDLE0, CLOSE, BLOCK)                           \
    REELFORGE_ENTRIES_PLAY(PLAIN, OPEN, OPEN0, HANDLE, HANDLE0, CLOSE, BLOCK)                            \
    REELFORGE_ENTRIES_FILES_AUDIO(PLAIN, OPEN, OPEN0, HANDLE, HANDLE0, CLOSE, BLOCK)

#define REELFORGE_ENTRIES_LIFETIME(PLAIN, OPEN, OPEN0, HANDLE, HANDLE0, CLOSE, BLOCK)                    \
    PLAIN(Initialize, (void), ())                                                                       \
    PLAIN(UnInitialize, (void), ())

#define REELFORGE_ENTRIES_SETUP(PLAIN, OPEN, OPEN0, HANDLE, HANDLE0, CLOSE, BLOCK)                       \
    PLAIN(GetFileHeadLength, (int* length), (length))                                                   \
    PLAIN(SetDDrawParam, (int rgb16), (rgb16))

#define REELFORGE_ENTRIES_PLAY(PLAIN, OPEN, OPEN0, HANDLE, HANDLE0, CLOSE, BLOCK)                        \
    /* decodes one key frame (Annex B, parameter sets in front) into a 24-bit BMP at an ANSI path */    \
    PLAIN(IFrameToBMP, (const uint8_t* data, int length, const char* path), (data, length, path))       \
    OPEN0(OpenPlayHandle)                                                                               \
    CLOSE(ClosePlayHandle)                                                                              \
    HANDLE(SetPlayWnd, (HWND window), (window))                                                         \
    /* draws into a rectangle of the window (null: the client area); flags reserved */                  \
    HANDLE(SetPlayWndEx, (HWND window, const RECT* rect, int flags), (window, rect, flags))             \
    HANDLE0(AdjustedWndRect)                                                                            \
    /* header and its length may be null and 0; the buffer bounds the bytes queued */                   \
    HANDLE(OpenStream, (const uint8_t* head, int headLength, int bufferBytes),                          \
           (head, headLength, bufferBytes))                                                             \
    HANDLE(StreamSetPlayBuffer, (int frames), (frames))                                                 \
    HANDLE(SetStreamMode, (int mode), (mode))                                                           \
    /* first word 0x40000001 */                                                                         \
    HANDLE(SetStreamAttr, (const void* attr, int length), (attr, length))                               \
    HANDLE(InputStreamData, (const uint8_t* data, int length), (data, length))                          \
    /* one whole frame; the 64-bit stamp is in microseconds; -7: reset and wait for a key frame */      \
    HANDLE(InputFrameData,                                                                              \
           (const uint8_t* data, int length, int frameType, uint32_t stampLow, uint32_t stampHigh),     \
           (data, length, frameType, stampLow, stampHigh))                                              \
    HANDLE0(CloseStream)                                                                                \
    HANDLE(GetVideoFrameNum, (int* frames), (frames))                                                   \
    HANDLE(GetSourceBufferRemain, (int* bytes), (bytes))                                                \
    HANDLE0(ResetStream)                                                                                \
    BLOCK(SearchFrame, (int mode, uint32_t stampLow, uint32_t stampHigh, ReelFramePosition* found),    \
           (mode, stampLow, stampHigh, found))                                                          \
    HANDLE(SetDelayTime, (int leastMs, int mostMs), (leastMs, mostMs))                                  \
    HANDLE(OpenFile, (const char* path), (path))                                                        \
    HANDLE0(CloseFile)                                                                                  \
    BLOCK(GetFileInfo, (ReelFileInfo* info), (info))                                                   \
    HANDLE0(Play)                                                                                       \
    HANDLE0(Stop)                                                                                       \
    HANDLE(Pause, (int on), (on))                                                                       \
    HANDLE0(OneByOne)                                                                                   \
    HANDLE(SetPlayRate, (int rate), (rate))                                                             \
    HANDLE(GetPlayTime, (uint32_t* ms), (ms))                                                           \
    HANDLE(SetPlayTime, (uint32_t ms), (ms))                                                            \
    HANDLE(SetEndCallBack, (void* user, REELFORGE_ENDCB callback), (user, callback))                    \
    /* sound of the audio frames fed with InputFrameData; REELFORGE_ERR_DEVICE without a device */      \
    HANDLE0(PlaySound)                                                                                  \
    HANDLE0(StopSound)                                                                                  \
    /* 0..100 */                                                                                        \
    HANDLE(SetVolume, (int volume), (volume))                                                           \
    HANDLE(SetDecCallBack, (void* user, REELFORGE_DECODECB callback), (user, callback))                 \
    HANDLE(SetUsrDataBack, (void* user, REELFORGE_USRDATACB callback), (user, callback))                \
    HANDLE(SetDisplayCallBack, (void* user, REELFORGE_DISPLAYCB callback), (user, callback))            \
    HANDLE(SetDecCBEx, (void* user, REELFORGE_DECODECBEX callback), (user, callback))                   \
    HANDLE(SetSourceBufCallBack,                                                                        \
           (int threshold, REELFORGE_SOURCEBUFCB callback, void* user, int reserved),                   \
           (threshold, callback, user, reserved))                                                       \
    HANDLE(CaptureBMP, (const char* path), (path))                                                      \
    HANDLE(CaptureJPEG, (const char* path), (path))                                                     \
    HANDLE0(FlashWnd)                                                                                   \
    HANDLE(SetPlayIFrame, (int on), (on))                                                               \
    /* two u32, low first, of the picture on screen; 0 when none */                                     \
    HANDLE(GetPlayStamp, (uint32_t* stamp), (stamp))                                                    \
    /* brightness, contrast, saturation 0..255 (128 neutral), hue -180..180 degrees */                  \
    HANDLE(SetColorParams, (int brightness, int contrast, int saturation, int hue, int reserved),       \
           (brightness, contrast, saturation, hue, reserved))                                           \
    HANDLE(GetColorParams, (int* brightness, int* contrast, int* saturation, int* hue),                 \
           (brightness, contrast, saturation, hue))

#define REELFORGE_ENTRIES_FILES_AUDIO(PLAIN, OPEN, OPEN0, HANDLE, HANDLE0, CLOSE, BLOCK)                \
    OPEN(OpenWriter, (const char* path), (path))                                                        \
    HANDLE(SetFileHead, (const uint8_t* head, int length), (head, length))                              \
    HANDLE(WriteFrame,                                                                                  \
           (const uint8_t* data, int length, int frameType, uint32_t stampLow, uint32_t stampHigh,      \
            int channel, int flags),                                                                    \
           (data, length, frameType, stampLow, stampHigh, channel, flags))                              \
    CLOSE(CloseWriter)                                                                                  \
    OPEN(OpenReader, (const char* path), (path))                                                        \
    BLOCK(ReadFileInfo, (ReelFileInfo* info), (info))                                                  \
    HANDLE(ReadTimeOffset, (uint32_t* firstMs, uint32_t* lastMs), (firstMs, lastMs))                    \
    CLOSE(CloseReader)                                                                                  \
    /* REELFORGE_ERR_DEVICE without a sound device; no callback after the close returns */              \
    OPEN(OpenAudioCapture, (void* user, REELFORGE_AUDIOCAPTURECB callback), (user, callback))           \
    CLOSE(CloseAudioCapture)                                                                            \
    /* needs no device; REELFORGE_ERR_UNSUPPORTED for a codec not listed above */                       \
    OPEN(OpenAudioEncoder, (int codec), (codec))                                                        \
    /* a ReelAudioHead; *length: room in, head bytes out (at most 2048) */                              \
    HANDLE(AudioEncoderHead, (uint8_t* head, int* length), (head, length))                              \
    /* whole 16-bit samples in; *outLength: room in, encoded bytes out */                               \
    HANDLE(AudioEncoderFrame, (const uint8_t* pcm, int length, uint8_t* out, int* outLength),           \
           (pcm, length, out, outLength))                                                               \
    CLOSE(CloseAudioEncoder)                                                                            \
    /* REELFORGE_ERR_DEVICE without a sound device; sound is on at volume 100 once open */              \
    OPEN0(OpenAudioPlayer)                                                                              \
    /* REELFORGE_ERR_UNSUPPORTED for a head it cannot read: data is dropped until a readable one */     \
    HANDLE(InputAudioHead, (const uint8_t* head, int length), (head, length))                           \
    /* played as it comes, behind the frames before it; the stamps are not used */                      \
    HANDLE(InputAudioData, (const uint8_t* data, int length, uint32_t stampLow, uint32_t stampHigh),    \
           (data, length, stampLow, stampHigh))                                                         \
    /* 0..100 */                                                                                        \
    HANDLE(SetAudioVolume, (int volume), (volume))                                                      \
    /* REELFORGE_AUDIO_MODE_*, most milliseconds held ahead */                                          \
    HANDLE(SetAudioMode, (int mode, int value), (mode, value))                                          \
    /* off drops what is queued and what comes until it is on again */                                  \
    HANDLE(PlayAudioSound, (int on), (on))                                                              \
    /* drops what is queued */                                                                          \
    HANDLE0(ResetAudioPlayer)                                                                           \
    CLOSE(CloseAudioPlayer)

// Helpers that put the handle parameter in front of a parameter list.
#define REELFORGE_WITH_HANDLE(...) (int handle, __VA_ARGS__)
#define REELFORGE_WITH_OUT_HANDLE(...) (int* handle, __VA_ARGS__)
#define REELFORGE_ARGS_WITH_HANDLE(...) (handle, __VA_ARGS__)

// Function pointer types PFN_REELFORGE_<name>.
#define REELFORGE_PFN_PLAIN(name, params, args) typedef int(__stdcall* PFN_REELFORGE_##name) params;
#define REELFORGE_PFN_OPEN(name, params, args) \
    typedef int(__stdcall* PFN_REELFORGE_##name) REELFORGE_WITH_OUT_HANDLE params;
#define REELFORGE_PFN_OPEN0(name) typedef int(__stdcall* PFN_REELFORGE_##name)(int* handle);
#define REELFORGE_PFN_HANDLE(name, params, args) \
    typedef int(__stdcall* PFN_REELFORGE_##name) REELFORGE_WITH_HANDLE params;
#define REELFORGE_PFN_HANDLE0(name) typedef int(__stdcall* PFN_REELFORGE_##name)(int handle);
REELFORGE_ENTRY_LIST(REELFORGE_PFN_PLAIN, REELFORGE_PFN_OPEN, REELFORGE_PFN_OPEN0, REELFORGE_PFN_HANDLE,
                     REELFORGE_PFN_HANDLE0, REELFORGE_PFN_HANDLE0, REELFORGE_PFN_HANDLE)

#define REELFORGE_ENTRY_COUNT 70
