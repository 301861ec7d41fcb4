#pragma once
#include <string>
#include <vector>
#include "map/geoboardcalls.h"

// A map component that records every call of the client as one text line ("MAP_ShowToolbar 5 1") and
// answers from settings the test changes. Handles are small numbers; the map handle is 1.
namespace FakeGeoboard {
struct Settings {
    int initResult = 0;
    int loadComplete = 0;
    int installMapInfo = 0;
    int insertVehicleResult = 0;
    int parseResult = 0;
    int callbackResult = 0;
};
Settings& Config();
std::vector<std::string>& Calls();
// The calls whose line starts with the prefix.
std::vector<std::string> CallsStartingWith(const std::string& prefix);
void Reset();
// The callbacks the client registered, with their user pointers.
extern GB_ClickMenuCB g_clickMenu;
extern GB_ParseAddressCB g_parseAddress;
extern GB_MapMarkerCB g_mapMarker;
extern void* g_clickUser;
extern void* g_parseUser;
extern void* g_markerUser;
// The keys of MAP_ParseAddress in order.
extern std::vector<void*> g_parseKeys;
// The table, installed with InstallGeoboardCalls.
const GeoboardCalls& Table();
}  // namespace FakeGeoboard

// Installs the fake for a scope, reset, and puts the refusing table back after.
class FakeGeoboardScope {
public:
    FakeGeoboardScope()
    {
        FakeGeoboard::Reset();
        InstallGeoboardCalls(&FakeGeoboard::Table());
    }
    ~FakeGeoboardScope() { InstallGeoboardCalls(nullptr); }
};
