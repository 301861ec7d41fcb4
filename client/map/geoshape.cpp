/*
 * Decides whether a position lies inside a polygon or a circle, and lends out the shape objects
 * that do so. Polygons are projected to plane metres and tested by counting edge crossings;
 * circles compare a great-circle distance with their radius. Shapes come from one locked pool per
 * kind, are set up by the borrower, and go back through Give, which clears them for the next one.
 */
#include "map/geoshape.h"
#include <cmath>
#include <deque>
#include <memory>
#include <new>
#include "lock.h"

namespace {
// The degree-to-radian factor every conversion of this module uses.
const double kRadiansPerDegree = 0.017453293005625408;
const double kEarthRadiusMetres = 6378.137 * 1000;

// a is the semi-major axis in metres, e2 and ep2 the squares of the first and second eccentricity.
// The three belong together: ep2 is e2 / (1 - e2).
struct Ellipsoid {
    double a, e2, ep2;
};

Ellipsoid EllipsoidOf(int kind)
{
    switch (kind) {
    case 1:
        return {6378245, 0.006693421622966, 0.006738525414683};
    case 2:
        return {6378140, 0.006694384999588, 0.006739501819473};
    // Any other kind lands here, including the 0 that the polygons pass.
    default:
        return {6378137, 0.0066943799013, 0.00673949674227};
    }
}

// One pool per kind: the shapes it ever made and the free ones.
class CShapeKindPool {
public:
    explicit CShapeKindPool(int kind) : m_nKind(kind)
    {
        CAutoLock guard(&m_lock);
        Refill();
    }
    ~CShapeKindPool() = default;

    CGeoShape* Take()
    {
        CGeoShape* shape;
        {
            CAutoLock guard(&m_lock);
            if (m_free.empty())
                Refill();
            if (m_free.empty())
                return nullptr;
            shape = m_free.front();
            m_free.pop_front();
        }
        // Init runs outside the lock. A shape that fails it returns to the free list, so it is not
        // lost to the pool.
        if (!shape->Init()) {
            CAutoLock guard(&m_lock);
            m_free.push_back(shape);
            return nullptr;
        }
        // Give finds the way back by this kind, so the borrower must not change it.
        shape->SetKind(m_nKind);
        return shape;
    }

    void Give(CGeoShape* shape)
    {
        // The shape is queued before it is cleared, but Take needs the same lock and cannot hand
        // it out in between. Give each shape back once: a second time would queue it twice and
        // lend it to two borrowers.
        CAutoLock guard(&m_lock);
        m_free.push_back(shape);
        shape->Release();
    }

    void Counts(size_t& created, size_t& free)
    {
        CAutoLock guard(&m_lock);
        created = m_all.size();
        free = m_free.size();
    }

private:
    // Under the lock. A refill that finds no memory leaves what it made so far.
    void Refill()
    {
        try {
            // With the room reserved, adding to m_all cannot fail for memory, so a pointer that
            // got into m_free always gets its owner too. If m_free cannot grow, the new shape is
            // simply deleted.
            m_all.reserve(m_all.size() + CGeoShapePool::kRefill);
            for (size_t i = 0; i < CGeoShapePool::kRefill; ++i) {
                std::unique_ptr<CGeoShape> shape = Make();
                m_free.push_back(shape.get());
                m_all.push_back(std::move(shape));
            }
        } catch (const std::bad_alloc&) {
        }
    }

    std::unique_ptr<CGeoShape> Make() const
    {
        switch (m_nKind) {
        case CGeoShape::kPolygon:
            return std::make_unique<CGeoPolygon>();
        case CGeoShape::kCircle:
            return std::make_unique<CGeoCircle>();
        default:
            return std::make_unique<CGeoEmptyShape>();
        }
    }

