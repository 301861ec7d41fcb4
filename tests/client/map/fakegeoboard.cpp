/*
 * Stands in for the map component behind a table of function pointers. Most functions write their
 * arguments to g_calls as one line of text and return 0 or a value from g_settings, so a test sets
 * results first, runs the client and then compares lines. Registered callbacks are only stored;
 * the test plays the component by calling them. All state is global and has no lock, so it belongs
 * to one thread, and Reset has to run between tests.
 */
#include "fakegeoboard.h"
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace FakeGeoboard {
// Null until the client registers a callback, and null again after Reset, so a test can tell
// whether registration took place.
GB_ClickMenuCB g_clickMenu;
GB_ParseAddressCB g_parseAddress;
GB_MapMarkerCB g_mapMarker;
void* g_clickUser;
void* g_parseUser;
void* g_markerUser;
// Gets one entry for each ParseAddress call, refused ones included, so its indexes follow the
// order of those lines in the log.
std::vector<void*> g_parseKeys;

namespace {
Settings g_settings;
std::vector<std::string> g_calls;
// Markers and tracks draw on the same counter, so their handles never coincide: a marker made
// first is 100, a track made next is 101.
intptr_t g_nextHandle = 100;

// Turns wide text into plain characters for the log. A null pointer shows as (null), which sets it
// apart from empty text, and each unit from 128 up becomes one '?', so two different non-ASCII
// names of equal length can log alike.
std::string N(const wchar_t* text)
{
    std::string s;
    if (!text)
        return "(null)";
    for (; *text; ++text)
        s += *text < 128 ? static_cast<char>(*text) : '?';
    return s;
}

// Writes a pointer as a decimal number, so handle 100 reads "100" and a null key "0".
std::string K(const void* key) { return std::to_string(reinterpret_cast<uintptr_t>(key)); }

void Log(const std::string& line) { g_calls.push_back(line); }

int GEOBOARD_API InitMap(int type, HWND, int zoom, const wchar_t* lon, const wchar_t* lat, int reserved,
                         const wchar_t* skin, GB_HMAP* map)
{
    // Logged before the result is chosen, so a refused attempt is visible too. The brackets make
    // an empty longitude or latitude show as [].
    Log("MAP_InitMap " + std::to_string(type) + " " + std::to_string(zoom) + " [" + N(lon) + "] [" + N(lat) + "] " +
        std::to_string(reserved) + " " + N(skin));
    // On a refusal the caller's map handle is left as it was.
    if (g_settings.initResult != 0)
        return g_settings.initResult;
    *map = reinterpret_cast<GB_HMAP>(1);
    return 0;
}
// Leaves no line in the log, so asking again and again does not disturb a comparison of calls.
int GEOBOARD_API IsLoadComplete(GB_HMAP) { return g_settings.loadComplete; }
int GEOBOARD_API IsInstallMapInfo()
{
    Log("MAP_IsInstallMapInfo");
    return g_settings.installMapInfo;
}
int GEOBOARD_API FreeMap(GB_HMAP map)
{
    Log("MAP_FreeMap " + K(map));
    return 0;
}
int GEOBOARD_API MoveWnd(GB_HMAP)
{
    Log("MAP_MoveWnd");
    return 0;
}
int GEOBOARD_API ShowToolbar(GB_HMAP, int toolbar, int shown)
{
    Log("MAP_ShowToolbar " + std::to_string(toolbar) + " " + std::to_string(shown));
    return 0;
}
int GEOBOARD_API ChangeToolbar(GB_HMAP, int toolbar, int state)
{
    Log("MAP_ChangeToolbar " + std::to_string(toolbar) + " " + std::to_string(state));
    return 0;
}
int GEOBOARD_API SetCenter(GB_HMAP, const wchar_t* lon, const wchar_t* lat, int zoom, int)
{
    Log("MAP_SetCenter " + N(lon) + " " + N(lat) + " " + std::to_string(zoom));
    return 0;
}
int GEOBOARD_API SetClickMenuCB(GB_HMAP, void* user, GB_ClickMenuCB cb)
{
    Log("MAP_SetClickMenuCB");
    // Stored even when callbackResult reports a failure, unlike the address callback.
    g_clickMenu = cb;
    g_clickUser = user;
    return g_settings.callbackResult;
}
int GEOBOARD_API SetParseAddressCB(GB_HMAP, void* user, GB_ParseAddressCB cb)
{
    Log("MAP_SetParseAddressCB");
    // A refused registration stores nothing, so g_parseAddress stays null unless an earlier call
    // succeeded.
    if (g_settings.callbackResult != 0)
        return g_settings.callbackResult;
    g_parseAddress = cb;
    g_parseUser = user;
    return 0;
}
int GEOBOARD_API SetMapMarkerCB(GB_HMAP, void* user, GB_MapMarkerCB cb)
{
    Log("MAP_SetMapMarkerCB");
    g_mapMarker = cb;
    g_markerUser = user;
    return g_settings.callbackResult;
}
int GEOBOARD_API InsertVehicle(GB_HMAP, void* key)
{
    Log("MAP_InsertVehicle " + K(key));
    // The fake keeps no list of vehicles: the result depends on the setting alone, and a key
    // inserted twice is answered the same both times.
    return g_settings.insertVehicleResult;
}
int GEOBOARD_API SetVehicleName(GB_HMAP, void* key, const wchar_t* name)
{
    Log("MAP_SetVehicleName " + K(key) + " " + N(name));
    return 0;
}
int GEOBOARD_API SetVehiIcon(GB_HMAP, void* key, int icon)
{
    Log("MAP_SetVehiIcon " + K(key) + " " + std::to_string(icon));
    return 0;
}
int GEOBOARD_API UpdateVehicle(GB_HMAP, void* key, const wchar_t* lon, const wchar_t* lat, int sector, int state,
                               const wchar_t* speed, const wchar_t* time, const wchar_t* popup)
{
    // Speed, time and popup stand in brackets so that empty texts, or texts with spaces, keep
    // clear bounds in the line.
    Log("MAP_UpdateVehicle " + K(key) + " " + N(lon) + " " + N(lat) + " " + std::to_string(sector) + " " +
        std::to_string(state) + " [" + N(speed) + "] [" + N(time) + "] [" + N(popup) + "]");
    return 0;
}
int GEOBOARD_API SelectVehicle(GB_HMAP, void* key)
{
    Log("MAP_SelectVehicle " + K(key));
    return 0;
}
int GEOBOARD_API DeleteVehicle(GB_HMAP, void* key)
{
    Log("MAP_DeleteVehicle " + K(key));
    return 0;
}
int GEOBOARD_API SetVehiMenu(GB_HMAP, void* key, int menu, const wchar_t* text, int hasItems)
{
    Log("MAP_SetVehiMenu " + K(key) + " " + std::to_string(menu) + " " + N(text) + " " + std::to_string(hasItems));
    return 0;
}
int GEOBOARD_API SetVehiPopMenuName(GB_HMAP, void* key, int menu, int item, const wchar_t* text)
{
    Log("MAP_SetVehiPopMenuName " + K(key) + " " + std::to_string(menu) + " " + std::to_string(item) + " " + N(text));
    return 0;
}
int GEOBOARD_API InsertMarker(GB_HMAP, GB_HMARKER* marker)
{
    *marker = reinterpret_cast<GB_HMARKER>(g_nextHandle++);
    // Written after the handle is assigned, so the line names the new marker: the first one after
    // Reset, if no track came before it, logs "MAP_InsertMarker 100".
    Log("MAP_InsertMarker " + K(*marker));
    return 0;
}
int GEOBOARD_API UpdateMarker(GB_HMAP, GB_HMARKER marker, int shape, const wchar_t* name, const wchar_t* lon,
                              const wchar_t* lat, int type, const wchar_t* colour, const wchar_t* popup)
{
    Log("MAP_UpdateMarker " + K(marker) + " " + std::to_string(shape) + " " + N(name) + " " + N(lon) + " " + N(lat) +
        " " + std::to_string(type) + " " + N(colour) + " [" + N(popup) + "]");
    return 0;
}
int GEOBOARD_API SelectMarker(GB_HMAP, GB_HMARKER marker)
{
    Log("MAP_SelectMarker " + K(marker));
    return 0;
}
int GEOBOARD_API DeleteMarker(GB_HMAP, GB_HMARKER marker)
{
    Log("MAP_DeleteMarker " + K(marker));
    return 0;
}
int GEOBOARD_API TKInsertTrack(GB_HMAP, GB_HTRACK* track)
{
    *track = reinterpret_cast<GB_HTRACK>(g_nextHandle++);
    Log("MAP_TKInsertTrack " + K(*track));
    return 0;
}
// Calls on an existing track take the track handle without the map, so their lines start with the
// track.
int GEOBOARD_API TKSetTrackColor(GB_HTRACK track, const wchar_t* colour)
{
    Log("MAP_TKSetTrackColor " + K(track) + " " + N(colour));
    return 0;
}
int GEOBOARD_API TKPushPoint(GB_HTRACK track, const wchar_t* lon, const wchar_t* lat)
{
    Log("MAP_TKPushPoint " + K(track) + " " + N(lon) + " " + N(lat));
    return 0;
}
int GEOBOARD_API TKDrawPoint(GB_HTRACK track)
{
    Log("MAP_TKDrawPoint " + K(track));
    return 0;
}
int GEOBOARD_API TKDeleteTrack(GB_HTRACK track)
{
    Log("MAP_TKDeleteTrack " + K(track));
    return 0;
}
int GEOBOARD_API TKInsertMarker(GB_HTRACK track, int id, int icon)
{
    Log("MAP_TKInsertMarker " + K(track) + " " + std::to_string(id) + " " + std::to_string(icon));
    return 0;
}
int GEOBOARD_API TKUpdateMarker(GB_HTRACK track, int id, const wchar_t* name, const wchar_t* lon, const wchar_t* lat,
                                int sector, int kind, const wchar_t* parking, const wchar_t* popup, int emphasis,
                                const wchar_t* speed, const wchar_t* time)
{
    // The popup is written last, although the function takes it before emphasis, speed and time;
    // expected lines must follow the order used here.
    Log("MAP_TKUpdateMarker " + K(track) + " " + std::to_string(id) + " " + N(name) + " " + N(lon) + " " + N(lat) +
        " " + std::to_string(sector) + " " + std::to_string(kind) + " [" + N(parking) + "] " +
        std::to_string(emphasis) + " [" + N(speed) + "] [" + N(time) + "] [" + N(popup) + "]");
    return 0;
}
int GEOBOARD_API TKSelectMarker(GB_HTRACK track, int id)
{
    Log("MAP_TKSelectMarker " + K(track) + " " + std::to_string(id));
    return 0;
}
// Does not answer by itself. The key is missing from the line and kept in g_parseKeys, even when
// parseResult refuses the request, and the test passes it to g_parseAddress when the answer is
// due.
int GEOBOARD_API ParseAddress(GB_HMAP, const wchar_t* lon, const wchar_t* lat, void* key)
{
    Log("MAP_ParseAddress " + N(lon) + " " + N(lat));
    g_parseKeys.push_back(key);
    return g_settings.parseResult;
}
// Hands the coordinates back unchanged and logs nothing, so positions in other lines are the ones
// the client passed in. Both output pointers must be valid.
int GEOBOARD_API ConvertGps(int, double lon, double lat, int, double* outLon, double* outLat)
{
    *outLon = lon;
    *outLat = lat;
    return 0;
}

// Filled by position, so the entries must follow the member order of GeoboardCalls, not the order
// of the functions above. Neighbours of the same signature, such as SelectVehicle and
// DeleteVehicle, would compile if swapped and log each other's names.
const GeoboardCalls g_table = {
    InitMap,         IsLoadComplete,    IsInstallMapInfo,   FreeMap,
    MoveWnd,         ShowToolbar,       ChangeToolbar,      SetCenter,
    SetClickMenuCB,  SetParseAddressCB, SetMapMarkerCB,     InsertVehicle,
    SetVehicleName,  SetVehiIcon,       UpdateVehicle,      SelectVehicle,
    DeleteVehicle,   SetVehiMenu,       SetVehiPopMenuName, InsertMarker,
    UpdateMarker,    SelectMarker,      DeleteMarker,       TKInsertTrack,
    TKSetTrackColor, TKPushPoint,       TKDrawPoint,        TKDeleteTrack,
    ParseAddress,    ConvertGps,        TKInsertMarker,     TKUpdateMarker,
    TKSelectMarker,
};
}  // namespace

// Returns the live settings, so a change applies from the next call on, even in the middle of a
// test.
Settings& Config() { return g_settings; }
std::vector<std::string>& Calls() { return g_calls; }

// Compares plain text, not whole names or numbers: "MAP_SetVehi" also finds MAP_SetVehicleName,
// and "MAP_DeleteMarker 10" also finds handle 100. An empty prefix gives the whole log. The result
// is a copy that later calls do not change.
std::vector<std::string> CallsStartingWith(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : g_calls)
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line);
    return out;
}

// Returns the state to that of a fresh start but does not touch which table is installed.
void Reset()
{
    g_settings = Settings();
    g_calls.clear();
    g_parseKeys.clear();
    g_clickMenu = nullptr;
    g_parseAddress = nullptr;
    g_mapMarker = nullptr;
    g_clickUser = g_parseUser = g_markerUser = nullptr;
    // Restarting the handles lets each test expect fixed numbers in its lines, whatever ran before
    // it.
    g_nextHandle = 100;
}

// The table has static storage, so a pointer to it stays valid for as long as it is installed.
const GeoboardCalls& Table() { return g_table; }
}  // namespace FakeGeoboard
