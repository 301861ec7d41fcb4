/*
 * Plays a track by walking an index over the owner's vector and turning each step into calls on
 * the map and window sinks. StartPlayback finds the first point with a fix and goes on to
 * BeginPlay, which starts the step timer in normal mode or a fast run through PlayAll. Two cursors
 * are kept: m_nIndex is the next point to play, m_nPushIndex the next one to hand to the map's
 * line. A fast run holds the map's drawing, and both its last slice and StopPlayback have to
 * release it.
 */
#include "map/trackplayer.h"
#include <algorithm>
#include "map/trackmessages.h"
#include "map/trackplaybackrules.h"
#include "map/trackpoints.h"
#include "uiformat.h"

// A last valid index of -1 matches no point, so none is marked as last until FindLastValid has
// succeeded.
CTrackPlayer::CTrackPlayer(ITrackPlayerSink* sink, ITrackMapSink* map, const std::vector<TrackPointRecord*>* points)
    : m_pSink(sink), m_pMap(map), m_pPoints(points), m_nMode(kTrackModeNormal), m_nPlayState(kTrackStateStopped),
      m_nIndex(0), m_nFirstValid(0), m_nLastValid(-1), m_nPushIndex(0), m_nInterval(200), m_nTotal(0),
      m_bRecomputed(false), m_bTrack(false), m_bFastRun(false)
{
}

int CTrackPlayer::GetPointKind(const TrackPointRecord& point)
{
    if (IsTrackPointParked(point))
        return kKindParked;
    return m_pMap->HasAlarmText(point) ? kKindAlarm : kKindNormal;
}

bool CTrackPlayer::FindFirstValid()
{
    const auto& points = *m_pPoints;
    for (size_t i = 0; i < points.size(); ++i) {
        if (HasTrackFixBit(*points[i])) {
            m_nFirstValid = static_cast<int>(i);
            m_nPushIndex = i;
            return true;
        }
    }
    return false;
}

bool CTrackPlayer::FindLastValid()
{
    const auto& points = *m_pPoints;
    for (size_t i = points.size(); i-- > 0;) {
        if (HasTrackFixBit(*points[i])) {
            m_nLastValid = static_cast<int>(i);
            const int first = m_nFirstValid < static_cast<int>(points.size()) ? m_nFirstValid : 0;
            m_pSink->ShowMileage(points[i]->gps.nMileage * 0.001 - points[first]->gps.nMileage * 0.001);
            return true;
        }
    }
    return false;
}

bool CTrackPlayer::StartPlayback()
{
    if (m_pPoints->size() < 4 || !FindFirstValid())
        return false;
    m_pSink->PostToHost(kTrackPlayStart, static_cast<WPARAM>((*m_pPoints)[m_nFirstValid]->gps.nMileage),
                        m_bRecomputed ? 1 : 0);
    // Puts the push cursor back to 0 after FindFirstValid moved it; points before the first fix
    // are then left out by the push's own fix test.
    DeleteMapTrack();
    BeginPlay();
    return true;
}

// Serves a fresh start and a resume alike: m_nIndex is left alone, so normal mode goes on from the
// pause or from where the slider was put.
void CTrackPlayer::BeginPlay()
{
    m_pSink->SetPositionRange(static_cast<int>(m_nTotal));
    m_pSink->PostToHost(kTrackPlayState, m_nPlayState, 0);
    m_nPlayState = kTrackStatePlaying;
    m_pSink->UpdateControls();
    EnsureMapTrack();
    m_bFastRun = false;
    if (m_nMode == kTrackModeNormal)
        m_pSink->StartStepTimer(m_nInterval);
    else
        PlayAll();
}

void CTrackPlayer::Pause()
{
    // A fast run lives on the same timer, so stopping it here would leave the map's drawing held.
    if (m_nMode != kTrackModeNormal || m_bFastRun)
        return;
    m_pSink->StopStepTimer();
    m_nPlayState = kTrackStatePaused;
    m_pSink->UpdateControls();
    m_pSink->PostToHost(kTrackPlayState, kTrackStatePaused, 0);
}

