#pragma once
#include <windows.h>
#include "cstring.h"
#include "video/live/panegrid.h"

class CVideoWnd;
class CVideoWndHost;
class CWnd;
struct _tagGPSAlarmInfo;

// The video windows of a pane: made, numbered, swapped and destroyed together, and what every one of
// them does at once (settings applied, titles, tours, picture feeds, remembered channels). It answers
// the grid's questions about them. Main thread.
class CPaneWindows : public CPaneGrid::Windows {
public:
    static constexpr int kMaxWindows = 64;

    CPaneWindows();
    ~CPaneWindows();
    CPaneWindows(const CPaneWindows&) = delete;
    CPaneWindows& operator=(const CPaneWindows&) = delete;

    // count (at most kMaxWindows) hidden child windows of parent, with control ids from firstId on.
    void Create(CWnd* parent, CVideoWndHost* host, int count, int firstId);
    void Destroy();
    int GetCount() const { return m_nCount; }
    // Null outside the windows made.
    CVideoWnd* Get(int index) const;

    bool HasVideo(int index) const override;
    bool IsShowing(int index, int deviceId, int channel, int mainStream) const override;

    // The windows trade places: each takes the other's index, control id and number, and remembers
    // its channel at its new place.
    void Swap(int source, int target);
    void CheckAutoClose(int kind);

    void StopSoundAll();
    void ApplyDisplayModeAll();
    void ApplyRatioAll();
    void ApplyDelayTimesAll();
    void RelayoutAll();
    // Live windows whose device is gone close; every window takes its title again.
    void RefreshAll();
    // The live windows showing the channel (either stream) take their title again.
    void RefreshChannelTitle(int deviceId, int channel);
    // The open-time of the first sixteen windows with video but no tour starts again.
    void RestartCloseClocks();
    // Every window reloads its remembered channel (after the operator's rights changed) and its title.
    void LoadLastChannels();
    void ShowChannelTitle(int deviceId, int channel, int kind);

    void CloseAllVideo();
    // The windows with video of the channel (the stream dragged from the tree) close; forget: and
    // forget it as their remembered channel.
    void CloseChannel(int deviceId, int channel, int forget);
    // Every window but the one given forgets the pair as its remembered channel.
    void ForgetChannelInOthers(int except, int deviceId, int channel);
    // The idle windows open their remembered channels again.
    void ReopenAllIdle();
    // Every window closes its video and forgets its remembered channel.
    void CloseAndForgetAll();
    bool AnyIdleWithDevice() const;
    bool AnyVideo() const;

    // The device's running picture feed: 1 with its window's 1-based number, else 0.
    int FindPictureWindow(int deviceId, int* number) const;
    // Closes the first window that shows the device's feed; 0 when none does.
    int ClosePictures(int deviceId);
    // A picture alarm of the device for every window whose feed runs for it.
    void NotifyPictureAll(int deviceId, const _tagGPSAlarmInfo& alarm);

    // Idle windows with a tour group start touring it.
    void StartAllTours();
    void StopAllTours();
    // A window tours the named group: 1 with that window's index, else 0.
    int FindTourGroup(const CString& name, int* index) const;
    void StopTourGroup(const CString& name);
    // The window at index starts touring the group unless it tours it already; 0 when not started.
    int StartTourGroupAt(const CString& name, int index);
    // Tours whose stored group is empty or gone stop.
    void StopFinishedTours();
    // Entry index of the named group removed from every window touring that group.
    void SetTourTextAll(int index, const CString& name);

private:
    void Number(int index);

    CVideoWnd* m_windows[kMaxWindows];
    int m_nCount;
    int m_nFirstId;
};