    const int m_nKind;
    CLock m_lock;
    // Owns the shapes, including those lent out; m_free only points at them.
    std::vector<std::unique_ptr<CGeoShape>> m_all;
    std::deque<CGeoShape*> m_free;
};

// Made at program start, destroyed at exit with every shape they made.
CShapeKindPool g_polygons(CGeoShape::kPolygon);
CShapeKindPool g_circles(CGeoShape::kCircle);
CShapeKindPool g_empties(CGeoShape::kEmpty);

CShapeKindPool* PoolOf(int kind)
{
    switch (kind) {
    case CGeoShape::kPolygon:
        return &g_polygons;
    case CGeoShape::kCircle:
        return &g_circles;
    case CGeoShape::kEmpty:
        return &g_empties;
    default:
        return nullptr;
    }
}
}  // namespace

// Zones are 3 degrees wide and centred on multiples of 3. Longitude 116.4 gives 114.9 / -3 =
// -38.3, truncated to -38, so zone 39 with its central meridian at 117. Longitude 0 gives 0.5,
// truncated to 0, so zone 1.
int PlaneZoneOf(double longitude)
{
    // Truncated toward zero, not floored: west of 1.5 degrees this is what the zone numbers are.
    return 1 - static_cast<int>(std::trunc((longitude - 1.5) * (-1.0 / 3.0)));
}

// Each point gets the zone of its own longitude. Points on two sides of a zone edge are therefore
// not comparable; for those use ProjectToPlaneInZone with one zone.
PlanePoint ProjectToPlane(const GeoPoint& point, int ellipsoid)
{
    return ProjectToPlaneInZone(point, ellipsoid, PlaneZoneOf(point.dLongitude));
}

// A transverse Mercator (Gauss-Krueger) projection: x runs north from the equator, y runs east and
// carries the zone in its millions. On the central meridian of zone 39 l is 0, so y is 39500000
// and x is just the meridian arc.
PlanePoint ProjectToPlaneInZone(const GeoPoint& point, int ellipsoid, int zone)
{
    const Ellipsoid el = EllipsoidOf(ellipsoid);
    const double centralMeridian = 3.0 * zone;
    const double b = point.dLatitude * kRadiansPerDegree;
    const double t = std::tan(b);
    const double cosB = std::cos(b), sinB = std::sin(b);
    const double eta2 = el.ep2 * cosB * cosB;
    const double n = el.a / std::sqrt(1 - el.e2 * sinB * sinB);
    const double l = cosB * (point.dLongitude - centralMeridian) * kRadiansPerDegree;

    // Series coefficients of the meridian arc length; they depend on the ellipsoid alone.
    const double m0 = el.a * (1 - el.e2);
    const double m2 = 1.5 * el.e2 * m0;
    const double m4 = 1.25 * el.e2 * m2;
    const double m6 = 1.1666666666666665 * el.e2 * m4;
    const double m8 = 1.125 * el.e2 * m6;
    const double a0 = m0 + m2 / 2 + 3 * m4 / 8 + 5 * m6 / 16 + 35 * m8 / 128;
    const double a2 = m2 / 2 + m4 / 2 + 15 * m6 / 32 + 7 * m8 / 16;
    const double a4 = m4 / 8 + 3 * m6 / 16 + 7 * m8 / 32;
    const double a6 = m6 / 32 + m8 / 16;
    const double a8 = m8 / 128;

    const double t2 = t * t, t4 = t2 * t2;
    const double l2 = l * l, l3 = l2 * l, l4 = l2 * l2, l5 = l4 * l, l6 = l4 * l2;
    PlanePoint p;
    p.x = a0 * b - (a2 / 2) * std::sin(2 * b) + (a4 / 4) * std::sin(4 * b) - (a6 / 6) * std::sin(6 * b) +
          (a8 / 8) * std::sin(8 * b) +
          t * n * (l2 / 2 + l4 / 24 * (5 - t2 + 9 * eta2 + 4 * eta2 * eta2) + l6 / 720 * (61 - 58 * t2 + t4));
    p.y = n * (l + l3 / 6 * (1 - t2 + eta2) + l5 / 120 * (5 - 18 * t2 + t4 + 14 * eta2 - 58 * t2 * eta2)) +
          zone * 1000000.0 + 500000;
    return p;
}

