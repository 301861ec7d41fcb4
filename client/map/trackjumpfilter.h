#pragma once
#include <functional>
#include <vector>
#include "map/trackpointpool.h"

// The kept points of a track and the filter that keeps position jumps out of them. A point far
// from the last kept one is held until enough close neighbours confirm it; a lone far point, or one
// beyond any plausible jump from a place the track has confirmed, is dropped. The first two points
// are kept however far apart, but neither is trusted as a place until a neighbour confirms it: one
// wild point among them cannot turn the rest of the track away. Buffers the filter lets go return to
// the pool at once.
class CTrackJumpFilter {
public:
    static constexpr int kNearMetres = 1000;
    static constexpr int kFarMetres = 10000;
    // More held points than this are taken as a real move.
    static constexpr size_t kConfirmCount = 5;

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
    // The held points go back to the pool.
    void DropHeld();
    // Every kept point, then every held point, back to the pool.
    void ReleaseAll();
    // Appends without filtering (a stored track).
    void Append(TrackPointRecord* point) { m_kept.push_back(point); }

    const std::vector<TrackPointRecord*>& GetKept() const { return m_kept; }
    size_t GetHeldCount() const { return m_held.size(); }

    // Whole metres between two points' positions.
    static int DistanceMetres(const TrackPointRecord& a, const TrackPointRecord& b);
    // A position a track can hold: a fix (IsGpsFixValid) at a latitude within 90 degrees and a
    // longitude within 180 degrees either way; anything beyond is no place on earth.
    static bool IsTrackFix(const GpsBlock& gps);

private:
    CTrackPointPool* m_pPool;
    std::vector<TrackPointRecord*> m_kept;
    std::vector<TrackPointRecord*> m_held;
    // The last kept point lies where a neighbour within kNearMetres, or a confirmed run of held
    // points, put it; until then a point beyond kFarMetres from it is held, not dropped.
    bool m_bPlaceConfirmed = false;
};
