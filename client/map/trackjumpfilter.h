#pragma once
#include <cstdint>
#include <functional>
#include <vector>
#include "map/trackpointpool.h"

// The kept points of a track and the filter that keeps impossible positions out of them. Two points
// agree when the vehicle could have gone from one to the other: no faster than kTopSpeedKmh over the
// time between their stamps, or within kNearMetres whatever the stamps say (equal or missing stamps,
// a receiver's scatter). A point that agrees with the last kept one is kept. Any other is held in a
// run of points that agree with each other; a run of more than kConfirmCount points outvotes the
// place the track was at (a real move the stamps cannot vouch for, such as a long gap), and is kept
// in order. Until the first such run, nothing is kept: a wild or stale first point cannot turn the
// rest of the track away. Runs that nothing confirmed are dropped. Buffers the filter lets go return
// to the pool at once.
class CTrackJumpFilter {
public:
    // Within this distance two points always agree.
    static constexpr int kNearMetres = 1000;
    // No road vehicle goes this fast: a move that would need more is a wrong position.
    static constexpr int kTopSpeedKmh = 300;
    // More points than this agreeing with each other are taken as where the vehicle is.
    static constexpr size_t kConfirmCount = 5;
    // Runs held at once; beyond them the oldest is dropped, so a stream of scattered points costs a
    // bounded few buffers.
    static constexpr size_t kMaxRuns = 8;

    explicit CTrackJumpFilter(CTrackPointPool* pool) : m_pPool(pool) {}
    CTrackJumpFilter(const CTrackJumpFilter&) = delete;
    CTrackJumpFilter& operator=(const CTrackJumpFilter&) = delete;

    // Called for each held point as it moves into the kept list, in order.
    using KeptNotice = std::function<void(TrackPointRecord*)>;
    enum Verdict {
        kAccepted,  // appended to the kept points
        kHeld,      // the filter has it (held, or already released with the others)
        kRejected,  // the buffer stays with the caller
    };

    Verdict AcceptPoint(TrackPointRecord* point, const KeptNotice& onReleased);
    // The track has ended: with nothing kept yet, the longest run of at least two agreeing points
    // (the latest of equals) is kept; every other held point goes back to the pool.
    void Finish(const KeptNotice& onReleased);
    // The held points go back to the pool.
    void DropHeld();
    // Every kept point, then every held point, back to the pool.
    void ReleaseAll();
    // Appends without filtering (a stored track).
    void Append(TrackPointRecord* point) { m_kept.push_back(point); }

    const std::vector<TrackPointRecord*>& GetKept() const { return m_kept; }
    size_t GetHeldCount() const;

    // Whole metres between two points' positions.
    static int DistanceMetres(const TrackPointRecord& a, const TrackPointRecord& b);
    // Whether the vehicle could be at both points (see the class).
    static bool Agree(const TrackPointRecord& a, const TrackPointRecord& b);
    // Seconds since 2000 of a point's stamp; -1 when it holds no date.
    static int64_t StampSeconds(const TrackPointRecord& point);
    // A position a track can hold: a fix (IsGpsFixValid) at a latitude within 90 degrees and a
    // longitude within 180 degrees either way; anything beyond is no place on earth.
    static bool IsTrackFix(const GpsBlock& gps);

private:
    void Release(std::vector<TrackPointRecord*>& run, const KeptNotice& onReleased);

    CTrackPointPool* m_pPool;
    std::vector<TrackPointRecord*> m_kept;
    // Runs of held points, oldest first, each in arrival order.
    std::vector<std::vector<TrackPointRecord*>> m_runs;
};
