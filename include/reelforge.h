#pragma once
// The player plug-in interface: "reelforge.dll", loaded by framecodec from its plugin\MDVR\ folder.
// Every entry is stdcall and returns an int, 0 for success. Plug-in handles are small positive
// integers made by the plug-in; they travel as 32-bit values. Callbacks run on the plug-in's own
// threads (one decode-and-present thread per play handle); a host callback only copies, draws or
// posts, and never closes its own handle (the close waits for the thread that runs the callback).
#include <windows.h>
#include <cstdint>

// Frame types the plug-in takes (framecodec maps the stream's own types onto these).
enum : int {
    REELFORGE_FRAME_HEADER = 1,
    REELFORGE_FRAME_AUDIO = 2,
    REELFORGE_FRAME_KEY = 0x63643030,
    REELFORGE_FRAME_PICTURE = 0x63643130,
    REELFORGE_FRAME_AUDIO_DATA = 0x63643230,
    REELFORGE_FRAME_INFO = 0x63643930,
    REELFORGE_FRAME_UNKNOWN = 0x63643939,
};

// Results besides 0.
enum : int {
    REELFORGE_ERR_FAILED = -1,       // bad argument, unknown handle, nothing to work on
    REELFORGE_ERR_UNSUPPORTED = -2,  // the entry exists but this stand-in does not do it
    REELFORGE_ERR_DEVICE = -3,       // no sound device (or it refused to open)
    REELFORGE_ERR_DECODE = -4,       // the picture could not be decoded
    REELFORGE_ERR_FILE = -5,         // a file could not be written
    REELFORGE_ERR_RESTART = -7,      // the stream must start again: reset, then wait for a key frame
};

// Stream modes of SetStreamMode.
enum : int {
    REELFORGE_MODE_FILE = 1,      // playback: every frame decoded in order, as fast as it is fed
    // live: paced by the time stamps while less than the least delay is queued, shown at once down to
    // it when more is; pictures further behind than the most delay are decoded but not shown
    REELFORGE_MODE_REALTIME = 2,
    REELFORGE_MODE_FLUENT = 3,    // live: paced by the time stamps within the delay bounds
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
// One captured PCM block.
typedef void(__stdcall* REELFORGE_AUDIOCAPTURECB)(const uint8_t* pcm, int length, void* user);

// The block SearchFrame fills: 12 bytes.
#pragma pack(push, 4)
struct ReelFramePosition {
    int32_t nFrameNumber;
    uint32_t dwStampLow;
    uint32_t dwStampHigh;
};
static_assert(sizeof(ReelFramePosition) == 12, "12-byte search block");

// The block GetFileInfo and ReadFileInfo fill: 64 bytes, zeroed by the caller.
struct ReelFileInfo {
    uint32_t dwWidth;          // word 0
    uint32_t dwHeight;         // word 1
    uint32_t dwFrameCount;     // word 2
    uint32_t dwDurationMs;     // word 3
    uint32_t dwStartStampLow;  // word 4
    uint32_t dwFrameRate;      // word 5
    uint32_t dwReserved[10];
};
static_assert(sizeof(ReelFileInfo) == 64, "64-byte file information block");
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
    HANDLE0(PlaySound)                                                                                  \
    HANDLE0(StopSound)                                                                                  \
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
    OPEN(OpenAudioCapture, (void* user, REELFORGE_AUDIOCAPTURECB callback), (user, callback))           \
    CLOSE(CloseAudioCapture)                                                                            \
    OPEN(OpenAudioEncoder, (int codec), (codec))                                                        \
    /* at most 2048 bytes */                                                                            \
    HANDLE(AudioEncoderHead, (uint8_t* head, int* length), (head, length))                              \
    /* *outLength: room in, encoded bytes out */                                                        \
    HANDLE(AudioEncoderFrame, (const uint8_t* pcm, int length, uint8_t* out, int* outLength),           \
           (pcm, length, out, outLength))                                                               \
    CLOSE(CloseAudioEncoder)                                                                            \
    OPEN0(OpenAudioPlayer)                                                                              \
    HANDLE(InputAudioHead, (const uint8_t* head, int length), (head, length))                           \
    HANDLE(InputAudioData, (const uint8_t* data, int length, uint32_t stampLow, uint32_t stampHigh),    \
           (data, length, stampLow, stampHigh))                                                         \
    HANDLE(SetAudioVolume, (int volume), (volume))                                                      \
    HANDLE(SetAudioMode, (int mode, int value), (mode, value))                                          \
    HANDLE(PlayAudioSound, (int on), (on))                                                              \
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

constexpr int REELFORGE_ENTRY_COUNT = 70;
