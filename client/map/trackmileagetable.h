#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <vector>
#include "cstring.h"
#include "map/trackpointrecord.h"

// The mileage of each kept track point as the detail list shows it, carried once per point in point
// order as the points arrive, so the order in which a virtual list asks for its rows never changes a
// text. An odometer that goes back adds nothing: the carried value stays and counts on from the lower
// reading. While the readings never fall, the carried value is the reading itself. Main thread.
class CTrackMileageTable {
public:
    // The kept point at an index, or null past the last one.
    using PointAt = std::function<const TrackPointRecord*(int)>;

    void Clear();
    // Carries the table through every point up to `index` (all of them for -1) not carried yet. A
    // point that is no longer the one carried at its index (the track was replaced) starts it anew.
    void Extend(int index, const PointAt& pointAt);
    int GetCount() const { return static_cast<int>(m_rows.size()); }
    // Metres, -1 for a row not carried.
    int64_t GetCarried(int index) const;

    // Mode 1: the point's own reading with its unit. Mode 0: "trip/total", the trip (carried less the
    // start) without unit and the carried total with it. Kilometres in, the user's unit out.
    static CString FormatMileage(int mode, double ownKm, double carriedKm, double startKm);

private:
    struct Row {
        const TrackPointRecord* pPoint;
        uint32_t nReading;
        int64_t nCarried;
    };
    std::vector<Row> m_rows;
};
