/*
 * Draws one track through the Geoboard calls, or remembers what was asked until the map can take
 * it. InsertTrack sets m_bWanted and tries to make the track; while there is no handle, Waits() is
 * true and the drawing methods store their arguments instead of calling the map. OnMapStarted then
 * replays points, line, markers, selection and view, in that order. The waiting lists hold plain
 * pointers to the caller's points, so those must live until the replay or DeleteTrack.
 */
#include "map/playedtrackmap.h"
#include "core/langtext.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "map/dlgmapview.h"
#include "map/geoboardcalls.h"
#include "map/mapeventlinks.h"
#include "map/trackplaybackrules.h"
#include "map/trackpoints.h"
#include "timeutil.h"
#include "uiformat.h"

CPlayedTrackMap::CPlayedTrackMap(const std::vector<TrackPointRecord*>* kept)
    : m_pKept(kept), m_pMapView(nullptr), m_hMap(nullptr), m_hTrack(nullptr), m_nVehicle(0), m_bRecomputed(false)
{
}

bool CPlayedTrackMap::HasAlarmText(const TrackPointRecord& point)
{
    // The three texts are built together; here only the alarm text decides.
    CString status, alarm, extra;
    CMapVehicleTexts::Get().BuildVehicleStatusText(point.gps, CDevStore::GetInstance().FindById(m_nVehicle), status,
                                                   alarm, extra);
    return !alarm.IsEmpty();
}

void CPlayedTrackMap::SetMapView(CDlgMapView* view)
{
    m_pMapView = view;
    if (view)
        view->SetOnMapLoaded([this] { OnMapStarted(); });
}

int CPlayedTrackMap::GetIconKind()
{
    CDevBase* device = CDevStore::GetInstance().FindById(m_nVehicle);
    return device ? device->GetIconKind() : 0;
}

void CPlayedTrackMap::InsertTrack()
{
    m_bWanted = true;
    MakeMapTrack();
}

bool CPlayedTrackMap::MakeMapTrack()
{
    // The handle is kept once obtained. While it is still null, the next attempt asks the view
    // again, which is how a map that started late is picked up.
    if (!m_hMap && m_pMapView)
        m_hMap = m_pMapView->GetMapHandle();
    m_hTrack = nullptr;
    // A non-zero result and a null handle both count as failure. m_hTrack must then stay null,
    // because Waits() takes that as the sign to keep storing calls.
    if (Geoboard().MAP_TKInsertTrack(m_hMap, &m_hTrack) != 0 || !m_hTrack) {
        m_hTrack = nullptr;
        return false;
    }
    // The moving marker is made together with the track, so it exists before the first
    // UpdateMarker for it.
    Geoboard().MAP_TKInsertMarker(m_hTrack, CTrackPlayer::kMovingMarker, GetIconKind());
    return true;
}

void CPlayedTrackMap::DeleteTrack()
{
    // Deleting also forgets everything waiting; otherwise a map starting later would bring back a
    // track that is no longer wanted.
    if (m_hTrack)
        Geoboard().MAP_TKDeleteTrack(m_hTrack);
    m_hTrack = nullptr;
    m_bWanted = false;
    m_waitingPoints.clear();
    m_waitingMarkers.clear();
    m_bWaitingSelect = false;
    m_pWaitingShow = nullptr;
}

void CPlayedTrackMap::OnMapStarted()
{
    // Success here makes Waits() false, so the calls below reach the map instead of adding to the
    // lists being walked. On failure the lists stay as they are for another start.
    if (!Waits() || !MakeMapTrack())
        return;
    for (const TrackPointRecord* point : m_waitingPoints)
        PushPoint(*point);
    if (!m_waitingPoints.empty())
        DrawPoints();
    for (const auto& marker : m_waitingMarkers) {
        // MakeMapTrack has already inserted the moving marker, so inserting it here would be a
        // second time.
        if (marker.first != CTrackPlayer::kMovingMarker)
            InsertMarker(marker.first);
        // A null point means the marker was inserted but not yet given a position.
        if (marker.second.point)
            UpdateMarker(marker.first, *marker.second.point, marker.second.kind);
    }
    if (m_bWaitingSelect)
        SelectMarker(m_nWaitingSelect);
    // The view goes last, to the one point remembered, rather than following each stored point.
    if (m_pWaitingShow)
        ShowPoint(*m_pWaitingShow, false);
    m_waitingPoints.clear();
    m_waitingMarkers.clear();
    m_bWaitingSelect = false;
    m_pWaitingShow = nullptr;
}

