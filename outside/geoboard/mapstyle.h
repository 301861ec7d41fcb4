#pragma once
#include <windows.h>
#include <cstdint>

// The colours of a map type and skin. Map types 0 and 1 share the plain style, type 3 has its own.
struct CMapStyle {
    uint32_t sea;
    uint32_t land;
    uint32_t border;
    uint32_t coast;
    uint32_t graticule;
    uint32_t label;
    uint32_t countryLabel;
    uint32_t buttonFace;
    uint32_t buttonEdge;
    uint32_t buttonActive;
    uint32_t buttonGlyph;

    static CMapStyle For(int mapType, bool blueSkin);
};

// Colours of a vehicle's state (0 moving, 1 offline, 2 parked long, 3 alarm, 4 parked, 8 alarm marker).
uint32_t VehicleStateColour(int state);
