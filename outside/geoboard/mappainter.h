#pragma once
#include <windows.h>

class CGeoMap;

// Draws one frame of a map: the base map, the callers' layers and the map's own controls.
// Takes the map's lock for the frame.
class CMapPainter {
public:
    explicit CMapPainter(CGeoMap& map);
    void Paint(HDC dc, int width, int height);

private:
    CGeoMap& m_map;
};
