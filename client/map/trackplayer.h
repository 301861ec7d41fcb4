#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>
#include "map/trackpointrecord.h"

// What the player needs of its window: the timer, the sliders and the host.
class ITrackPlayerSink {
public:
    virtual ~ITrackPlayerSink() = default;
    virtual void PostToHost(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void StartStepTimer(UINT intervalMs) = 0;
    virtual void StopStepTimer() = 0;
    virtual bool IsQueryRunning() = 0;
    virtual void UpdateControls() = 0;
    virtual void SetPositionRange(int high) = 0;
    virtual void SetPosition(int position) = 0;
    virtual void ShowMileage(double km) = 0;
};

// What the player needs of the map it plays on.
class ITrackMapSink {
public:
    virtual ~ITrackMapSink() = default;
    // True when the vehicle's status texts name an alarm for this point.
    virtual bool HasAlarmText(const TrackPointRecord& point) = 0;
    // The map track: made with its moving marker, deleted, fed and drawn.
    virtual void InsertTrack() = 0;
    virtual void DeleteTrack() = 0;
    virtual void PushPoint(const TrackPointRecord& point) = 0;
    virtual void DrawPoints() = 0;
    virtual void InsertMarker(int id) = 0;
    virtual void UpdateMarker(int id, const TrackPointRecord& point, int kind) = 0;
    virtual void SelectMarker(int id) = 0;
    // The map brought to the point: centred on it (the track's start), or with `keepInSight` moved only
    // when the point nears the view's edge (the moving marker).
    virtual void ShowPoint(const TrackPointRecord& point, bool keepInSight) = 0;
    // The map's drawing held while fast mode's slices run, and given back, redrawn, at their end.
    virtual void HoldMapDrawing(bool hold) = 0;
};

// Plays kept track points back on a map: one step per timer tick in normal mode; in fast mode every
// step, a slice of them per tick, so that the window's other messages are answered between slices
// however long the track, and the line drawn once at the end. The points belong to the owner; the player reads them through the pointer
// it was given and never keeps one.
class CTrackPlayer {
public:
    static constexpr int kMovingMarker = 999999;
    static constexpr size_t kPushBatch = 1000;
    // Fast mode's slice: at most this many steps, and no more once this much time has gone by.
    static constexpr size_t kFastSlice = 5000;
    static constexpr unsigned kFastSliceMs = 40;
    // The step timer's interval between slices: the least the system gives.
    static constexpr UINT kFastSliceGapMs = 1;
    enum { kKindNormal = 0, kKindAlarm = 3, kKindParked = 4, kKindFirst = 5, kKindLast = 6 };

    CTrackPlayer(ITrackPlayerSink* sink, ITrackMapSink* map, const std::vector<TrackPointRecord*>* points);

    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }
    int GetPlayState() const { return m_nPlayState; }
    size_t GetIndex() const { return m_nIndex; }
    UINT GetInterval() const { return m_nInterval; }
    // The number of points the track will have (the server's total while a query runs).
    void SetTotal(uint32_t total) { m_nTotal = total; }
    uint32_t GetTotal() const { return m_nTotal; }
    void SetRecomputed(bool recomputed) { m_bRecomputed = recomputed; }
    bool HasTrack() const { return m_bTrack; }
    // Points handed to the map so far (those without a fix counted).
    size_t GetPushedCount() const { return m_nPushIndex; }

    int GetPointKind(const TrackPointRecord& point);
    bool FindFirstValid();
    bool FindLastValid();
    int GetFirstValid() const { return m_nFirstValid; }
    int GetLastValid() const { return m_nLastValid; }

    bool StartPlayback();
    void BeginPlay();
    void Pause();
    void StopPlayback();
    void TogglePlay();
    // The stop button: the track leaves the map too.
    void Stop();
    // The panel's own start notice: playback starts unless it plays already.
    void OnStartNotice();
    void OnTick();
    void PlayStep();
    void PushPendingPoints();
    // Fast mode: starts the run through every point, its first slice played at once.
    void PlayAll();
    void SelectPoint(size_t index);
    void SetSpeed(int position);
    void SetPosition(int position);
    void DeleteMapTrack();
    void EnsureMapTrack();

private:
    void PlayFastSlice();

    ITrackPlayerSink* m_pSink;
    ITrackMapSink* m_pMap;
    const std::vector<TrackPointRecord*>* m_pPoints;
    int m_nMode;
    int m_nPlayState;
    size_t m_nIndex;
    int m_nFirstValid;
    int m_nLastValid;
    size_t m_nPushIndex;
    UINT m_nInterval;
    uint32_t m_nTotal;
    bool m_bRecomputed;
    bool m_bTrack;
    bool m_bFastRun;  // fast mode's slices under way
};
