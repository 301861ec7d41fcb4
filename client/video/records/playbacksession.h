#pragma once
#include <windows.h>
#include <cstdint>
#include "cstring.h"
#include "video/core/recordfileinfo.h"

// One remote playback handle of streamhub. States come on streamhub's thread and are only posted to
// the owner (WM_PLAYBACK_STATE with 1025 ended, 1026 failed, 1027 all received); after Stop returns
// nothing of the stopped playback is left in the owner's queue. Main thread otherwise.
class CPlaybackSession {
public:
    CPlaybackSession();
    virtual ~CPlaybackSession();
    CPlaybackSession(const CPlaybackSession&) = delete;
    CPlaybackSession& operator=(const CPlaybackSession&) = delete;

    void SetOwner(HWND owner, UINT message) { m_hOwner = owner, m_uMessage = message; }
    void SetScale(int scale) { m_nScale = scale; }
    int GetScale() const { return m_nScale; }

    void Open();
    // A null record replays the last one (1 when there is none).
    int Start(const RecordFileInfo* record, int channel, int startMs, int lengthMs, int keyFramesOnly, HWND window);
    int Stop();
    void Close();
    int Pause(int on);
    int PlaySound(int on);
    int SetVolume(int volume);
    int SetKeyFramesOnly(int on);
    int GetFlowRate(int& rate);
    bool GetPlayPosition(int& position, CString& text);
    bool GetReceivedPosition(int& position);
    int Seek(int position);
    int Capture(LPCWSTR path);
    int AdjustWindow();

    uintptr_t GetHandle() const { return m_hPlay; }
    const RecordFileInfo& GetRecord() const { return m_record; }
    int GetChannel() const { return m_nChannel; }
    CString GetDeviceIdno() const;

    // The bar's state for a library state; 0 for the states that are ignored.
    static int MapState(int state);
    // A slider position for t of a file of `lengthMs`; false outside (0, length).
    static bool PositionOf(int64_t t, int64_t lengthMs, int scale, int& position);
    // Milliseconds from the file's start for a slider position over a span of seconds, left to right.
    static int64_t SeekMs(int position, int64_t spanSeconds, int scale);
    // The record's length in milliseconds (RecordSpanSeconds: one that runs over midnight too).
    static int64_t LengthMsOf(const RecordFileInfo& record);
    // The time of day t milliseconds into the record, "hh:mm:ss"; past midnight the next day's.
    static CString PlayTimeText(const RecordFileInfo& record, int64_t t);

private:
    static void CALLBACK OnState(int state, void* user);
    int64_t LengthMs() const;

    uintptr_t m_hPlay;
    volatile HWND m_hOwner;
    UINT m_uMessage;
    HWND m_hPicture;
    RecordFileInfo m_record;
    bool m_bHasRecord;
    int m_nChannel;
    int m_nScale;
};