void CTrackPlayer::StopPlayback()
{
    if (m_bFastRun) {
        // Cut short: what was pushed is drawn.
        m_bFastRun = false;
        if (m_bTrack)
            m_pMap->DrawPoints();
        m_pMap->HoldMapDrawing(false);
    }
    m_pSink->StopStepTimer();
    m_nPlayState = kTrackStateStopped;
    m_pSink->UpdateControls();
    m_nIndex = 0;
    m_pSink->SetPosition(0);
    m_pSink->PostToHost(kTrackStopped, 0, 0);
}

void CTrackPlayer::TogglePlay()
{
    if (m_nPlayState == kTrackStatePaused)
        BeginPlay();
    else if (m_nPlayState == kTrackStatePlaying)
        Pause();
    else
        StartPlayback();
    m_pSink->UpdateControls();
}

void CTrackPlayer::Stop()
{
    m_pSink->StopStepTimer();
    DeleteMapTrack();
    StopPlayback();
    m_pSink->PostToHost(kTrackPlayState, m_nPlayState, 0);
}

void CTrackPlayer::OnStartNotice()
{
    if (m_nPlayState == kTrackStatePlaying)
        return;
    m_pSink->PostToHost(kTrackBusy, 0, 0);
    TogglePlay();
}

void CTrackPlayer::OnTick()
{
    if (m_bFastRun) {
        PlayFastSlice();
        return;
    }
    // With the query ended, running out of points is the end. While it still runs, TogglePlay acts
    // as a pause, since the state is playing: with 500 of 2000 points in, the tick at index 500
    // pauses there.
    const size_t count = m_pPoints->size();
    if (m_nIndex < count) {
        PlayStep();
    } else if (!m_pSink->IsQueryRunning() && m_nIndex == count) {
        StopPlayback();
    } else {
        // Out of points while more arrive: wait for the early start to come round again.
        TogglePlay();
        m_pSink->PostToHost(kTrackBusy, 1, 0);
    }
}

void CTrackPlayer::PlayStep()
{
    PushPendingPoints();
    const TrackPointRecord& point = *(*m_pPoints)[m_nIndex];
    const int index = static_cast<int>(m_nIndex);
    const bool normal = m_nMode == kTrackModeNormal;
    // A point without a valid fix draws nothing, yet the index still moves past it. First wins
    // over last, and last over parked; these get a marker of their own under the point's index.
    if (IsGpsFixValid(point.gps)) {
        // Without the moving marker only a parked point's kind matters: no status texts are built.
        const int kind = index == m_nFirstValid ? kKindFirst
                         : index == m_nLastValid ? kKindLast
                         : normal               ? GetPointKind(point)
                         : IsTrackPointParked(point) ? kKindParked
                                                     : kKindNormal;
        if (kind == kKindParked || kind == kKindFirst || kind == kKindLast) {
            m_pMap->InsertMarker(index);
            m_pMap->UpdateMarker(index, point, kind);
            if (index == m_nFirstValid) {
                m_pMap->SelectMarker(index);
                m_pMap->ShowPoint(point, false);
            }
        } else if (normal) {
            m_pMap->UpdateMarker(kMovingMarker, point, kind);
            m_pMap->ShowPoint(point, true);
        }
    }
    // Fast mode moves the slider once a slice.
    if (normal) {
        m_pSink->PostToHost(kTrackPosition, m_nIndex, reinterpret_cast<LPARAM>(&point));
        m_pSink->SetPosition(index);
    }
    ++m_nIndex;
}

// Hands over the next batch once the played index has caught up with the push cursor: index 0
// pushes points 0 to 999, and nothing more goes out until index 1000. After a slider jump to 3500
// with the cursor at 1000, steps 3500, 3501 and 3502 push a batch each until the cursor, at 4000,
// is ahead again.
void CTrackPlayer::PushPendingPoints()
{
    if (static_cast<int>(m_nIndex) < m_nFirstValid || m_nPushIndex > m_nIndex || m_nPushIndex >= m_nTotal)
        return;
    const auto& points = *m_pPoints;
    const size_t end = std::min(m_nPushIndex + kPushBatch, points.size());
    for (size_t i = m_nPushIndex; i < end; ++i) {
        if (IsGpsFixValid(points[i]->gps))
            m_pMap->PushPoint(*points[i]);
    }
    m_nPushIndex = end;
    // Fast mode draws the line once, at its end: the map is not repainted with a longer line after
    // every slice.
    if (!m_bFastRun)
        m_pMap->DrawPoints();
    m_pSink->PostToHost(kTrackPushed, end, 0);
}

