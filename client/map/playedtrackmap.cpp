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
    CString status, alarm, extra;
    CMapVehicleTexts::Get().BuildVehicleStatusText(point.gps, CDevStore::GetInstance().FindById(m_nVehicle), status,
                                                   alarm, extra);
    return !alarm.IsEmpty();
}

int CPlayedTrackMap::GetIconKind()
{
    CDevBase* device = CDevStore::GetInstance().FindById(m_nVehicle);
    return device ? device->GetIconKind() : 0;
}

void CPlayedTrackMap::InsertTrack()
{
    if (!m_hMap && m_pMapView)
        m_hMap = m_pMapView->GetMapHandle();
    m_hTrack = nullptr;
    Geoboard().MAP_TKInsertTrack(m_hMap, &m_hTrack);
    Geoboard().MAP_TKInsertMarker(m_hTrack, CTrackPlayer::kMovingMarker, GetIconKind());
}

void CPlayedTrackMap::DeleteTrack()
{
    if (m_hTrack)
        Geoboard().MAP_TKDeleteTrack(m_hTrack);
    m_hTrack = nullptr;
}

void CPlayedTrackMap::PushPoint(const TrackPointRecord& point)
{
    Geoboard().MAP_TKPushPoint(m_hTrack, FormatGpsLongitude(point.gps), FormatGpsLatitude(point.gps));
}

void CPlayedTrackMap::DrawPoints() { Geoboard().MAP_TKDrawPoint(m_hTrack); }

void CPlayedTrackMap::InsertMarker(int id) { Geoboard().MAP_TKInsertMarker(m_hTrack, id, GetIconKind()); }

void CPlayedTrackMap::UpdateMarker(int id, const TrackPointRecord& point, int kind)
{
    CDevBase* device = CDevStore::GetInstance().FindById(m_nVehicle);
    CString parking;
    if (kind == CTrackPlayer::kKindParked)
        parking.Format(LangText(39634), GetTrackParkedSeconds(point));
    const bool emphasis = kind == CTrackPlayer::kKindParked || kind == CTrackPlayer::kKindFirst ||
                          kind == CTrackPlayer::kKindLast;
    const std::vector<TrackPointRecord*>& kept = *m_pKept;
    const double fromFirstKm = kept.empty() ? 0.0 : GetTrackMileageFromFirstKm(*kept.front(), point);
    const CString popup = CMapVehicleTexts::Get().BuildVehiclePopupHtml(point.gps, device, 1, fromFirstKm,
                                                                        m_bRecomputed ? 1 : 0);
    Geoboard().MAP_TKUpdateMarker(
        m_hTrack, id, device ? device->GetName().GetString() : L"", FormatGpsLongitude(point.gps),
        FormatGpsLatitude(point.gps), GetCompassSector(static_cast<int>(GetTrackHeading(point))), kind, parking, popup,
        emphasis ? 1 : 0, FormatGpsSpeedAndDirection(point.gps), FormatSystemTime(UnpackDateTime(point.gps.nValue0)));
}

void CPlayedTrackMap::SelectMarker(int id) { Geoboard().MAP_TKSelectMarker(m_hTrack, id); }

// Each marker of a slice would repaint the whole map between slices: the page's map is held instead.
void CPlayedTrackMap::HoldMapDrawing(bool hold)
{
    HWND view = m_pMapView ? m_pMapView->GetSafeHwnd() : nullptr;
    if (!view || !::IsWindow(view))
        return;
    ::SendMessageW(view, WM_SETREDRAW, hold ? FALSE : TRUE, 0);
    if (!hold)
        ::RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void CPlayedTrackMap::ShowPoint(const TrackPointRecord& point, bool keepInSight)
{
    if (m_hMap)
        Geoboard().MAP_SetCenter(m_hMap, FormatGpsLongitude(point.gps), FormatGpsLatitude(point.gps),
                                 GB_CENTER_KEEP_ZOOM, keepInSight ? GB_CENTER_IF_OUTSIDE : 0);
}
