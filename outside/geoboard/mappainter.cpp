#include "mappainter.h"
#include <objidl.h>  // GDI+ needs it; the build leaves it out of windows.h
#include <gdiplus.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>
#include "basemaploader.h"
#include "geomap.h"
#include "mapfigures.h"
#include "mapstyle.h"
#include "labelbatch.h"
#include "placelabels.h"
#include "maptoolbar.h"
#include "vehiclebatch.h"
#include "webmercator.h"

using namespace Gdiplus;
using MapFigures::Rgb;

namespace {
const double kUnitsToDegrees = 1.0 / geodata::kUnitsPerDegree;
// Vehicle names are left out when more vehicles than this are in view: they would only be a smear.
const size_t kMaxNamedVehicles = 400;
// Lines with more points than this (after thinning) are drawn without smoothing.
const size_t kMaxSmoothTrackPoints = 2000;

struct CFrame {
    const CMapViewport& view;
    int width;
    int height;
    // The copies of the world across the window, as offsets in world widths.
    int firstCopy;
    int lastCopy;
};

CFrame MakeFrame(const CMapViewport& view, int width, int height)
{
    double halfWorlds = width / 2.0 / view.GetScale();
    int first = static_cast<int>(std::floor(view.GetCentreX() - halfWorlds)) - 1;
    int last = static_cast<int>(std::floor(view.GetCentreX() + halfWorlds)) + 1;
    return CFrame{view, width, height, first, last};
}

double ScreenX(const CFrame& f, double wx, int copy)
{
    return f.width / 2.0 + (wx + copy - f.view.GetCentreX()) * f.view.GetScale();
}

double ScreenY(const CFrame& f, double wy) { return f.height / 2.0 + (wy - f.view.GetCentreY()) * f.view.GetScale(); }

// Pixels beyond the window's edges that clipped outlines keep, so that their cut edges stay unseen.
const float kClipMargin = 8;

struct CClipEdge {
    int axis;  // 0: x, 1: y
    float limit;
    bool keepBelow;
};

bool Inside(const PointF& p, const CClipEdge& e)
{
    float v = e.axis == 0 ? p.X : p.Y;
    return e.keepBelow ? v <= e.limit : v >= e.limit;
}

PointF Cross(const PointF& a, const PointF& b, const CClipEdge& e)
{
    float va = e.axis == 0 ? a.X : a.Y, vb = e.axis == 0 ? b.X : b.Y;
    float t = (e.limit - va) / (vb - va);
    return PointF(a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t);
}

// A closed ring cut to the window and its margin (each ring on its own: even-odd filling of the
// cut rings is the filling of the whole rings, seen through the window).
void ClipRing(std::vector<PointF>& ring, std::vector<PointF>& scratch, float width, float height)
{
    const CClipEdge edges[] = {{0, -kClipMargin, false},
                               {0, width + kClipMargin, true},
                               {1, -kClipMargin, false},
                               {1, height + kClipMargin, true}};
    for (const CClipEdge& e : edges) {
        scratch.clear();
        for (size_t i = 0; i < ring.size(); ++i) {
            const PointF& current = ring[i];
            const PointF& previous = ring[(i + ring.size() - 1) % ring.size()];
            bool in = Inside(current, e), wasIn = Inside(previous, e);
            if (in != wasIn)
                scratch.push_back(Cross(previous, current, e));
            if (in)
                scratch.push_back(current);
        }
        ring.swap(scratch);
        if (ring.empty())
            return;
    }
}

int Outcode(const PointF& p, float width, float height)
{
    return (p.X < -kClipMargin ? 1 : 0) | (p.X > width + kClipMargin ? 2 : 0) | (p.Y < -kClipMargin ? 4 : 0) |
           (p.Y > height + kClipMargin ? 8 : 0);
}

// Adds the rings of one kind that reach into the window, once per copy of the world they show on,
// with points closer than a pixel to the last one left out: to `fill` cut to the window (a
// continent's outline has far more points off the window than on it), and to `lines` as runs of
// the segments that may show. With `coast` the lines leave out the edges where the data cut a ring
// at 180 degrees or closed it round a pole: they are no coast.
void AddRings(const CFrame& f, const GeoLevel& level, const double* world, const std::vector<GeoRing>& rings,
              GraphicsPath* fill, GraphicsPath* lines, bool coast, std::vector<PointF>& points,
              std::vector<PointF>& scratch, std::vector<bool>& breaks)
{
    const float width = static_cast<float>(f.width), height = static_cast<float>(f.height);
    for (const GeoRing& ring : rings) {
        if (ring.nCount < 2)
            continue;
        double wx0 = CMapViewport::WorldX(ring.nMinLon * kUnitsToDegrees);
        double wx1 = CMapViewport::WorldX(ring.nMaxLon * kUnitsToDegrees);
        double sy0 = ScreenY(f, CMapViewport::WorldY(ring.nMaxLat * kUnitsToDegrees));
        double sy1 = ScreenY(f, CMapViewport::WorldY(ring.nMinLat * kUnitsToDegrees));
        if (sy1 < 0 || sy0 > f.height)
            continue;
        for (int copy = f.firstCopy; copy <= f.lastCopy; ++copy) {
            if (ScreenX(f, wx1, copy) < 0 || ScreenX(f, wx0, copy) > f.width)
                continue;
            points.clear();
            breaks.clear();
            const double* p = world + 2 * static_cast<size_t>(ring.nFirst);
            const GeoPoint* source = level.points.data() + ring.nFirst;
            float lastX = 0, lastY = 0;
            bool pendingBreak = false;
            for (uint32_t i = 0; i < ring.nCount; ++i, p += 2) {
                if (coast && i > 0 && CBaseMap::IsCutEdge(source[i - 1], source[i]))
                    pendingBreak = true;
                float x = static_cast<float>(ScreenX(f, p[0], copy)), y = static_cast<float>(ScreenY(f, p[1]));
                if (i > 0 && i + 1 < ring.nCount && !pendingBreak && std::fabs(x - lastX) < 0.8f &&
                    std::fabs(y - lastY) < 0.8f)
                    continue;
                points.push_back(PointF(x, y));
                breaks.push_back(pendingBreak);
                pendingBreak = false;
                lastX = x;
                lastY = y;
            }
            if (lines) {
                size_t runStart = 0;
                for (size_t i = 1; i <= points.size(); ++i) {
                    bool ends = i == points.size() || breaks[i] ||
                                (Outcode(points[i - 1], width, height) & Outcode(points[i], width, height)) != 0;
                    if (!ends)
                        continue;
                    if (i - runStart >= 2) {
                        lines->StartFigure();
                        lines->AddLines(points.data() + runStart, static_cast<INT>(i - runStart));
                    }
                    runStart = i;
                }
            }
            if (fill) {
                ClipRing(points, scratch, width, height);
                if (points.size() >= 3) {
                    fill->StartFigure();
                    fill->AddPolygon(points.data(), static_cast<INT>(points.size()));
                }
            }
        }
    }
}

void DrawBaseMap(Graphics& g, const CFrame& f, const CMapStyle& style)
{
    CBaseMapLoader& loader = CBaseMapLoader::Instance();
    if (!loader.IsComplete() || !loader.BaseMap().IsLoaded())
        return;
    int levelIndex = CBaseMap::LevelForZoom(f.view.GetZoom());
    const GeoLevel& level = loader.BaseMap().Level(levelIndex);
    const double* world = loader.WorldPoints(levelIndex);
    if (!world)
        return;
    std::vector<PointF> points, scratch;
    std::vector<bool> breaks;
    GraphicsPath land(FillModeAlternate), coast, borders;
    AddRings(f, level, world, level.land, &land, &coast, true, points, scratch, breaks);
    SolidBrush landBrush(Rgb(style.land));
    g.FillPath(&landBrush, &land);
    Pen coastPen(Rgb(style.coast), 1.0f);
    g.DrawPath(&coastPen, &coast);
    AddRings(f, level, world, level.borders, nullptr, &borders, false, points, scratch, breaks);
    Pen borderPen(Rgb(style.border), f.view.GetZoom() >= 5 ? 1.5f : 1.0f);
    borderPen.SetDashStyle(DashStyleDash);
    g.DrawPath(&borderPen, &borders);
}

// Degrees between graticule lines: the smallest of the usual steps that leaves ~100 pixels.
double GraticuleStep(const CMapViewport& view)
{
    static const double kSteps[] = {0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,
                                    0.2,    0.5,    1,      2,     5,     10,    15,   30,   45,   90};
    double pixelsPerDegree = view.GetScale() / 360.0;
    for (double step : kSteps) {
        if (step * pixelsPerDegree >= 100)
            return step;
    }
    return 90;
}

std::wstring DegreeLabel(double value, double step, bool latitude)
{
    wchar_t hemisphere = latitude ? (value > 0   ? L'N'
                                     : value < 0 ? L'S'
                                                 : 0)
                                  : (value > 0   ? L'E'
                                     : value < 0 ? L'W'
                                                 : 0);
    int decimals = 0;
    for (double s = step; s < 1 - 1e-9 && decimals < 4; s *= 10)
        ++decimals;
    wchar_t text[40];
    _snwprintf(text, 39, L"%.*f\x00B0%lc", decimals, std::fabs(value), hemisphere ? hemisphere : L' ');
    text[39] = 0;
    std::wstring label(text);
    while (!label.empty() && label.back() == L' ')
        label.pop_back();
    return label;
}

void DrawGraticule(Graphics& g, const CFrame& f, const CMapStyle& style, CLabelBatch& labels)
{
    const CMapViewport& view = f.view;
    double step = GraticuleStep(view);
    Pen pen(Rgb(style.graticule, 70), 1.0f);
    double west = 0, north = 0, east = 0, south = 0;
    view.FromScreen(0, 0, west, north);
    view.FromScreen(f.width, f.height, east, south);
    // Longitudes: walk the window's width in world units so that wrapping needs no special case.
    double leftWorld = view.GetCentreX() - f.width / 2.0 / view.GetScale();
    double leftDegrees = leftWorld * 360.0 - 180.0;
    double rightDegrees = leftDegrees + f.width / view.GetScale() * 360.0;
    for (double d = std::ceil(leftDegrees / step) * step; d <= rightDegrees; d += step) {
        float x = static_cast<float>((d - leftDegrees) / 360.0 * view.GetScale());
        g.DrawLine(&pen, x, 0.0f, x, static_cast<float>(f.height));
        double wrapped = d - 360.0 * std::floor((d + 180.0) / 360.0);
        if (std::fabs(wrapped) < step * 1e-6)
            wrapped = 0;
        // Not over the scale bar at the bottom left.
        if (x > 120)
            labels.Add(DegreeLabel(wrapped, step, false), static_cast<int>(x) + 2, f.height - 40, style.label,
                       CLabelBatch::kLeft, false);
    }
    double top = std::min(north, CWebMercator::kMaxLatitude), bottom = std::max(south, -CWebMercator::kMaxLatitude);
    for (double d = std::ceil(bottom / step) * step; d <= top; d += step) {
        double x = 0, y = 0;
        view.ToScreen(view.Longitude(view.GetCentreX()), d, x, y);
        float sy = static_cast<float>(y);
        g.DrawLine(&pen, 0.0f, sy, static_cast<float>(f.width), sy);
        // Not under the buttons at the top nor over the scale bar.
        if (sy > 44 && sy < f.height - 56)
            labels.Add(DegreeLabel(std::fabs(d) < step * 1e-6 ? 0 : d, step, true), 4, static_cast<int>(sy) + 1,
                       style.label, CLabelBatch::kLeft, false);
    }
}

// Country and place names from the gazetteer (CPlaceLabels chooses them), each place with its dot.
void DrawPlaceNames(Graphics& g, const CFrame& f, const CMapStyle& style, CLabelBatch& labels)
{
    CBaseMapLoader& loader = CBaseMapLoader::Instance();
    if (!loader.IsComplete() || !loader.Gazetteer().IsLoaded())
        return;
    std::vector<POINT> dots;
    CPlaceLabels::Choose(loader.Gazetteer(), f.view, f.width, f.height, {style.label, style.countryLabel}, labels,
                         dots);
    SolidBrush dot(Rgb(style.label));
    for (const POINT& p : dots)
        g.FillEllipse(&dot, static_cast<float>(p.x) - 2, static_cast<float>(p.y) - 2, 4.0f, 4.0f);
}

// Place names keep off the callers' figures.
void ReserveFigure(CLabelBatch& labels, float x, float y)
{
    RECT box = {static_cast<LONG>(x) - 12, static_cast<LONG>(y) - 12, static_cast<LONG>(x) + 12,
                static_cast<LONG>(y) + 12};
    labels.Reserve(box);
}

// Track markers of one look whose centres fall in one square of this many pixels are drawn once.
const long kMarkerCell = 3;

bool OnScreen(const CFrame& f, double x, double y, double margin)
{
    return x >= -margin && y >= -margin && x <= f.width + margin && y <= f.height + margin;
}

void DrawAreas(Graphics& g, const CFrame& f, const CMapLayers& layers)
{
    std::vector<PointF> points;
    for (const auto& entry : layers.markers) {
        const CMapMarker& m = entry.second;
        if (!m.updated || m.shapeKind == 1 || m.longitudes.size() < 3)
            continue;
        points.clear();
        // Corners follow the first one across the date line rather than jumping a world away.
        double x0 = 0, y0 = 0;
        f.view.ToScreen(m.longitudes[0], m.latitudes[0], x0, y0);
        double firstWorld = CMapViewport::WorldX(m.longitudes[0]);
        for (size_t i = 0; i < m.longitudes.size(); ++i) {
            double wx = CMapViewport::WorldX(m.longitudes[i]);
            wx += std::floor(firstWorld - wx + 0.5);
            double x = x0 + (wx - firstWorld) * f.view.GetScale();
            double y = ScreenY(f, CMapViewport::WorldY(m.latitudes[i]));
            points.push_back(PointF(static_cast<float>(x), static_cast<float>(y)));
        }
        SolidBrush fill(Rgb(m.colour, 110));
        bool selected = layers.selectedMarker == entry.first;
        Pen edge(Rgb(m.colour), selected ? 3.0f : 2.0f);
        g.FillPolygon(&fill, points.data(), static_cast<INT>(points.size()));
        g.DrawPolygon(&edge, points.data(), static_cast<INT>(points.size()));
    }
}

// Track vertices handed to drawing since the frame began.
size_t g_trackVertices = 0;

void DrawTracks(Graphics& g, const CFrame& f, const CMapLayers& layers, CLabelBatch& labels)
{
    g_trackVertices = 0;
    std::vector<PointF> points;
    for (const auto& entry : layers.tracks) {
        const CMapTrack& t = entry.second;
        points.clear();
        if (!t.points.empty()) {
            double x0 = 0, y0 = 0;
            f.view.ToScreen(t.points[0].longitude, t.points[0].latitude, x0, y0);
            double previousWorld = t.points[0].worldX;
            double shift = 0;  // whole worlds added so that the line runs on across the date line
            float lastX = 0, lastY = 0;
            for (size_t i = 0; i < t.points.size(); ++i) {
                const CTrackPoint& p = t.points[i];
                shift += std::floor(previousWorld - p.worldX + 0.5);
                previousWorld = p.worldX;
                float x = static_cast<float>(x0 + (p.worldX + shift - t.points[0].worldX) * f.view.GetScale());
                float y = static_cast<float>(ScreenY(f, p.worldY));
                // Thinned to the zoom: points within two pixels of the last one drawn add nothing.
                if (i > 0 && i + 1 < t.points.size() && std::fabs(x - lastX) < 2 && std::fabs(y - lastY) < 2)
                    continue;
                points.push_back(PointF(x, y));
                lastX = x;
                lastY = y;
            }
        }
        if (points.size() > kMaxSmoothTrackPoints) {
            // A long line: plain GDI, which draws it many times faster than GDI+ under Wine. Only the
            // stretches that cross the window are handed over: a track of days seen close up lies
            // mostly outside it. A stretch ends outside the margin, where its last pixel is unseen.
            const float left = -kClipMargin, top = -kClipMargin, right = f.width + kClipMargin,
                        bottom = f.height + kClipMargin;
            std::vector<POINT> runs;
            std::vector<DWORD> lengths;
            bool inRun = false;
            for (size_t i = 1; i < points.size(); ++i) {
                const PointF& a = points[i - 1];
                const PointF& b = points[i];
                if (std::max(a.X, b.X) < left || std::min(a.X, b.X) > right || std::max(a.Y, b.Y) < top ||
                    std::min(a.Y, b.Y) > bottom) {
                    inRun = false;
                    continue;
                }
                if (!inRun) {
                    runs.push_back(POINT{static_cast<LONG>(std::lround(a.X)), static_cast<LONG>(std::lround(a.Y))});
                    lengths.push_back(1);
                    inRun = true;
                }
                runs.push_back(POINT{static_cast<LONG>(std::lround(b.X)), static_cast<LONG>(std::lround(b.Y))});
                ++lengths.back();
            }
            g_trackVertices += runs.size();
            if (!runs.empty()) {
                HDC dc = g.GetHDC();
                // Thin lines side by side: a wide pen is slower than the five of them together.
                HPEN pen =
                    CreatePen(PS_SOLID, 1, RGB((t.colour >> 16) & 0xFF, (t.colour >> 8) & 0xFF, t.colour & 0xFF));
                HGDIOBJ old = SelectObject(dc, pen);
                const POINT offsets[] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const POINT& offset : offsets) {
                    OffsetViewportOrgEx(dc, offset.x, offset.y, nullptr);
                    PolyPolyline(dc, runs.data(), lengths.data(), static_cast<DWORD>(lengths.size()));
                    OffsetViewportOrgEx(dc, -offset.x, -offset.y, nullptr);
                }
                SelectObject(dc, old);
                DeleteObject(pen);
                g.ReleaseHDC(dc);
            }
        } else if (points.size() >= 2) {
            g_trackVertices += points.size();
            Pen line(Rgb(t.colour), 3.0f);
            line.SetLineJoin(LineJoinRound);
            g.DrawLines(&line, points.data(), static_cast<INT>(points.size()));
        } else if (points.size() == 1) {
            SolidBrush dot(Rgb(t.colour));
            g.FillEllipse(&dot, points[0].X - 2, points[0].Y - 2, 4.0f, 4.0f);
        }
        // A long track carries a marker at every stop and alarm, tens of thousands of them: a marker
        // that would cover one of the same look within a few pixels adds nothing, so only the topmost
        // of such a crowd is drawn. The moving and the selected marker are always drawn.
        struct Shown {
            int id;
            const CTrackMarker* marker;
            float x, y;
        };
        std::vector<Shown> shown;
        std::unordered_set<uint64_t> taken;
        for (auto m = t.markers.rbegin(); m != t.markers.rend(); ++m) {
            const CTrackMarker& marker = m->second;
            if (!marker.updated)
                continue;
            double x = 0, y = 0;
            f.view.ToScreen(marker.longitude, marker.latitude, x, y);
            if (!OnScreen(f, x, y, 20))
                continue;
            const bool always = m->first == kTrackMovingMarker || t.selectedMarker == m->first;
            // On screen within a margin, so the cell numbers are small and positive.
            const uint64_t column = static_cast<uint64_t>(std::lround(x + 32) / kMarkerCell),
                           row = static_cast<uint64_t>(std::lround(y + 32) / kMarkerCell);
            const uint64_t cell = column << 40 | row << 16 | static_cast<uint64_t>(marker.kind & 0x7FFF) << 1 |
                                  (marker.emphasis ? 1u : 0u);
            if (!taken.insert(cell).second && !always)
                continue;
            shown.push_back({m->first, &marker, static_cast<float>(x), static_cast<float>(y)});
        }
        for (auto s = shown.rbegin(); s != shown.rend(); ++s) {
            const CTrackMarker& marker = *s->marker;
            const float sx = s->x, sy = s->y;
            if (s->id == kTrackMovingMarker) {
                uint32_t colour = marker.kind == 3   ? VehicleStateColour(3)
                                  : marker.kind == 4 ? VehicleStateColour(4)
                                                     : VehicleStateColour(0);
                MapFigures::DrawVehicle(g, sx, sy, marker.iconKind, marker.sector, colour);
                labels.Add(marker.name, static_cast<int>(sx), static_cast<int>(sy) + 12, 0x202020, CLabelBatch::kCentre,
                           false);
            } else {
                MapFigures::DrawTrackMarker(g, sx, sy, marker.kind, marker.emphasis, t.colour);
            }
            if (t.selectedMarker == s->id)
                MapFigures::DrawSelectionRing(g, sx, sy, 14);
        }
    }
}

