#pragma once
#include <windows.h>
#include <map>
#include <vector>
#include "geoboard.h"
#include "map/trackplayer.h"
#include "map/trackpointrecord.h"

class CDlgMapView;

// The played track on the track page's map: its line, its markers with the vehicle's popups, and the
// map brought to the played point. The points belong to the owner; this reads them through the
// pointer it was given. Main thread only. A track played before the page's map has started is kept
// here and put on the map once it has: the page's map starts after the preview page's.
class CPlayedTrackMap : public ITrackMapSink {
public:
    explicit CPlayedTrackMap(const std::vector<TrackPointRecord*>* kept);

    // Before the first track; the map handle is taken from it on first use.
    void SetMapView(CDlgMapView* view);
    // The vehicle whose name, icon and texts the markers show.
    void SetVehicle(int deviceId) { m_nVehicle = deviceId; }
    // Whether the points' mileage was recomputed from their positions (a stored track).
    void SetRecomputed(bool recomputed) { m_bRecomputed = recomputed; }

    bool HasAlarmText(const TrackPointRecord& point) override;
    void InsertTrack() override;
    void DeleteTrack() override;
    void PushPoint(const TrackPointRecord& point) override;
    void DrawPoints() override;
    void InsertMarker(int id) override;
    void UpdateMarker(int id, const TrackPointRecord& point, int kind) override;
    void SelectMarker(int id) override;
    void ShowPoint(const TrackPointRecord& point, bool keepInSight) override;
    void HoldMapDrawing(bool hold) override;

    // The page's map has started: a track played meanwhile goes onto it.
    void OnMapStarted();

private:
    struct WaitingMarker {
        const TrackPointRecord* point;
        int kind;
    };
    int GetIconKind();
    bool MakeMapTrack();
    bool Waits() const { return m_bWanted && !m_hTrack; }

    // The track asked for while the map had none: its points, markers, selection and shown point.
    bool m_bWanted = false;
    std::vector<const TrackPointRecord*> m_waitingPoints;
    std::map<int, WaitingMarker> m_waitingMarkers;
    bool m_bWaitingSelect = false;
    int m_nWaitingSelect = -1;
    const TrackPointRecord* m_pWaitingShow = nullptr;

    const std::vector<TrackPointRecord*>* m_pKept;
    CDlgMapView* m_pMapView;
    GB_HMAP m_hMap;
    GB_HTRACK m_hTrack;
    int m_nVehicle;
    bool m_bRecomputed;
};
