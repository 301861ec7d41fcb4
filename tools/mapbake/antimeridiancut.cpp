/*
 * Cuts rings and lines given in degrees at the ±180 meridian, so that what it appends to the
 * caller's list stays on a map running from -180 to 180. Rings are first made continuous in
 * longitude, then clipped against both map edges in shifted copies; lines are split directly at
 * each crossing edge.
 */
#include "antimeridiancut.h"
#include <algorithm>
#include <cmath>

// A jump over 180 degrees between neighbours is read as a crossing, so 179, -179 becomes 179, 181.
// Results may leave the ±180 range.
BakeLine CAntimeridianCut::Unwrap(const BakeLine& line)
{
    BakeLine out;
    double shift = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (i > 0) {
            double step = line[i].dLon - line[i - 1].dLon;
            if (step > 180)
                shift -= 360;
            else if (step < -180)
                shift += 360;
        }
        out.push_back({line[i].dLon + shift, line[i].dLat});
    }
    return out;
}

// Expects a closed ring, first point repeated last: the loop emits only each edge's start, and the
// closing point is added again at the end.
BakeLine CAntimeridianCut::Clip(const BakeLine& ring, double x, bool keepEast)
{
    BakeLine out;
    auto inside = [&](const BakePoint& p) { return keepEast ? p.dLon >= x : p.dLon <= x; };
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const BakePoint& a = ring[i];
        const BakePoint& b = ring[i + 1];
        bool aIn = inside(a), bIn = inside(b);
        if (aIn)
            out.push_back(a);
        if (aIn != bIn) {
            // The ends lie on different sides of x, so the divisor cannot be zero.
            double t = (x - a.dLon) / (b.dLon - a.dLon);
            out.push_back({x, a.dLat + t * (b.dLat - a.dLat)});
        }
    }
    if (!out.empty())
        out.push_back(out.front());
    return out;
}

void CAntimeridianCut::CutRing(const BakeLine& ring, std::vector<BakeLine>& pieces)
{
    if (ring.size() < 4)
        return;
    BakeLine flat = Unwrap(ring);
    // For a closed ring this is about 0, or ±360 when it circles a pole.
    double winding = flat.back().dLon - flat.front().dLon;
    if (std::fabs(winding) > 180) {
        // Round a pole: close the ring along the pole's own latitude line.
        double mean = 0;
        for (const BakePoint& p : flat)
            mean += p.dLat;
        double pole = mean < 0 ? -90 : 90;
        BakePoint first = flat.front();
        flat.push_back({flat.back().dLon, pole});
        flat.push_back({first.dLon, pole});
        flat.push_back(first);
    }
    double low = flat.front().dLon, high = low;
    for (const BakePoint& p : flat) {
        low = std::min(low, p.dLon);
        high = std::max(high, p.dLon);
    }
    // A ring spanning 170 to 190 yields 170 to 180 at k = 0 and -180 to -170 at k = -1.
    for (int k = -2; k <= 2; ++k) {
        double offset = 360.0 * k;
        if (high + offset <= -180 || low + offset >= 180)
            continue;
        BakeLine shifted = flat;
        for (BakePoint& p : shifted)
            p.dLon += offset;
        BakeLine piece = Clip(Clip(shifted, -180, true), 180, false);
        if (piece.size() >= 4)
            pieces.push_back(std::move(piece));
    }
}

void CAntimeridianCut::CutLine(const BakeLine& line, std::vector<BakeLine>& pieces)
{
    BakeLine current;
    for (size_t i = 0; i < line.size(); ++i) {
        if (i > 0) {
            const BakePoint& a = line[i - 1];
            const BakePoint& b = line[i];
            double step = b.dLon - a.dLon;
            if (std::fabs(step) > 180) {
                // Where the edge meets the edge of the world, in continuous longitudes.
                double edge = step < 0 ? 180 : -180;
                double bLon = b.dLon + (step < 0 ? 360 : -360);
                // From 179 to -179, bLon is 181 and t is 0.5; a step of exactly 360 would
                // otherwise divide by zero.
                double t = bLon == a.dLon ? 0 : (edge - a.dLon) / (bLon - a.dLon);
                double lat = a.dLat + t * (b.dLat - a.dLat);
                current.push_back({edge, lat});
                if (current.size() >= 2)
                    pieces.push_back(std::move(current));
                current.clear();
                current.push_back({-edge, lat});
            }
        }
        current.push_back(line[i]);
    }
    if (current.size() >= 2)
        pieces.push_back(std::move(current));
}