void DrawPins(Graphics& g, const CFrame& f, const CMapLayers& layers, CLabelBatch& labels)
{
    for (const auto& entry : layers.markers) {
        const CMapMarker& m = entry.second;
        if (!m.updated || m.shapeKind != 1 || m.longitudes.empty())
            continue;
        double x = 0, y = 0;
        f.view.ToScreen(m.longitudes[0], m.latitudes[0], x, y);
        if (!OnScreen(f, x, y, 40))
            continue;
        float sx = static_cast<float>(x), sy = static_cast<float>(y);
        MapFigures::DrawPin(g, sx, sy, m.colour, layers.selectedMarker == entry.first);
        ReserveFigure(labels, sx, sy - 14);
        labels.Add(m.name, static_cast<int>(sx), static_cast<int>(sy) + 2, 0x202020, CLabelBatch::kCentre, true);
    }
}

void DrawVehicles(Graphics& g, const CFrame& f, const CMapLayers& layers, CLabelBatch& labels)
{
    std::vector<std::pair<const CMapVehicle*, PointF>> visible;
    visible.reserve(layers.vehicles.size());
    const CMapVehicle* selected = nullptr;
    PointF selectedAt;
    for (const auto& entry : layers.vehicles) {
        const CMapVehicle& v = entry.second;
        if (!v.placed)
            continue;
        double x = 0, y = 0;
        f.view.ToScreen(v.longitude, v.latitude, x, y);
        if (!OnScreen(f, x, y, 20))
            continue;
        PointF at(static_cast<float>(x), static_cast<float>(y));
        if (entry.first == layers.selectedVehicle) {
            selected = &v;
            selectedAt = at;
            continue;  // drawn last, above the others
        }
        visible.push_back(std::make_pair(&v, at));
    }
    if (selected)
        visible.push_back(std::make_pair(selected, selectedAt));
    bool named = visible.size() <= kMaxNamedVehicles;
    if (!named) {
        // A crowd: plain GDI for the figures, and no names.
        HDC dc = g.GetHDC();
        {
            CVehicleBatch batch(dc);
            for (const auto& item : visible) {
                const CMapVehicle& v = *item.first;
                ReserveFigure(labels, item.second.X, item.second.Y);
                batch.Draw(static_cast<int>(std::lround(item.second.X)), static_cast<int>(std::lround(item.second.Y)),
                           v.state == 8 ? 0 : v.iconKind, v.sector, VehicleStateColour(v.state));
            }
        }
        g.ReleaseHDC(dc);
        visible.clear();
        if (selected)
            visible.push_back(std::make_pair(selected, selectedAt));
    }
    for (const auto& item : visible) {
        const CMapVehicle& v = *item.first;
        ReserveFigure(labels, item.second.X, item.second.Y);
        if (v.state == 8)
            MapFigures::DrawAlarmMarker(g, item.second.X, item.second.Y, VehicleStateColour(8));
        else
            MapFigures::DrawVehicle(g, item.second.X, item.second.Y, v.iconKind, v.sector, VehicleStateColour(v.state));
        if (named || item.first == selected)
            labels.Add(v.name, static_cast<int>(item.second.X), static_cast<int>(item.second.Y) + 12, 0x202020,
                       CLabelBatch::kCentre, true);
    }
    if (selected)
        MapFigures::DrawSelectionRing(g, selectedAt.X, selectedAt.Y, 16);
}

