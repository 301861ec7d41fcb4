#pragma once
// A TopoJSON topology with its arcs decoded: delta-decoded when quantised, then taken through the
// transform into degrees. Geometries give their rings with the arcs stitched together.
#include <string>
#include <vector>
#include "jsonvalue.h"

struct BakePoint {
    double dLon;
    double dLat;
};
using BakeLine = std::vector<BakePoint>;

class CTopology {
public:
    bool Load(const std::string& path, std::string& error);

    const std::vector<BakeLine>& Arcs() const { return m_vecArcs; }
    // The geometries of a named GeometryCollection object; null when it is absent.
    const CJsonValue* Geometries(const char* object) const;
    // Appends the closed rings of a Polygon or MultiPolygon; `arcs` gets each arc index it used.
    // False on a malformed geometry or an arc index out of range.
    bool Rings(const CJsonValue& geometry, std::vector<BakeLine>& rings, std::vector<size_t>* arcs = nullptr) const;

private:
    bool Ring(const CJsonValue& indices, BakeLine& ring, std::vector<size_t>* arcs) const;

    CJsonValue m_document;
    std::vector<BakeLine> m_vecArcs;
};
