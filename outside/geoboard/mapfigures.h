#pragma once
#include <windows.h>
#include <objidl.h>  // GDI+ needs it; the build leaves it out of windows.h
#include <gdiplus.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The figures drawn for vehicles and markers, centred on their position.
namespace MapFigures {
Gdiplus::Color Rgb(uint32_t rgb, BYTE alpha = 255);
// A sans-serif font of that pixel size from the faces this machine has (Wine may lack Arial).
std::unique_ptr<Gdiplus::Font> MakeFont(float pixels, bool bold);
// The outline of an icon kind's figure pointing north, in pixels about its position.
std::vector<Gdiplus::PointF> VehicleOutline(int iconKind);
// The outline turned to a compass sector (0 north, clockwise in 45-degree steps) and placed at x, y.
void TurnOutline(const std::vector<Gdiplus::PointF>& outline, float x, float y, int sector,
                 std::vector<Gdiplus::PointF>& points);
// A vehicle of an icon kind (0 arrow, 1 car, 2 truck, 3 bus; higher kinds repeat them) in its
// state's colour, nose towards the compass sector (0 north, clockwise in 45-degree steps).
void DrawVehicle(Gdiplus::Graphics& g, float x, float y, int iconKind, int sector, uint32_t colour);
// The alarm marker: a warning triangle on a stalk.
void DrawAlarmMarker(Gdiplus::Graphics& g, float x, float y, uint32_t colour);
// A pin whose point is at the position.
void DrawPin(Gdiplus::Graphics& g, float x, float y, uint32_t colour, bool selected);
void DrawSelectionRing(Gdiplus::Graphics& g, float x, float y, float radius);
// A track marker of kind 0 plain, 3 alarm, 4 parked, 5 start, 6 end; larger with emphasis.
void DrawTrackMarker(Gdiplus::Graphics& g, float x, float y, int kind, bool emphasis, uint32_t trackColour);
}  // namespace MapFigures
