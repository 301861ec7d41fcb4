#pragma once
#include <atomic>
#include "filerecord.h"
#include "framecodec.h"
#include "iochannel.h"
#include "playcache.h"

// Remote playback of a found recording: a pooled channel whose frames go into a cache file and are fed
// from there to a framecodec play handle at the decoder's pace. Seeks inside the cache are served
// from it; a seek beyond it restarts the stream at the new position. Reception keeps a window ahead
// of the playing position, not the pace of a server that sends faster than real time: once the
// window is full the stream is closed, and once the playback has used half of it the stream is asked
// for again from the last frame received. Host calls come on the host's
// thread (the play lock guards the play handle and the cache position), frames on the connection
// pool's thread, feeding on the thread pool's thread.
class CPlayback : public CIOChannel {
public:
    CPlayback();
    ~CPlayback() override;

    void FillAddressBlock(ChannelBlock* block) override;
    int FillMediaRequest(uint8_t* body) override;
    void OnStreamStart() override;
    void OnPacket(const SubPack& subpack, const uint8_t* data, int length) override;
    void OnPeriodic() override;
    void OnDisconnect() override;
    bool IsReceptionHeld() const override { return m_bHeld != 0; }

    int StartPlayback(const FileRecord& record, int extra, int startMs, int serverValue, int keyFramesOnly,
                      HWND window);
    int StopPlayback();
    int Pause(int on);
    int SetPlayIFrame(int on);
    int SetPlayTime(int ms);
    int GetPlayTime(int& ms);
    int GetDownTime(int& ms);
    // Runs fn on the play handle under the play lock; `none` without a view.
    template <class Fn>
    int WithPlay(int none, Fn fn)
    {
        CAutoLock lock(&m_playLock);
        return m_pPlay ? fn(m_pPlay) : none;
    }

    CPlayCache& GetCache() { return m_cache; }
    uint64_t GetStartStamp();

    static const uint32_t kHeaderBytes = 120;
    static const uint32_t kAheadMs = 10000;
    // The player paces the recording: a queue and cache both empty for a moment is a server that sends
    // at real time, not a dry playback; only this long empty is.
    static const uint32_t kDryMs = 1000;
    // Run dry and nothing received for this long while the file is not at its end: the server is silent.
    static const uint32_t kSilentMs = 10000;
    static const int kFeedFrames = 10;
    static const int kDecoderFull = 9;
    // After a seek: the frames from the key frame up to the position go in at once, while the decoder
    // holds fewer than this many.
    static const int kDropQueue = 50;
    // The window ahead of the read position: full at this much stream time, or frames, or bytes.
    static constexpr uint32_t kWindowMs = 60000;
    static constexpr size_t kWindowFrames = 32768;
    static constexpr uint64_t kWindowBytes = 128ull << 20;

protected:
    // The decoder calls of the feeding (tests stand in for them): frames queued in the decoder,
    // one frame in, a reset, the stamp on screen (0 when none).
    virtual int DecoderFrames();
    virtual int DecoderInput(const uint8_t* data, uint32_t length, int kind, uint64_t stamp);
    virtual void DecoderReset();
    virtual uint64_t DecoderStamp();
    // On: the decoder shows a picture only when nothing is queued behind it, and paces nothing; off:
    // every picture in order again.
    virtual void DecoderDropMode(bool on);

private:
    void OpenView(HWND window, int keyFramesOnly);
    void CloseView();
    // True when everything has been played after the end of the file.
    bool FeedDecoder();
    // The frames before a seek's position, decoded and dropped as fast as they come; true while the
    // seek is still being served (nothing else is fed then).
    bool FeedToPosition();
    void SendKeyFramesControl();
    // The stream closed, to be asked for again from the last frame received.
    void AskAgain();
    // What waits ahead of the read position; its stream time from the positions of the next frame and
    // of the last one received.
    struct Ahead {
        size_t frames;
        uint64_t bytes;
        uint64_t ms;
    };
    Ahead GetAhead();
    bool IsWindowFull();
    // Holding: closes the stream once; asks for it again when half the window is left or a seek
    // needs it.
    void HoldReception();

    CLock m_playLock;
    DecoderHandle* m_pPlay;
    FileRecord m_record;
    CPlayCache m_cache;
    CLock m_headerLock;
    uint8_t m_header[kHeaderBytes];
    volatile LONG m_bWaiting;
    volatile LONG m_bPaused;
    int m_nExtra;
    volatile LONG m_nStartMs;
    int m_nServerValue;
    volatile LONG m_bKeyFramesOnly;
    volatile uint64_t m_qwLastStamp;
    volatile LONG m_bResume;
    volatile LONG m_bKeyFramesChanged;
    volatile LONG m_bSeekPending;
    volatile LONG m_bRestarted;
    volatile LONG m_bSeeking;
    // The last media request asked for the seek's position; the decoder is to be reset on the next pass.
    volatile LONG m_bRequestCarriedSeek;
    volatile LONG m_bResetDecoder;
    // Under the play lock: the stamp a seek asked for (0: none), whether the frames up to it have gone
    // in, and whether the decoder is in drop mode.
    uint64_t m_qwDropBefore;
    bool m_bDropFed;
    bool m_bDropMode;
    // The window is full: frames are no longer taken, the stream is closed on the next pass and not
    // asked for again until the playback has used half the window.
    volatile LONG m_bHeld;
    volatile LONG m_bHeldOpen;
    // After a held stream is taken up again: frames up to this stamp came before it (0: none).
    std::atomic<uint64_t> m_qwSkipThrough;
    // When the decoder and the cache were first found both empty (valid while m_bDry).
    bool m_bDry;
    uint32_t m_dwDrySince;
    // The tick of the last frame received (or of the stream's start); the silence was told; a resume
    // after it asks the server again.
    volatile LONG m_dwLastData;
    volatile LONG m_bSilentTold;
    volatile LONG m_bAskAgain;
};
