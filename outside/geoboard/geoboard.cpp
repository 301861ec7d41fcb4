/*
 * Implements the exported C calls that start and stop the component, create and free maps, and
 * pass view, toolbar, callback and address requests on to them. A map handle is an id that the
 * registry turns into a shared CGeoMap, so a map stays alive while a call is using it.
 * MAP_Initialize has to come before MAP_InitMap, which refuses to work without it;
 * MAP_UnInitialize takes everything down in a fixed order. The start count, language and skin
 * number are process-wide and written under g_lock. The bodies are function try blocks whose
 * handler comes from VX_EXPORT_CATCH.
 */
#include "geoboard.h"
#include <cmath>
#include <cstdint>
#include <string>
#include "addressworker.h"
#include "basemaploader.h"
#include "degreetext.h"
#include "exportguard.h"
#include "gdiplusstart.h"
#include "geomap.h"
#include "geotexts.h"
#include "georegistry.h"
#include "lock.h"
#include "logwriter.h"
#include "mapexports.h"

// Lifetime, maps and their callbacks. Each call logs its lifetime steps so that the host's start-up
// and shutdown order can be read back from the component's log.
namespace {
CLock g_lock;
std::string g_language;
int g_nSkin = 0;
int g_nInitCount = 0;

CLogWriter* Log()
{
    // The static's initialiser runs once even when several threads log first, so the module name
    // is set before a line is written.
    static CLogWriter* log = [] {
        CLogWriter* writer = CLogWriter::GetInstance();
        writer->SetModuleName("geoboard");
        return writer;
    }();
    return log;
}

std::string Narrow(const wchar_t* text)
{
    if (!text)
        return std::string();
    // A length of -1 makes the count include the terminator: plain "abc" gives 4 bytes, and the
    // resize below cuts the string back to 3. A failed conversion gives 0, which leaves one zero
    // byte and so an empty result.
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string s(bytes > 0 ? bytes : 1, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, text, -1, &s[0], bytes, nullptr, nullptr);
    s.resize(strlen(s.c_str()));
    return s;
}

bool IsEmpty(const wchar_t* text) { return !text || !*text; }
}  // namespace

std::shared_ptr<CGeoMap> FindMapOf(GB_HMAP map) { return CGeoRegistry::Instance().FindMap(map); }

std::shared_ptr<CGeoMap> FindMapOfTrack(GB_HTRACK track) { return CGeoRegistry::Instance().FindTrackMap(track); }

bool IsBaseMapReady() { return CBaseMapLoader::Instance().IsComplete(); }

// Used by the vehicle menu calls, which keep their one-line log of every call.
void LogMapCall(const char* format, ...)
{
    char line[768];
    va_list args;
    va_start(args, format);
    // _vsnprintf writes no terminator when the text fills the space, so it gets 767 of the 768
    // bytes and the last one is set to zero by hand. A longer line is cut, not refused.
    _vsnprintf(line, sizeof(line) - 1, format, args);
    va_end(args);
    line[sizeof(line) - 1] = 0;
    Log()->Write(2, "%s", line);
}

std::string NarrowText(const wchar_t* text, size_t limit) { return Narrow(text).substr(0, limit); }

