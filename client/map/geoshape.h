#pragma once
#include <cstddef>
#include <vector>

// A position as longitude first, then latitude, in degrees.
struct GeoPoint {
    double dLongitude;
    double dLatitude;
};

// A position in plane metres as ProjectToPlane gives it: x northward along the central meridian, y
// eastward with the zone number in the millions and 500 km added.
struct PlanePoint {
    double x;
    double y;
};

// Gauss-Krueger projection in 3-degree zones. Ellipsoid 1 and 2 are the two national ones, every
// other value the satellite one. Pure; any thread.
PlanePoint ProjectToPlane(const GeoPoint& point, int ellipsoid);
// The zone ProjectToPlane chooses for a longitude.
int PlaneZoneOf(double longitude);
// The same projection in a given zone, for shapes whose points must share one plane.
PlanePoint ProjectToPlaneInZone(const GeoPoint& point, int ellipsoid, int zone);

// A shape that tells whether a position lies inside it. Shapes only come from CGeoShapePool, and one
// shape is used by one thread at a time.
class CGeoShape {
public:
    enum { kPolygon = 0, kCircle = 1, kEmpty = 2 };

    virtual ~CGeoShape();
    // 1 when the shape may be handed out; Release readies it for the free list.
    virtual int Init() { return 1; }
    virtual int Release() { return 1; }
    virtual void SetKind(int kind) { m_nKind = kind; }
    virtual int GetKind() const { return m_nKind; }
    // The int is part of the interface and ignored by every shape.
    virtual bool Contains(const GeoPoint& point, int) { return IsInside(point); }
    virtual bool IsInside(const GeoPoint& point) = 0;

protected:
    CGeoShape() : m_nKind(0) {}

private:
    int m_nKind;
};

// Corners tested in the plane; the tested point and every corner are projected into the zone of the
// first corner, so an area that straddles a zone edge is not torn apart by the jump between zones.
class CGeoPolygon : public CGeoShape {
public:
    CGeoPolygon() : m_nZone(0) {}
    void SetVertices(const std::vector<GeoPoint>& corners);
    bool IsInside(const GeoPoint& point) override;
    int Release() override;
    size_t GetVertexCount() const { return m_vertices.size(); }

private:
    std::vector<PlanePoint> m_vertices;
    int m_nZone;
};

// A circle on the sphere: a point is inside when its great-circle distance plus half a metre is below
// the radius, so a point exactly at the radius is outside.
class CGeoCircle : public CGeoShape {
public:
    CGeoCircle() : m_dLongitude(0), m_dLatitude(0), m_dRadius(0), m_dLastDistance(0) {}
    void SetCircle(double longitude, double latitude, double radiusMetres);
    bool IsInside(const GeoPoint& point) override;
    int Release() override;
    // The distance in metres the last test measured (half a metre added).
    double GetLastDistance() const { return m_dLastDistance; }

private:
    double m_dLongitude;
    double m_dLatitude;
    double m_dRadius;
    double m_dLastDistance;
};

class CGeoEmptyShape : public CGeoShape {
public:
    bool IsInside(const GeoPoint&) override { return false; }
};

// A stateless front to three process-wide pools, one per kind; each grows by 1024 shapes when it runs
// dry and never shrinks. Take and Give from any thread.
class CGeoShapePool {
public:
    static const size_t kRefill = 1024;

    // Null for a kind other than 0, 1 and 2.
    CGeoShape* Take(int kind);
    CGeoCircle* TakeCircle() { return static_cast<CGeoCircle*>(Take(CGeoShape::kCircle)); }
    CGeoPolygon* TakePolygon() { return static_cast<CGeoPolygon*>(Take(CGeoShape::kPolygon)); }
    // Null does nothing; the shape must not be used afterwards.
    void Give(CGeoShape* shape);
    // How many shapes of the kind exist and how many of them are free; false for an unknown kind.
    bool GetCounts(int kind, size_t& created, size_t& free) const;
};