void CPlayedTrackMap::PushPoint(const TrackPointRecord& point)
{
    if (Waits())
        m_waitingPoints.push_back(&point);
    else
        Geoboard().MAP_TKPushPoint(m_hTrack, FormatGpsLongitude(point.gps), FormatGpsLatitude(point.gps));
}

void CPlayedTrackMap::DrawPoints()
{
    if (!Waits())
        Geoboard().MAP_TKDrawPoint(m_hTrack);
}

void CPlayedTrackMap::InsertMarker(int id)
{
    // emplace leaves an existing entry alone, so an insert that follows an update does not wipe
    // the waiting point.
    if (Waits())
        m_waitingMarkers.emplace(id, WaitingMarker{nullptr, 0});
    else
        Geoboard().MAP_TKInsertMarker(m_hTrack, id, GetIconKind());
}

void CPlayedTrackMap::UpdateMarker(int id, const TrackPointRecord& point, int kind)
{
    // A later update of the same marker replaces the earlier one: only its last position and kind
    // are replayed.
    if (Waits()) {
        m_waitingMarkers[id] = WaitingMarker{&point, kind};
        return;
    }
    CDevBase* device = CDevStore::GetInstance().FindById(m_nVehicle);
    CString parking;
    if (kind == CTrackPlayer::kKindParked)
        parking.Format(LangText(39634), GetTrackParkedSeconds(point));
    const bool emphasis = kind == CTrackPlayer::kKindParked || kind == CTrackPlayer::kKindFirst ||
                          kind == CTrackPlayer::kKindLast;
    // The popup's distance counts from the first kept point, read from the owner's list at the
    // time of the call; with an empty list it is 0.
    const std::vector<TrackPointRecord*>& kept = *m_pKept;
    const double fromFirstKm = kept.empty() ? 0.0 : GetTrackMileageFromFirstKm(*kept.front(), point);
    const CString popup = CMapVehicleTexts::Get().BuildVehiclePopupHtml(point.gps, device, 1, fromFirstKm,
                                                                        m_bRecomputed ? 1 : 0);
    // A vehicle missing from the store still gets its marker, with an empty name.
    Geoboard().MAP_TKUpdateMarker(
        m_hTrack, id, device ? device->GetName().GetString() : L"", FormatGpsLongitude(point.gps),
        FormatGpsLatitude(point.gps), GetCompassSector(static_cast<int>(GetTrackHeading(point))), kind, parking, popup,
        emphasis ? 1 : 0, FormatGpsSpeedAndDirection(point.gps), FormatSystemTime(UnpackDateTime(point.gps.nValue0)));
}

void CPlayedTrackMap::SelectMarker(int id)
{
    if (!Waits()) {
        Geoboard().MAP_TKSelectMarker(m_hTrack, id);
        return;
    }
    m_bWaitingSelect = true;
    m_nWaitingSelect = id;
}

// Each marker of a slice would repaint the whole map between slices: the page's map is held instead.
void CPlayedTrackMap::HoldMapDrawing(bool hold)
{
    HWND view = m_pMapView ? m_pMapView->GetSafeHwnd() : nullptr;
    // The view's window may not exist yet or may already be destroyed; there is then no drawing to
    // hold.
    if (!view || !::IsWindow(view))
        return;
    ::SendMessageW(view, WM_SETREDRAW, hold ? FALSE : TRUE, 0);
    // Turning WM_SETREDRAW back on does not paint what was missed meanwhile, so the window and its
    // children are invalidated as a whole. Each hold must be followed by a call with false, or the
    // map stays frozen.
    if (!hold)
        ::RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// keepInSight is not remembered while waiting: the replay passes false, so the first view is
// centred without GB_CENTER_IF_OUTSIDE.
void CPlayedTrackMap::ShowPoint(const TrackPointRecord& point, bool keepInSight)
{
    // Once on the map, the view goes to the latest point shown meanwhile.
    if (Waits())
        m_pWaitingShow = &point;
    else if (m_hMap)
        Geoboard().MAP_SetCenter(m_hMap, FormatGpsLongitude(point.gps), FormatGpsLatitude(point.gps),
                                 GB_CENTER_KEEP_ZOOM, keepInSight ? GB_CENTER_IF_OUTSIDE : 0);
}
