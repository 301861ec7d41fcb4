#pragma once
// The baked map files as the build leaves them beside the test program (and beside geoboard.dll).
#include <windows.h>
#include <string>
#include <vector>
#include "tempfolder.h"

inline std::wstring BakedDataPath(const char* name)
{
    wchar_t module[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring path(module, length);
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + std::wstring(name, name + strlen(name));
}

inline std::vector<uint8_t> BakedDataBytes(const char* name)
{
    std::string bytes = TempFolder::ReadFile(BakedDataPath(name));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

#define VX_BAKED_DATA_MISSING(name)                                                                   \
    "the baked map file " << name << " is missing beside the test: install the npm data with "        \
                                     "tools/setup.sh, then build the geoboard_data target"
