#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "cstring.h"
#include "framecodec.h"
#include "lock.h"
#include "video/core/streamobserver.h"
#include "video/core/videocellowner.h"

// The picture content of one video window: a framecodec play handle drawing into the window's picture
// area, fed with the frames of the live session it observes, and the overlay (selection and status
// text) drawn on every decoded picture. Threads: the main thread (or a tour thread) starts and
// closes; streamhub's channel thread calls OnStreamStatus and OnStreamData; the player's thread calls
// OnDraw. The cell lock guards the handle and every framecodec call on it; OnDraw takes only the draw
// and text locks, so closing the handle (which waits for a drawing under way) cannot deadlock with it.
class CVideoCell : public CStreamObserver {
public:
    static constexpr int kSubStreamBuffer = 0x180000;
    static constexpr int kMainStreamBuffer = 0x600000;
    static constexpr int kTextConnecting = 16001;

    CVideoCell();
    ~CVideoCell() override;

    void SetOwner(CVideoCellOwner* owner) { m_pOwner = owner; }
    CVideoCellOwner* GetOwner() const { return m_pOwner; }

    void OnStreamStatus(int code) override;
    void OnStreamData(const char* data, int length, int frameType, uint32_t stampA, uint32_t stampB) override;
    virtual int Close() { return 1; }
    // Turns the sound over; the window calls it only while sound is off. The value is not used.
    virtual void PlaySound(int value);
    virtual void StopSound();
    virtual void SetVolume(int volume);
    virtual void AppendMenuItems(HMENU menu, int& position) {}
    virtual int GetDeviceChannel(int* deviceId, int* channel) { return 0; }
    // On the player's thread: the overlay on a picture of width x height in picture coordinates.
    virtual void OnDraw(HDC dc, int width, int height, int frameNumber, uint32_t stampLow, uint32_t stampHigh,
                        int frameType);
    virtual int CaptureBMP(const wchar_t* path) { return 0; }
    virtual void SetColorParams(int brightness, int contrast, int saturation, int hue, int reserved);
    virtual void GetColorParams(int* brightness, int* contrast, int* saturation, int* hue);
    virtual void SetStreamAttr(int deviceId);

    // 1; the caller has chosen the device and channel. Attaches to the live session of the key.
    virtual int StartLive(int deviceId, int channel, int streamType);
    void OpenDecoder(int streamType, int deviceId);
    // Closes the play handle, then detaches from the session (never under the cell lock).
    void CloseLive();
    void ApplyStreamMode();
    void SetStreamMode(int flag);
    void SetModeValue(int value);
    int GetModeValue() const { return m_nModeValue; }
    void ApplyDelayTime();
    void FlashWnd();
    void SetStatusText(const CString& text);
    CString GetStatusText();
    // Title "%s - %s" (device, channel) or " %s - %s - %s" with a group; empty for an unknown device.
    void SetChannelTitle(int deviceId, int channel, const wchar_t* groupName);
    void SetTourTitle(const wchar_t* groupName);
    // selection and client in window pixels; scaled to picture pixels once a picture size is known.
    void SetSelectRect(const RECT& selection, const RECT& client);
    void ClearSelectRect();
    void SetSelectStyle(int style);
    void AppendSoundMenuItem(HMENU menu, int& position);

    bool IsOpen();
    int GetSoundFlag() const { return m_nSound; }
    int IsFrameDrawn() const { return m_nFrameDrawn; }
    // Pictures drawn since the cell was made at the picture window's client size (for the
    // benchmarks: a picture drawn at another size is work not delivered).
    long long GetDrawnCount() const { return m_nDrawnCount; }
    int GetPictureWidth() const { return m_nWidth; }
    int GetPictureHeight() const { return m_nHeight; }
    int GetLiveDeviceId() const { return m_nLiveDevId; }
    int GetLiveChannel() const { return m_nLiveChannel; }
    int GetStreamType() const { return m_nStreamType; }
    bool IsWaitingForKeyFrame() const { return m_nWaitKeyFrame != 0; }

protected:
    static void __stdcall DisplayCallback(HDC dc, int width, int height, int frameNumber, uint32_t stampLow,
                                          uint32_t stampHigh, int frameType, void* user);

    CVideoCellOwner* m_pOwner;
    std::atomic<int> m_nSound;
    CLock m_cellLock;
    DecoderHandle* m_hPlay;
    std::atomic<int> m_nFrameDrawn;
    std::atomic<long long> m_nDrawnCount{0};
    std::atomic<int> m_nWidth;
    std::atomic<int> m_nHeight;
    CLock m_drawLock;
    int m_nSelect;
    int m_nSelectStyle;
    RECT m_rcSelect;
    CLock m_textLock;
    CString m_strStatus;
    bool m_bCaptionShown;  // the window's text line holds text (under the text lock)
    int m_nModeValue;
    int m_nLiveDevId;
    int m_nLiveChannel;
    int m_nStreamType;
    std::atomic<int> m_nWaitKeyFrame;
    // The key the cell is attached under, so it always detaches from the session it joined, also
    // when the decoder could not be opened.
    bool m_bAttached;
    int m_nAttachedDevId, m_nAttachedChannel, m_nAttachedStream;
};