void CTrackPlayer::PlayAll()
{
    m_pSink->PostToHost(kTrackBusy, 1, 0);
    m_nPlayState = kTrackStatePlaying;
    m_nIndex = 0;
    m_bFastRun = true;
    m_pSink->UpdateControls();
    m_pMap->HoldMapDrawing(true);
    PlayFastSlice();
}

// One slice of fast mode; the step timer brings the next, as a timer comes only when the window has
// nothing else waiting. The last slice ends the playback.
void CTrackPlayer::PlayFastSlice()
{
    const auto& points = *m_pPoints;
    const ULONGLONG start = ::GetTickCount64();
    for (size_t n = 0; m_nIndex < points.size(); ++n) {
        // The clock is read once in 256 steps, first after 255, so even a slow slice makes
        // headway. If time allows, 12000 points take slices of 5000, 5000 and 2000.
        if (n == kFastSlice || (n % 256 == 255 && ::GetTickCount64() - start >= kFastSliceMs)) {
            m_pSink->SetPosition(static_cast<int>(m_nIndex) - 1);
            m_pSink->StartStepTimer(kFastSliceGapMs);
            return;
        }
        PlayStep();
    }
    // Cleared before StopPlayback is called, which would otherwise take the run as cut short and
    // draw and release the map a second time.
    m_bFastRun = false;
    m_pSink->StopStepTimer();
    m_pMap->DrawPoints();
    m_pMap->HoldMapDrawing(false);
    const size_t count = points.size();
    if (count > 0)
        m_pSink->PostToHost(kTrackPosition, count - 1, reinterpret_cast<LPARAM>(points[count - 1]));
    StopPlayback();
    m_pSink->PostToHost(kTrackBusy, 0, 0);
}

void CTrackPlayer::SelectPoint(size_t index)
{
    if (index >= m_pPoints->size() || !m_bTrack)
        return;
    const TrackPointRecord& point = *(*m_pPoints)[index];
    m_pMap->UpdateMarker(kMovingMarker, point, GetPointKind(point));
    m_pMap->SelectMarker(-1);
    if (IsGpsFixValid(point.gps))
        m_pMap->ShowPoint(point, true);
}

void CTrackPlayer::SetSpeed(int position)
{
    if (position < 1)
        position = 1;
    const UINT interval = 1000 / position;
    if (interval == m_nInterval)
        return;
    m_nInterval = interval;
    // During a fast run the timer carries the gap between slices; the new interval waits for the
    // next normal play.
    if (m_nPlayState == kTrackStatePlaying && !m_bFastRun)
        m_pSink->StartStepTimer(m_nInterval);
}

void CTrackPlayer::SetPosition(int position)
{
    if (position < 0)
        position = 0;
    // Fast mode's line is drawn whole: a drag does not skip part of it.
    if (m_bFastRun)
        return;
    if (m_nPlayState != kTrackStatePlaying) {
        m_nIndex = position;
        return;
    }
    m_pSink->StopStepTimer();
    const size_t count = m_pPoints->size();
    // A drag past the received points lands on the last one: 500 with 300 points gives 299.
    // Exactly 300 is kept, and the next tick ends or waits.
    m_nIndex = static_cast<size_t>(position) > count && count > 0 ? count - 1 : position;
    m_pSink->StartStepTimer(m_nInterval);
}

void CTrackPlayer::DeleteMapTrack()
{
    if (m_bTrack) {
        m_pMap->DeleteTrack();
        m_bTrack = false;
    }
    // A new map track starts empty, so it has to be fed from the first point again.
    m_nPushIndex = 0;
}

void CTrackPlayer::EnsureMapTrack()
{
    if (m_bTrack)
        return;
    m_pMap->InsertTrack();
    m_bTrack = true;
}