void DrawToolPreview(Graphics& g, const CToolPreview& preview)
{
    if (preview.points.empty())
        return;
    Pen pen(Color(255, 230, 60, 20), 2.0f);
    pen.SetDashStyle(DashStyleDash);
    SolidBrush fill(Color(60, 230, 60, 20));
    const POINT& a = preview.points.front();
    const POINT& b = preview.points.back();
    switch (preview.tool) {
    case CMapToolbar::kAreaRectangle:
    case CMapToolbar::kAreaQuery: {
        RectF box(static_cast<float>(std::min(a.x, b.x)), static_cast<float>(std::min(a.y, b.y)),
                  static_cast<float>(std::abs(b.x - a.x)), static_cast<float>(std::abs(b.y - a.y)));
        g.FillRectangle(&fill, box);
        g.DrawRectangle(&pen, box);
        break;
    }
    case CMapToolbar::kAreaCircle: {
        float r = static_cast<float>(std::hypot(b.x - a.x, b.y - a.y));
        g.FillEllipse(&fill, a.x - r, a.y - r, 2 * r, 2 * r);
        g.DrawEllipse(&pen, a.x - r, a.y - r, 2 * r, 2 * r);
        break;
    }
    case CMapToolbar::kPolygon: {
        std::vector<PointF> points;
        for (const POINT& p : preview.points)
            points.push_back(PointF(static_cast<float>(p.x), static_cast<float>(p.y)));
        if (points.size() >= 2)
            g.DrawLines(&pen, points.data(), static_cast<INT>(points.size()));
        break;
    }
    default:
        break;
    }
}

