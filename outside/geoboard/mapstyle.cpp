/*
 * Fixed colour tables for the map, picked by map type, skin and vehicle state. Colours are
 * 0xRRGGBB, so red is the high byte, the reverse of a Windows COLORREF.
 */
#include "mapstyle.h"

CMapStyle CMapStyle::For(int mapType, bool blueSkin)
{
    // The fields have no initial values, so both branches of each choice below must set the same
    // ones; a new field missed in one branch would hold garbage.
    CMapStyle style;
    if (mapType == 3) {
        style.sea = 0x9CC0E0;
        style.land = 0xE4EEDC;
        style.border = 0x6E8C64;
        style.coast = 0x5E86A8;
        style.graticule = 0x4A6A8A;
        style.label = 0x203040;
        style.countryLabel = 0x5A4A78;
    } else {
        style.sea = 0xAAD3DF;
        style.land = 0xF2EFE9;
        style.border = 0x9E8CA0;
        style.coast = 0x7AA6B8;
        style.graticule = 0x5A7080;
        style.label = 0x303030;
        style.countryLabel = 0x6A5A84;
    }
    if (blueSkin) {
        style.buttonFace = 0x2E5C99;
        style.buttonEdge = 0x1B3A66;
        style.buttonActive = 0xF0A020;
        style.buttonGlyph = 0xFFFFFF;
    } else {
        style.buttonFace = 0xFAFAFA;
        style.buttonEdge = 0x8C8C8C;
        style.buttonActive = 0xFFD24D;
        style.buttonGlyph = 0x303030;
    }
    return style;
}

uint32_t VehicleStateColour(int state)
{
    switch (state) {
    case 1:
        return 0x8A8A8A;  // offline: grey
    case 2:
        return 0x2846BE;  // parked over three minutes: dark blue
    case 3:
        return 0xDC1E1E;  // alarm: red
    case 4:
        return 0x0096C8;  // parked: light blue
    case 8:
        return 0xFF7800;  // alarm marker: orange
    // State 0 and any state not listed land here, so an unknown state looks like a moving vehicle.
    default:
        return 0x1EA03C;  // moving: green
    }
}
