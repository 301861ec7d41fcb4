#pragma once
#include <memory>
#include "geoboard.h"
#include "geomap.h"

// Shared by the export files: the documented failure and the lookups every call starts with.
const int kGeoboardFailed = 1;

// The map of a handle, or none for a null, freed or made-up one.
std::shared_ptr<CGeoMap> FindMapOf(GB_HMAP map);
std::shared_ptr<CGeoMap> FindMapOfTrack(GB_HTRACK track);
// True once the base map has been read (markers and tracks wait for it).
bool IsBaseMapReady();
#include <string>
// One line in the component's log.
void LogMapCall(const char* format, ...);
std::string NarrowText(const wchar_t* text, size_t limit);

// Runs `change` on the map under its lock; the failure when the map is unknown or `change` refuses
// (returns false), else 0 and a repaint.
template <class Change>
int ChangeMap(GB_HMAP map, Change change)
{
    std::shared_ptr<CGeoMap> found = FindMapOf(map);
    if (!found)
        return kGeoboardFailed;
    bool changed = false;
    {
        CAutoLock lock(&found->GetLock());
        changed = change(*found);
    }
    if (!changed)
        return kGeoboardFailed;
    found->Invalidate();
    return 0;
}
