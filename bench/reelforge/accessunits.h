#pragma once
// Shared by the decode bench and its native reference (no Windows header): a clip file read into
// access units, one picture each, as a feeder hands them over; and the figures both print.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

struct AccessUnit {
    std::string data;
    bool key;
};

inline bool ReadWholeFile(const char* path, std::string& data)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        data.append(buffer, n);
    fclose(f);
    return true;
}

// Annex B split before each slice, SEI, SPS, PPS or delimiter that follows a slice: one slice per
// picture, parameter sets travel with the key frame after them.
inline std::vector<AccessUnit> SplitAccessUnits(const std::string& data)
{
    std::vector<AccessUnit> units;
    bool previousWasSlice = false;
    bool key = false;
    size_t unitStart = 0;
    for (size_t i = 0; i + 3 < data.size(); ++i) {
        if (!(data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1))
            continue;
        const size_t start = (i > 0 && data[i - 1] == 0) ? i - 1 : i;
        const int type = data[i + 3] & 0x1F;
        const bool slice = type == 1 || type == 5;
        if (previousWasSlice && (slice || type == 6 || type == 7 || type == 8 || type == 9)) {
            units.push_back(AccessUnit{data.substr(unitStart, start - unitStart), key});
            unitStart = start;
            key = false;
        }
        key = key || type == 5;
        previousWasSlice = slice;
        i += 2;
    }
    units.push_back(AccessUnit{data.substr(unitStart), key});
    return units;
}

// Pictures per second of each run, as min / median / max, and every run on a line of its own that
// the script gathers across rounds.
inline void PrintRuns(const char* label, int pictures, std::vector<double> fps)
{
    printf("%s runs:", label);
    for (double value : fps)
        printf(" %.1f", value);
    printf("\n");
    std::sort(fps.begin(), fps.end());
    printf("%s: %d pictures x %d runs: min %.1f median %.1f max %.1f pictures/s\n", label, pictures,
           static_cast<int>(fps.size()), fps.front(), fps[fps.size() / 2], fps.back());
}