// A scale bar of a round length of about 100 pixels at the centre's latitude.
void DrawScaleBar(Graphics& g, const CFrame& f, CLabelBatch& labels)
{
    double metresPerPixel = f.view.MetresPerPixel();
    if (!(metresPerPixel > 0))
        return;
    double target = metresPerPixel * 100;
    double power = std::pow(10.0, std::floor(std::log10(target)));
    double metres = power;
    for (double m : {5.0, 2.0, 1.0}) {
        if (m * power <= target) {
            metres = m * power;
            break;
        }
    }
    float length = static_cast<float>(metres / metresPerPixel);
    float x = 10, y = static_cast<float>(f.height) - 10;
    Pen pen(Color(255, 40, 40, 40), 2.0f);
    g.DrawLine(&pen, x, y, x + length, y);
    g.DrawLine(&pen, x, y - 5, x, y);
    g.DrawLine(&pen, x + length, y - 5, x + length, y);
    wchar_t text[32];
    if (metres >= 1000)
        _snwprintf(text, 31, L"%.0f km", metres / 1000);
    else
        _snwprintf(text, 31, L"%.0f m", metres);
    text[31] = 0;
    labels.Add(text, static_cast<int>(x + length / 2), static_cast<int>(y) - 20, 0x282828, CLabelBatch::kCentre, false);
}

