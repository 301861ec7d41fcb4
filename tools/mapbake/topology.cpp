/*
 * Reads a TopoJSON document, turns its shared arcs into lines of points, and builds polygon rings
 * by joining those arcs. Load has to succeed first; a caller can then take a named object's
 * geometries from Geometries and pass each to Rings, which calls Ring for every index list. The
 * parsed document stays in m_document because Geometries hands out pointers into it.
 */
#include "topology.h"

bool CTopology::Load(const std::string& path, std::string& error)
{
    if (!CJsonValue::ParseFile(path, m_document, error))
        return false;
    const CJsonValue* arcs = m_document.Find("arcs");
    if (m_document.StringOf("type") != "Topology" || !arcs || !arcs->IsArray()) {
        error = path + ": not a TopoJSON topology";
        return false;
    }
    double scale[2] = {1, 1}, translate[2] = {0, 0};
    const CJsonValue* transform = m_document.Find("transform");
    bool quantised = transform != nullptr;
    if (quantised) {
        const CJsonValue* s = transform->Find("scale");
        const CJsonValue* t = transform->Find("translate");
        if (!s || !t || s->Size() != 2 || t->Size() != 2) {
            error = path + ": bad transform";
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            scale[i] = (*s)[i].Number();
            translate[i] = (*t)[i].Number();
        }
    }
    m_vecArcs.clear();
    m_vecArcs.reserve(arcs->Size());
    for (const CJsonValue& arc : arcs->Items()) {
        BakeLine line;
        // The sums start anew with each arc. With scale 0.5 and translate -180, x steps of 10 and
        // 4 give -175 and -173 degrees.
        double x = 0, y = 0;
        for (const CJsonValue& position : arc.Items()) {
            if (position.Size() < 2) {
                error = path + ": bad arc position";
                return false;
            }
            if (quantised) {
                x += position[0].Number();
                y += position[1].Number();
                line.push_back({x * scale[0] + translate[0], y * scale[1] + translate[1]});
            } else {
                line.push_back({position[0].Number(), position[1].Number()});
            }
        }
        // An arc without positions still takes its slot, so that later arcs keep their index; Ring
        // refuses it.
        m_vecArcs.push_back(std::move(line));
    }
    return true;
}

// The pointer is good only while this topology lives and is not loaded again.
const CJsonValue* CTopology::Geometries(const char* object) const
{
    const CJsonValue* objects = m_document.Find("objects");
    const CJsonValue* named = objects ? objects->Find(object) : nullptr;
    const CJsonValue* geometries = named ? named->Find("geometries") : nullptr;
    return geometries && geometries->IsArray() ? geometries : nullptr;
}

bool CTopology::Ring(const CJsonValue& indices, BakeLine& ring, std::vector<size_t>* arcs) const
{
    ring.clear();
    for (const CJsonValue& item : indices.Items()) {
        long long index = static_cast<long long>(item.Number());
        // A negative index ~i is arc i walked backwards.
        bool reversed = index < 0;
        // So -1 is arc 0 and -3 is arc 2.
        size_t arc = static_cast<size_t>(reversed ? ~index : index);
        if (arc >= m_vecArcs.size() || m_vecArcs[arc].empty())
            return false;
        // Stored without the direction and once for each use, so an arc shared by two rings is
        // listed twice.
        if (arcs)
            arcs->push_back(arc);
        const BakeLine& line = m_vecArcs[arc];
        // Arcs of 3 and 4 points join into 6, the shared point being kept once.
        size_t n = line.size();
        // Each arc after the first starts where the last one ended.
        for (size_t k = ring.empty() ? 0 : 1; k < n; ++k)
            ring.push_back(reversed ? line[n - 1 - k] : line[k]);
    }
    return ring.size() >= 2;
}

bool CTopology::Rings(const CJsonValue& geometry, std::vector<BakeLine>& rings, std::vector<size_t>* arcs) const
{
    std::string type = geometry.StringOf("type");
    const CJsonValue* list = geometry.Find("arcs");
    if (type != "Polygon" && type != "MultiPolygon")
        return true;  // null geometries, points and lines carry no area
    if (!list || !list->IsArray())
        return false;
    // A Polygon's arcs are a list of rings; a MultiPolygon's are a list of such lists, hence one
    // call for each polygon below. On failure, rings and arcs keep what was appended before it.
    auto polygon = [&](const CJsonValue& ringsOfPolygon) {
        for (const CJsonValue& indices : ringsOfPolygon.Items()) {
            BakeLine ring;
            if (!Ring(indices, ring, arcs))
                return false;
            rings.push_back(std::move(ring));
        }
        return true;
    };
    if (type == "Polygon")
        return polygon(*list);
    for (const CJsonValue& each : list->Items()) {
        if (!polygon(each))
            return false;
    }
    return true;
}
