#include "map/trackjumpfilter.h"
#include "map/gpsdatafiles.h"
#include "uiformat.h"

int CTrackJumpFilter::DistanceMetres(const TrackPointRecord& a, const TrackPointRecord& b)
{
    return static_cast<int>(
        CGpsDataFiles::Distance(a.gps.nLongitude, a.gps.nLatitude, b.gps.nLongitude, b.gps.nLatitude) + 0.5);
}

bool CTrackJumpFilter::IsTrackFix(const GpsBlock& gps)
{
    return IsGpsFixValid(gps) && gps.nLatitude >= -90000000 && gps.nLatitude <= 90000000 &&
           gps.nLongitude >= -180000000 && gps.nLongitude <= 180000000;
}

CTrackJumpFilter::Verdict CTrackJumpFilter::AcceptPoint(TrackPointRecord* point, const KeptNotice& onReleased)
{
    if (m_kept.size() < 2) {
        m_bPlaceConfirmed = !m_kept.empty() && DistanceMetres(*m_kept.back(), *point) <= kNearMetres;
        m_kept.push_back(point);
        return kAccepted;
    }
    const int d = DistanceMetres(*m_kept.back(), *point);
    if (d <= kNearMetres) {
        DropHeld();
        m_kept.push_back(point);
        m_bPlaceConfirmed = true;
        return kAccepted;
    }
    if (d >= kFarMetres && m_bPlaceConfirmed) {
        DropHeld();
        return kRejected;
    }
    if (m_held.empty()) {
        m_held.push_back(point);
        return kHeld;
    }
    if (DistanceMetres(*m_held.back(), *point) >= kNearMetres) {
        DropHeld();
        return kRejected;
    }
    m_held.push_back(point);
    if (m_held.size() > kConfirmCount) {
        std::vector<TrackPointRecord*> released;
        released.swap(m_held);
        for (TrackPointRecord* held : released) {
            m_kept.push_back(held);
            if (onReleased)
                onReleased(held);
        }
        m_bPlaceConfirmed = true;
    }
    return kHeld;
}

void CTrackJumpFilter::DropHeld()
{
    for (TrackPointRecord* held : m_held)
        m_pPool->GiveBack(held);
    m_held.clear();
}

void CTrackJumpFilter::ReleaseAll()
{
    for (TrackPointRecord* kept : m_kept)
        m_pPool->GiveBack(kept);
    m_kept.clear();
    DropHeld();
    m_bPlaceConfirmed = false;
}