extern "C" int __stdcall MAP_Initialize(void)
try {
    g_lock.Lock();
    ++g_nInitCount;
    int count = g_nInitCount;
    g_lock.Unlock();
    CGeoRegistry::Instance().Initialize();
    StartMapGdiPlus();
    Log()->Write(2, "MAP_Initialize (%d)", count);
    return 0;
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_InitLangague(const wchar_t* language)
try {
    // The ANSI copy serves the log and g_language; the texts get the wide string itself. A null
    // language becomes an empty string in both.
    std::string name = Narrow(language).substr(0, 64);
    g_lock.Lock();
    g_language = name;
    g_lock.Unlock();
    GeoTexts::SetLanguage(language ? std::wstring(language).substr(0, 65) : std::wstring());
    Log()->Write(2, "MAP_InitLangague %s", name.c_str());
    return 0;
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_LoadSkin(int skin)
try {
    g_lock.Lock();
    g_nSkin = skin;
    g_lock.Unlock();
    Log()->Write(2, "MAP_LoadSkin %d", skin);
    return 0;
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_UnInitialize(void)
try {
    g_lock.Lock();
    bool was = g_nInitCount > 0;
    // Starts are not balanced against stops: after three MAP_Initialize calls a single
    // MAP_UnInitialize sets the count to 0 and ends everything.
    g_nInitCount = 0;
    g_lock.Unlock();
    // The order matters. Map windows go first, then the address worker and the base map loader,
    // and GDI+ last, because GDI+ must not be shut down while something could still draw with it.
    // The maps are destroyed outside g_lock, since ending a window may have to wait for another
    // thread.
    for (auto& map : CGeoRegistry::Instance().UnInitialize())
        map->Destroy();
    CAddressWorker::Instance().Stop();
    CBaseMapLoader::Instance().Wait();
    if (was)
        StopMapGdiPlus();
    Log()->Write(2, was ? "MAP_UnInitialize" : "MAP_UnInitialize (not initialised)");
    return 0;
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_InitMap(int mapType, HWND parent, int zoom, const wchar_t* longitude,
                                     const wchar_t* latitude, int reserved, const wchar_t* skin, GB_HMAP* map)
try {
    (void)reserved;
    if (!map)
        return kGeoboardFailed;
    *map = nullptr;
    if (!CGeoRegistry::Instance().IsInitialized() || (mapType != 0 && mapType != 1 && mapType != 3))
        return kGeoboardFailed;
    // Only when both texts are empty or null is there no start position. One text alone still
    // counts as a centre, and then both have to parse.
    bool hasCentre = !(IsEmpty(longitude) && IsEmpty(latitude));
    double lon = 0, lat = 0;
    if (hasCentre && (!ParseLongitude(longitude, lon) || !ParseLatitude(latitude, lat)))
        return kGeoboardFailed;
    // The zoom comes from a server record that may hold 0 for a user without a start view: the
    // nearest level rather than no map.
    if (!hasCentre)
        zoom = 2;
    // The match is exact and case-sensitive; a null or different skin name gives the map without
    // the blue skin.
    bool blue = skin && wcscmp(skin, L"blue") == 0;
    CGeoRegistry& registry = CGeoRegistry::Instance();
    // The id is drawn before the map exists because the map is built with it; the same value
    // becomes the caller's handle.
    uintptr_t id = registry.NewId();
    auto created = std::make_shared<CGeoMap>(id, mapType, blue);
    if (!created->Create(parent, zoom, hasCentre, lon, lat))
        return kGeoboardFailed;
    // By now the window exists, so a refused registration must destroy it again or the host would
    // keep a window it has no handle for.
    if (!registry.AddMap(id, created)) {
        created->Destroy();
        return kGeoboardFailed;
    }
    // Reading starts only after a map has been registered. The call does not wait for it: the host
    // asks MAP_IsLoadComplete before it inserts markers or tracks.
    CBaseMapLoader::Instance().Start();
    *map = reinterpret_cast<GB_HMAP>(id);
    return 0;
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_IsLoadComplete(GB_HMAP map)
try {
    // An unknown map and a base map that is still loading give the same failure, so a caller that
    // polls cannot tell them apart.
    return FindMapOf(map) && IsBaseMapReady() ? 0 : kGeoboardFailed;
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_IsInstallMapInfo(void)
try {
    return CBaseMapLoader::Instance().IsDataFilePresent() ? 0 : 1;
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_FreeMap(GB_HMAP map)
try {
    std::shared_ptr<CGeoMap> taken = CGeoRegistry::Instance().TakeMap(map);
    if (!taken)
        return kGeoboardFailed;
    // This ends the window. The object itself lasts until the last shared pointer is released,
    // which may be in another call still running on the map.
    taken->Destroy();
    return 0;
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_MoveWnd(GB_HMAP map)
try {
    std::shared_ptr<CGeoMap> found = FindMapOf(map);
    return found && found->MoveToParent() ? 0 : kGeoboardFailed;
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_ShowToolbar(GB_HMAP map, int toolbar, int shown)
try {
    if (toolbar < 1 || toolbar > CGeoMap::kToolbarCount)
        return kGeoboardFailed;
    return ChangeMap(map, [&](CGeoMap& m) {
        m.SetToolbarShown(toolbar, shown != 0);
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_ChangeToolbar(GB_HMAP map, int toolbar, int state)
try {
    // Only toolbars 5 and 6 take a state, and a nonzero value is stored as 1.
    if (toolbar != 5 && toolbar != 6)
        return kGeoboardFailed;
    return ChangeMap(map, [&](CGeoMap& m) {
        m.SetToolbarState(toolbar, state ? 1 : 0);
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_SetCenter(GB_HMAP map, const wchar_t* longitude, const wchar_t* latitude, int zoom,
                                       int reserved)
try {
    double lon = 0, lat = 0;
    // Everything is checked before the map is touched, so a refused call leaves both zoom and
    // centre as they were.
    if (!ParseLongitude(longitude, lon) || !ParseLatitude(latitude, lat) ||
        (zoom != GB_CENTER_KEEP_ZOOM && (zoom < CMapViewport::kMinZoom || zoom > CMapViewport::kMaxZoom)) ||
        (reserved != 0 && reserved != GB_CENTER_IF_OUTSIDE))
        return kGeoboardFailed;
    return ChangeMap(map, [&](CGeoMap& m) {
        CMapViewport& view = m.Viewport();
        // The zoom is set first so that the margin test below measures at the new scale. It stays
        // in force even when the position turns out to be well inside and the centre is kept.
        if (zoom != GB_CENTER_KEEP_ZOOM)
            view.SetZoom(zoom);
        if (reserved == GB_CENTER_IF_OUTSIDE) {
            // A tenth of the view on each side is margin: the position is brought back before it reaches the edge.
            double x = 0, y = 0;
            view.ToScreen(lon, lat, x, y);
            // In a view of 800 by 600 the margins are 80 and 60: a position at x 80 to 720 and y
            // 60 to 540 leaves the centre alone, while x 750 recentres.
            const double mx = view.GetWidth() * 0.1, my = view.GetHeight() * 0.1;
            if (x >= mx && y >= my && x <= view.GetWidth() - mx && y <= view.GetHeight() - my)
                return true;
        }
        view.SetCentre(lon, lat);
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_SetClickMenuCB(GB_HMAP map, void* user, GB_ClickMenuCB callback)
try {
    return ChangeMap(map, [&](CGeoMap& m) {
        // The user pointer is stored as given and handed back with each callback; a null callback
        // switches the notification off.
        m.SetClickMenuCB(user, callback);
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_SetParseAddressCB(GB_HMAP map, void* user, GB_ParseAddressCB callback)
try {
    return ChangeMap(map, [&](CGeoMap& m) {
        m.SetParseAddressCB(user, callback);
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_SetMapMarkerCB(GB_HMAP map, void* user, GB_MapMarkerCB callback)
try {
    return ChangeMap(map, [&](CGeoMap& m) {
        m.SetMapMarkerCB(user, callback);
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_ParseAddress(GB_HMAP map, const wchar_t* longitude, const wchar_t* latitude, void* key)
try {
    std::shared_ptr<CGeoMap> found = FindMapOf(map);
    double lon = 0, lat = 0;
    // Without a callback the answer could never be delivered: refused, so the caller keeps no
    // request waiting for it.
    if (!found || !found->HasParseAddressCB() || !ParseLongitude(longitude, lon) || !ParseLatitude(latitude, lat))
        return kGeoboardFailed;
    return CAddressWorker::Instance().Request(found, lon, lat, key) ? 0 : kGeoboardFailed;
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_ConvertGps(int fromSystem, double longitude, double latitude, int toSystem,
                                        double* outLongitude, double* outLatitude)
try {
    // The map draws positions as received: every system is the received one.
    if (!outLongitude || !outLatitude || fromSystem < 0 || fromSystem > 2 || toSystem < 0 || toSystem > 2 ||
        !std::isfinite(longitude) || !std::isfinite(latitude) || std::fabs(longitude) > 180 || std::fabs(latitude) > 90)
        return kGeoboardFailed;
    *outLongitude = longitude;
    *outLatitude = latitude;
    return 0;
}
VX_EXPORT_CATCH(kGeoboardFailed)
