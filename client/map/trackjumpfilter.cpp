/*
 * Sorts arriving points into the kept track or into runs that wait for confirmation. AcceptPoint
 * tries the last kept point first, then the runs; Release moves a confirmed run into the track,
 * and Finish settles what is left when the track ends. A buffer handed to AcceptPoint belongs to
 * the filter from then on, in either m_kept or one run, until it goes back to m_pPool.
 */
#include "map/trackjumpfilter.h"
#include "map/gpsdatafiles.h"
#include "uiformat.h"

int CTrackJumpFilter::DistanceMetres(const TrackPointRecord& a, const TrackPointRecord& b)
{
    // Adding 0.5 before the cast rounds to the nearest metre, as a distance is not negative.
    return static_cast<int>(
        CGpsDataFiles::Distance(a.gps.nLongitude, a.gps.nLatitude, b.gps.nLongitude, b.gps.nLatitude) + 0.5);
}

bool CTrackJumpFilter::IsTrackFix(const GpsBlock& gps)
{
    return IsGpsFixValid(gps) && gps.nLatitude >= -90000000 && gps.nLatitude <= 90000000 &&
           gps.nLongitude >= -180000000 && gps.nLongitude <= 180000000;
}

int64_t CTrackJumpFilter::StampSeconds(const TrackPointRecord& point)
{
    const uint32_t packed = point.gps.nValue0;
    // The stamp packs, from the low bit up, year (6 bits), month (4), day (5), hour (5), minute
    // (6) and second (6). Five bits cannot exceed 31, so a day needs only its lower limit checked.
    // A stamp of 0 has month 0 and gives -1.
    const int year = static_cast<int>(packed & 0x3F) + 2000, month = static_cast<int>((packed >> 6) & 0xF),
              day = static_cast<int>((packed >> 10) & 0x1F), hour = static_cast<int>((packed >> 15) & 0x1F),
              minute = static_cast<int>((packed >> 20) & 0x3F), second = static_cast<int>((packed >> 26) & 0x3F);
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return -1;
    // Days since 2000-03-01 by the civil calendar (March-based years), then seconds.
    const int y = month <= 2 ? year - 1 : year, m = month <= 2 ? month + 9 : month - 3;
    // With March as month 0 the leap day falls at the end of the year, and (153 * m + 2) / 5 gives
    // the days before a month: 0 for March, 31 for April, 61 for May. Agree only subtracts two
    // results, so the starting day cancels out.
    const int64_t days = 365LL * y + y / 4 - y / 100 + y / 400 + (153 * m + 2) / 5 + day - 1;
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

bool CTrackJumpFilter::Agree(const TrackPointRecord& a, const TrackPointRecord& b)
{
    const int metres = DistanceMetres(a, b);
    if (metres <= kNearMetres)
        return true;
    const int64_t ta = StampSeconds(a), tb = StampSeconds(b);
    // Without two different stamps there is no time span to judge a speed by, so points beyond
    // kNearMetres do not agree.
    if (ta < 0 || tb < 0 || ta == tb)
        return false;
    const double seconds = static_cast<double>(ta > tb ? ta - tb : tb - ta);
    // Dividing by 3.6 turns km/h into metres per second: 60 seconds allow 60 * 300 / 3.6 = 5000
    // metres.
    return metres <= seconds * kTopSpeedKmh / 3.6;
}

size_t CTrackJumpFilter::GetHeldCount() const
{
    size_t held = 0;
    for (const auto& run : m_runs)
        held += run.size();
    return held;
}

CTrackJumpFilter::Verdict CTrackJumpFilter::AcceptPoint(TrackPointRecord* point, const KeptNotice& onReleased)
{
    // Once the track carries on from its last kept point, the held runs are taken as strays and
    // their buffers go back.
    if (!m_kept.empty() && Agree(*m_kept.back(), *point)) {
        DropHeld();
        m_kept.push_back(point);
        return kAccepted;
    }
    // The latest run it agrees with takes it; else it begins a run of its own.
    for (auto run = m_runs.rbegin(); run != m_runs.rend(); ++run) {
        // Only the run's last point is compared, so a run can follow a moving vehicle.
        if (!Agree(*run->back(), *point))
            continue;
        run->push_back(point);
        // The sixth agreeing point releases the run. Release empties m_runs, which invalidates the
        // iterator, so the loop must not go on afterwards.
        if (run->size() > kConfirmCount)
            Release(*run, onReleased);
        return kHeld;
    }
    // A ninth run pushes out the oldest; its buffers go back before the erase discards the
    // pointers to them.
    if (m_runs.size() >= kMaxRuns) {
        for (TrackPointRecord* held : m_runs.front())
            m_pPool->GiveBack(held);
        m_runs.erase(m_runs.begin());
    }
    m_runs.push_back({point});
    return kHeld;
}

// The run becomes the track's place: kept in order; the other runs are what it outvoted.
void CTrackJumpFilter::Release(std::vector<TrackPointRecord*>& run, const KeptNotice& onReleased)
{
    std::vector<TrackPointRecord*> released;
    // The swap takes the points out of m_runs. Otherwise DropHeld below would return buffers to
    // the pool that m_kept now holds.
    released.swap(run);
    for (TrackPointRecord* held : released) {
        m_kept.push_back(held);
        if (onReleased)
            onReleased(held);
    }
    DropHeld();
}

void CTrackJumpFilter::Finish(const KeptNotice& onReleased)
{
    // A track that already has kept points gains nothing here: its unconfirmed runs are dropped
    // whatever their length.
    if (m_kept.empty()) {
        std::vector<TrackPointRecord*>* best = nullptr;
        for (auto& run : m_runs)
            if (run.size() >= 2 && (!best || run.size() >= best->size()))
                best = &run;
        if (best) {
            Release(*best, onReleased);
            return;
        }
    }
    DropHeld();
}

void CTrackJumpFilter::DropHeld()
{
    for (const auto& run : m_runs)
        for (TrackPointRecord* held : run)
            m_pPool->GiveBack(held);
    m_runs.clear();
}

void CTrackJumpFilter::ReleaseAll()
{
    for (TrackPointRecord* kept : m_kept)
        m_pPool->GiveBack(kept);
    m_kept.clear();
    DropHeld();
}
