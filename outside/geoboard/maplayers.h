#pragma once
#include <windows.h>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// What the callers put on a map. Plain values, guarded by their map's lock.

// One top entry of a vehicle's menu: its caption and, when it has a submenu, the items by index.
struct CVehicleMenuEntry {
    std::wstring text;
    bool hasItems = false;
    std::map<int, std::wstring> items;
};

struct CMapVehicle {
    std::wstring name;
    int iconKind = 0;
    bool placed = false;  // no position until the first update
    double longitude = 0;
    double latitude = 0;
    int sector = 0;
    int state = 0;
    std::wstring speed;
    std::wstring time;
    std::wstring popupHtml;
    std::map<int, CVehicleMenuEntry> menu;
};

// A pin (shape 1) or a filled area (2 and 3) of corners.
struct CMapMarker {
    bool updated = false;  // drawn only once given a position
    int shapeKind = 1;
    int type = 0;
    std::wstring name;
    std::vector<double> longitudes;
    std::vector<double> latitudes;
    uint32_t colour = 0;
    std::wstring popupHtml;
};

struct CTrackPoint {
    double longitude;
    double latitude;
    double worldX;  // Web Mercator, kept so that drawing is a multiply and an add per point
    double worldY;
};

struct CTrackMarker {
    int iconKind = 0;
    bool updated = false;
    std::wstring name;
    double longitude = 0;
    double latitude = 0;
    int sector = 0;
    int kind = 0;
    std::wstring parking;
    std::wstring popupHtml;
    bool emphasis = false;
    std::wstring speed;
    std::wstring time;
};

struct CMapTrack {
    uint32_t colour = 0x2060E0;
    std::vector<CTrackPoint> pending;  // pushed, shown on the next MAP_TKDrawPoint
    std::vector<CTrackPoint> points;
    std::map<int, CTrackMarker> markers;
    int selectedMarker = -1;
};

// The moving marker of a track: the vehicle being played back.
const int kTrackMovingMarker = 999999;

struct CMapLayers {
    std::unordered_map<void*, CMapVehicle> vehicles;
    void* selectedVehicle = nullptr;
    std::map<uintptr_t, CMapMarker> markers;
    uintptr_t selectedMarker = 0;
    std::map<uintptr_t, CMapTrack> tracks;
};
