#pragma once
#include <windows.h>
#include <vector>
#include "geoboard.h"
#include "map/trackplayer.h"
#include "map/trackpointrecord.h"

class CDlgMapView;

// The played track on the track page's map: its line, its markers with the vehicle's popups, and the
// map brought to the played point. The points belong to the owner; this reads them through the
// pointer it was given. Main thread only.
class CPlayedTrackMap : public ITrackMapSink {
public:
    explicit CPlayedTrackMap(const std::vector<TrackPointRecord*>* kept);

    // Before the first track; the map handle is taken from it on first use.
    void SetMapView(CDlgMapView* view) { m_pMapView = view; }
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

private:
    int GetIconKind();

    const std::vector<TrackPointRecord*>* m_pKept;
    CDlgMapView* m_pMapView;
    GB_HMAP m_hMap;
    GB_HTRACK m_hTrack;
    int m_nVehicle;
    bool m_bRecomputed;
};
