#pragma once
#include <memory>
#include "geoboard.h"

class CGeoMap;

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
