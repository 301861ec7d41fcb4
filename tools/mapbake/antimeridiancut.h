#pragma once
// world-atlas's rings are drawn on the sphere: an edge may cross longitude 180 (a jump from +180 to -180),
// and Antarctica's ring winds round the pole. The map is flat, so rings are cut there into pieces that
// each stay inside -180..180: a ring is unwrapped into continuous longitudes, closed over the pole when it
// winds round one, then clipped to the world once for every 360-degree shift that overlaps it. Lines are
// broken where they cross.
#include <vector>
#include "topology.h"

class CAntimeridianCut {
public:
    static void CutRing(const BakeLine& ring, std::vector<BakeLine>& pieces);
    static void CutLine(const BakeLine& line, std::vector<BakeLine>& pieces);

private:
    static BakeLine Unwrap(const BakeLine& line);
    // Keeps the part of a closed ring on one side of the meridian x (keepEast: x and east of it).
    static BakeLine Clip(const BakeLine& ring, double x, bool keepEast);
};