CGeoShape::~CGeoShape() = default;

void CGeoPolygon::SetVertices(const std::vector<GeoPoint>& corners)
{
    m_vertices.clear();
    // The first corner's zone serves all corners and later the tested point, so a polygon across a
    // zone edge stays in one plane.
    m_nZone = corners.empty() ? 0 : PlaneZoneOf(corners.front().dLongitude);
    for (const GeoPoint& corner : corners)
        m_vertices.push_back(ProjectToPlaneInZone(corner, 0, m_nZone));
}

bool CGeoPolygon::IsInside(const GeoPoint& point)
{
    if (m_vertices.empty())
        return false;
    const PlanePoint p = ProjectToPlaneInZone(point, 0, m_nZone);
    bool inside = false;
    const size_t count = m_vertices.size();
    for (size_t j = 0; j < count; ++j) {
        const PlanePoint& a = m_vertices[j];
        const PlanePoint& b = m_vertices[(j + 1) % count];
        // An edge of constant y cannot be crossed, and it would divide by zero below.
        if (a.y == b.y)
            continue;
        // Half-open: the lower end of the span belongs to it, the upper end does not.
        if ((p.y >= a.y && p.y < b.y) || (p.y >= b.y && p.y < a.y)) {
            // Where the edge meets the point's y. Only crossings at a greater x count, and an odd
            // number of them means inside.
            const double x = a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
            if (x > p.x)
                inside = !inside;
        }
    }
    return inside;
}

int CGeoPolygon::Release()
{
    m_vertices.clear();
    m_nZone = 0;
    return 1;
}

void CGeoCircle::SetCircle(double longitude, double latitude, double radiusMetres)
{
    m_dLongitude = longitude;
    m_dLatitude = latitude;
    m_dRadius = radiusMetres;
}

// The haversine formula on a sphere. The result is also stored in m_dLastDistance, so one circle
// must not be tested from two threads at once.
bool CGeoCircle::IsInside(const GeoPoint& point)
{
    const double phiC = m_dLatitude * kRadiansPerDegree, lambdaC = m_dLongitude * kRadiansPerDegree;
    const double phi = point.dLatitude * kRadiansPerDegree, lambda = point.dLongitude * kRadiansPerDegree;
    const double sinPhi = std::sin((phi - phiC) / 2), sinLambda = std::sin((lambda - lambdaC) / 2);
    const double h = sinPhi * sinPhi + std::cos(phiC) * std::cos(phi) * sinLambda * sinLambda;
    // The added half metre counts against the point: with a radius of 100, a distance of 99.4
    // becomes 99.9 and is inside, while 99.6 becomes 100.1 and is outside.
    m_dLastDistance = 2 * std::asin(std::sqrt(h)) * kEarthRadiusMetres + 0.5;
    return m_dLastDistance < m_dRadius;
}

int CGeoCircle::Release()
{
    m_dLongitude = m_dLatitude = m_dRadius = m_dLastDistance = 0;
    return 1;
}

// Null for an unknown kind, when no memory is left for a shape, or when its Init fails.
CGeoShape* CGeoShapePool::Take(int kind)
{
    CShapeKindPool* pool = PoolOf(kind);
    return pool ? pool->Take() : nullptr;
}

void CGeoShapePool::Give(CGeoShape* shape)
{
    if (!shape)
        return;
    if (CShapeKindPool* pool = PoolOf(shape->GetKind()))
        pool->Give(shape);
}

bool CGeoShapePool::GetCounts(int kind, size_t& created, size_t& free) const
{
    CShapeKindPool* pool = PoolOf(kind);
    if (!pool)
        return false;
    pool->Counts(created, free);
    return true;
}
