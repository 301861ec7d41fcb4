#pragma once
#include <windows.h>
#include <string>

// The module the component's code is in: geoboard.dll, or a test program that links its objects.
// Its windows are registered for it and its data files lie beside it.
HINSTANCE GeoboardModule();
// That module's folder with a trailing backslash; empty when it cannot be found.
std::wstring GeoboardFolder();
