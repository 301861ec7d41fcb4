#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>
#include "audioplayer.h"
#include "h264decoder.h"
#include "lock.h"
#include "pacer.h"
#include "playpool.h"
#include "reelforge.h"

// One play handle: a bounded frame queue fed by any thread, and turns on a play worker (shared with
// other handles, CPlayPool) that decode the frames, paces them by their 64-bit microsecond stamps, and draws each picture into the
// bound window: converted and scaled in one pass into a DIB of the window's size, where the display
// callback draws on it in picture coordinates, then copied onto the window as it is.
// Locks: m_lock guards the queue and the settings; m_pictureLock guards the last picture for
// captures. A turn never calls a callback while holding either, and Stop never holds them.
class CPlayHandle : public CPlayPool::Task {
public:
    CPlayHandle();
    // Stop must have run.
    ~CPlayHandle();
    CPlayHandle(const CPlayHandle&) = delete;
    CPlayHandle& operator=(const CPlayHandle&) = delete;

    bool Start();
    // The id the table gave it, passed back to the source-buffer callback.
    void SetId(int id) { m_nId = id; }
    // Ends the handle's turns; no callback runs after it returns. From one of the handle's own
    // callbacks (its own turn) it only tells the worker to end it: `self` then keeps the handle alive
    // until the turn is over and the handle ended, and no further callback comes. A thread whose
    // windows the callbacks send to is served while it waits.
    void Stop(std::shared_ptr<CPlayHandle> self = nullptr);

    int OpenStream(int bufferBytes);
    int CloseStream();
    // 0 queued; REELFORGE_ERR_RESTART when the stream must start again (a queue overflow or a broken
    // frame; it stays so until ResetStream); REELFORGE_ERR_FAILED without an open stream or data.
    int InputFrame(const uint8_t* data, int length, int frameType, uint64_t stamp);
    // Playback mode: true when a sound frame goes into the queue, to be played when its stamp is due
    // with the pictures around it (live modes play sound as it comes).
    bool QueuesSound();
    int ResetStream();
    int GetQueuedFrames();
    int GetQueuedBytes();

    int SetWindow(HWND window, const RECT* rect);
    int SetMode(int mode);
    int SetDelay(int leastMs, int mostMs);
    int SetPause(bool on);
    int SetKeyFramesOnly(bool on);
    int SetColor(const ColorParams& color);
    ColorParams GetColor();
    int SetDisplayCallback(void* user, REELFORGE_DISPLAYCB callback);
    int SetDecodeCallback(void* user, REELFORGE_DECODECB callback);
    int SetDecodeCallbackEx(void* user, REELFORGE_DECODECBEX callback);
    int SetUserDataCallback(void* user, REELFORGE_USRDATACB callback);
    int SetSourceBufCallback(int threshold, REELFORGE_SOURCEBUFCB callback, void* user);
    // Draws the last picture again.
    int Flash();
    int CaptureBmp(const char* path);
    int CaptureJpeg(const char* path);
    // Stamp of the picture on screen; 0 when none.
    uint64_t GetPlayStamp();
    // The sound of the audio frames fed to this handle; it lives and dies with the handle.
    CAudioPlayer& GetSound() { return m_sound; }

private:
    // The unit's bytes are followed by the decoder's input padding: the copy taken from the feeder is
    // the one the decoder reads.
    struct Frame {
        std::vector<uint8_t> data;
        int length;
        int type;
        uint64_t stamp;
        uint32_t arrival;  // the tick it was fed at
    };

    // Asked in a turn several times a picture.
    bool Stopping() const { return m_bStopping.load(std::memory_order_acquire); }
    DWORD RunSlice() override;
    void EndOnWorker() override;
    // Drops the handle's hold on itself: the last use of a handle closed in its own turn.
    static void ReleaseSelf(void* self);
    // A reset or a repaint asked for by another thread.
    void HandlePending();
    // Takes the next frame when it is due; else sets the milliseconds to wait (INFINITE for none).
    bool TakeDueFrame(Frame& frame, DWORD& wait);
    void HandleFrame(Frame& frame);
    // The last picture as BGR, for a capture; under m_pictureLock.
    bool LastAsBgr(BgrPicture& picture);
    // Converts the picture at the bound window's size (the picture's own without a window), hands
    // it to the display callback and copies it onto the window. The conversion runs off the window:
    // the window's drawing surface (shared with every other window of its top-level window, and
    // locked while anything draws into it) is held only for a plain copy.
    void Present(const AVFrame* picture, const ColorParams& color, int frameType);
    // The drawing surface: a top-down 32-bit DIB (the window surfaces' own format) in a memory DC,
    // made again only when its size changes.
    bool EnsureSurface(int width, int height);
    void FreeSurface();
    // The bound window's device context, taken once per window; null when there is none.
    HDC WindowDC(HWND window);
    void ReleaseWindowDC();

    std::atomic<int> m_nId;
    std::atomic<bool> m_bStopping;
    // Set by a close from the handle's own turn; released by its worker as the handle ends.
    std::shared_ptr<CPlayHandle> m_self;

    CLock m_lock;
    bool m_bStreamOpen;
    int m_nBufferBytes;
    std::deque<Frame> m_queue;
    int m_nQueuedBytes;
    bool m_bBroken;
    bool m_bResetPending;
    bool m_bFlashPending;
    bool m_bPaused;
    bool m_bKeyOnly;
    // The turn found nothing to do and waits (or is about to): a new frame must wake it. While it
    // is busy it comes back for the queue by itself, and a feeder saves the wake-up.
    bool m_bIdle;
    int m_nMode;
    // When the queue's head is due; under m_lock.
    CPacer m_pacer;
    int m_nLeastDelay;
    int m_nMostDelay;
    HWND m_hWnd;
    bool m_bHaveRect;
    RECT m_rcTarget;
    ColorParams m_color;
    void* m_pDisplayUser;
    REELFORGE_DISPLAYCB m_pfnDisplay;
    void* m_pDecodeUser;
    REELFORGE_DECODECB m_pfnDecode;
    void* m_pDecodeExUser;
    REELFORGE_DECODECBEX m_pfnDecodeEx;
    void* m_pUserDataUser;
    REELFORGE_USRDATACB m_pfnUserData;
    int m_nSourceThreshold;
    REELFORGE_SOURCEBUFCB m_pfnSource;
    void* m_pSourceUser;

    // Owned by the turns: the decoder, the pacing base, the drawing surface (made once per drawn size; each
    // picture is converted straight into its memory) and the window's device context.
    CH264Decoder m_decoder;
    CBgrConverter m_converter;
    bool m_bWaitKey;
    // Sound frames in the queue: a playback's, queued with its pictures but not counted as frames.
    int m_nQueuedSound;
    int m_nFrameNumber;
    std::vector<uint8_t> m_yuv;
    HDC m_hMemDC;
    HBITMAP m_hDib;
    HGDIOBJ m_hOldBitmap;
    uint8_t* m_pDibBits;
    int m_nDibWidth;
    int m_nDibHeight;
    HWND m_hDrawWnd;
    HDC m_hWndDC;

    CAudioPlayer m_sound;

    // Written by the turns only, under m_pictureLock; read by captures under it. The last picture
    // is a reference to the decoder's buffer and the colour to show it in (its hue already
    // turned): captures and repaints convert it when they need it.
    CLock m_pictureLock;
    CPictureRef m_last;
    ColorParams m_lastColor;
    uint64_t m_qwLastStamp;
};