void DrawAttribution(const CFrame& f, CLabelBatch& labels)
{
    labels.Add(L"Natural Earth, GeoNames", f.width - 4, f.height - 16, 0x464646, CLabelBatch::kRight, false);
}
}  // namespace

std::atomic<size_t> CMapPainter::s_lastTrackVertices{0};

CMapPainter::CMapPainter(CGeoMap& map) : m_map(map) {}

void CMapPainter::Paint(HDC dc, int width, int height, const CToolPreview& preview, int activeTool)
{
    CAutoLock lock(&m_map.GetLock());
    CMapStyle style = CMapStyle::For(m_map.GetMapType(), m_map.IsBlueSkin());
    Graphics g(dc);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    g.SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
    SolidBrush sea(Rgb(style.sea));
    g.FillRectangle(&sea, 0, 0, width, height);
    CFrame frame = MakeFrame(m_map.Viewport(), width, height);
    DrawBaseMap(g, frame, style);
    CLabelBatch labels(11);
    DrawGraticule(g, frame, style, labels);

    const CMapLayers& layers = m_map.Layers();
    DrawAreas(g, frame, layers);
    DrawTracks(g, frame, layers, labels);
    s_lastTrackVertices = g_trackVertices;
    DrawPins(g, frame, layers, labels);
    DrawVehicles(g, frame, layers, labels);
    // Last, so that they yield to the callers' figures and names.
    DrawPlaceNames(g, frame, style, labels);
    DrawScaleBar(g, frame, labels);
    DrawAttribution(frame, labels);
    HDC textDc = g.GetHDC();
    labels.Draw(textDc);
    g.ReleaseHDC(textDc);
    DrawToolPreview(g, preview);

    CMapToolbar::Draw(g, CMapToolbar::Layout(m_map, width), m_map, style, activeTool);
}
