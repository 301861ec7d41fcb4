#pragma once
#include <windows.h>
#include <atomic>
#include <vector>

class CGeoMap;

// What a tool being used looks like so far, in window pixels: the rectangle's or circle's two
// points (a circle's centre first) or the polygon's corners and the pointer.
struct CToolPreview {
    int tool = 0;  // a CMapToolbar button, 0 for none
    std::vector<POINT> points;
};

// Draws one frame of a map: sea, land, borders, graticule, place names, the callers' areas,
// tracks, pins and vehicles, then the map's own buttons, scale bar and attribution.
// Takes the map's lock for the frame.
class CMapPainter {
public:
    explicit CMapPainter(CGeoMap& map);
    void Paint(HDC dc, int width, int height, const CToolPreview& preview, int activeTool);
    // The track vertices the last frame of any map handed to drawing, for measuring.
    static size_t LastTrackVertices() { return s_lastTrackVertices; }

private:
    static std::atomic<size_t> s_lastTrackVertices;
    CGeoMap& m_map;
};
