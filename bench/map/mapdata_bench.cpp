// The map's data: how long the baked base map and gazetteer take to read, and how many nearest-place
// lookups the gazetteer's cell index answers per second, beside a scan of every place for the same
// positions in the same run (the reference the index has to beat), and how long choosing the names of a
// 1280 x 800 view takes, from the world to a city's streets. Medians of the runs; the peak working set
// at the end.
// Usage: bench_mapdata.exe [runs]   (default 5)
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "basemap.h"
#include "gazetteer.h"
#include "labelbatch.h"
#include "mapviewport.h"
#include "placelabels.h"
#include "benchutil.h"

namespace {
const size_t kLookups = 200000;
const size_t kScanLookups = 200;

double Now()
{
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return double(t.QuadPart) / double(f.QuadPart);
}

double PeakWorkingSetMb()
{
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    return pmc.PeakWorkingSetSize / 1048576.0;
}

std::wstring BesideProgram(const char* name)
{
    wchar_t module[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring path(module, length);
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + std::wstring(name, name + strlen(name));
}

struct Position {
    double lon, lat;
};

// Two mixes: vehicles in and around a large city (the fake fleet's default, Singapore) and positions
// anywhere on the globe (most of them at sea, the slow case: every radius is searched).
std::vector<Position> CityPositions(size_t count)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lon(103.6, 104.05), lat(1.22, 1.47);
    std::vector<Position> out(count);
    for (Position& p : out)
        p = {lon(rng), lat(rng)};
    return out;
}

std::vector<Position> GlobePositions(size_t count)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> lon(-180, 180), z(-1, 1);
    std::vector<Position> out(count);
    for (Position& p : out)
        p = {lon(rng), asin(z(rng)) * 180.0 / 3.14159265358979323846};
    return out;
}

// Lookups per second over the positions, and how many found a place.
double LookupRate(const CGazetteer& places, const std::vector<Position>& positions, size_t& found)
{
    GazetteerHit hit;
    found = 0;
    double start = Now();
    for (const Position& p : positions)
        found += places.Nearest(p.lon, p.lat, CGazetteer::kMaxAddressKm, hit);
    return positions.size() / (Now() - start);
}

// Address texts per second, as geoboard answers them (degree texts in, the text out).
double DescribeRate(const CGazetteer& places, const std::vector<Position>& positions)
{
    std::vector<std::pair<std::wstring, std::wstring>> texts;
    for (size_t i = 0; i < positions.size() && i < 50000; ++i)
        texts.emplace_back(std::to_wstring(positions[i].lon), std::to_wstring(positions[i].lat));
    std::wstring text;
    double start = Now();
    for (const auto& t : texts)
        places.Describe(t.first.c_str(), t.second.c_str(), text);
    return texts.size() / (Now() - start);
}

double ScanRate(const CGazetteer& places, const std::vector<Position>& positions)
{
    std::vector<GazetteerPlace> all(places.PlaceCount());
    for (uint32_t i = 0; i < all.size(); ++i)
        all[i] = places.Place(i);
    volatile double sink = 0;
    double start = Now();
    for (size_t k = 0; k < kScanLookups; ++k) {
        double best = 1e9;
        for (const GazetteerPlace& place : all)
            best = std::min(best,
                            CGazetteer::GreatCircleKm(place.dLon, place.dLat, positions[k].lon, positions[k].lat));
        sink = sink + best;
    }
    return kScanLookups / (Now() - start);
}
// Milliseconds per view to choose its names, over views at every zoom that shows names.
double LabelChoiceMs(const CGazetteer& places, size_t& named)
{
    const int kViewWidth = 1280, kViewHeight = 800;
    const struct {
        double lon, lat;
        int zoom;
    } views[] = {{0, 20, 1},        {0, 20, 2},       {10, 50, 3},       {10, 50, 4},          {-90, 38, 5},
                 {78, 25, 6},       {10.4, 51, 7},    {2.35, 48.86, 8},  {-0.13, 51.5, 9},     {-74, 40.71, 10},
                 {139.7, 35.7, 11}, {77.2, 28.6, 12}, {103.85, 1.3, 13}, {-46.63, -23.55, 14}, {13.4, 52.52, 15}};
    named = 0;
    double start = Now();
    for (const auto& v : views) {
        CMapViewport view;
        view.SetSize(kViewWidth, kViewHeight);
        view.SetZoom(v.zoom);
        view.SetCentre(v.lon, v.lat);
        CLabelBatch labels(11);
        std::vector<POINT> dots;
        CPlaceLabels::Choose(places, view, kViewWidth, kViewHeight, {0x303030, 0x6A5A84}, labels, dots);
        named += labels.Labels().size();
    }
    return (Now() - start) * 1000 / (sizeof views / sizeof views[0]);
}
}  // namespace

int main(int argc, char** argv)
{
    int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::wstring mapPath = BesideProgram(geodata::kBaseMapFileName);
    std::wstring placesPath = BesideProgram(geodata::kGazetteerFileName);

    std::vector<double> mapTimes, placeTimes, cityRates, globeRates, describeRates, scanRates, labelTimes;
    size_t named = 0;
    size_t cityFound = 0, globeFound = 0;
    std::vector<Position> city = CityPositions(kLookups), globe = GlobePositions(kLookups);
    for (int run = 0; run < runs; ++run) {
        CBaseMap map;
        double start = Now();
        if (!map.Load(mapPath)) {
            fprintf(stderr, "bench_mapdata: %ls is missing or damaged (tools/setup.sh, then build geoboard_data)\n",
                    mapPath.c_str());
            return 1;
        }
        mapTimes.push_back((Now() - start) * 1000);
        CGazetteer places;
        start = Now();
        if (!places.Load(placesPath)) {
            fprintf(stderr, "bench_mapdata: %ls is missing or damaged\n", placesPath.c_str());
            return 1;
        }
        placeTimes.push_back((Now() - start) * 1000);
        cityRates.push_back(LookupRate(places, city, cityFound));
        globeRates.push_back(LookupRate(places, globe, globeFound));
        describeRates.push_back(DescribeRate(places, city));
        scanRates.push_back(ScanRate(places, globe));
        labelTimes.push_back(LabelChoiceMs(places, named));
    }
    printf("map data, %d runs\n", runs);
    PrintFigure("mapdata", "base map read", "ms", mapTimes, BenchGoal::Under(1000));
    PrintFigure("mapdata", "gazetteer read", "ms", placeTimes);
    // Lookups over open sea find nothing by design; a run that found nothing at all did no work.
    PrintFigure("mapdata", "nearest place, around a city", "/s", cityRates, BenchGoal::Least(200000), cityFound > 0);
    PrintFigure("mapdata", "nearest place, anywhere", "/s", globeRates, BenchGoal::Least(200000), globeFound > 0);
    printf("places found in the last run: %zu of %zu around the city, %zu of %zu anywhere\n", cityFound, city.size(),
           globeFound, globe.size());
    PrintFigure("mapdata", "address text, around the city", "/s", describeRates);
    PrintFigure("mapdata", "reference: every place scanned", "/s", scanRates);
    // Within a frame's share: the whole frame of a busy map has about 100 ms.
    PrintFigure("mapdata", "names of a view chosen", "ms", labelTimes, BenchGoal::Under(20), named > 0);
    printf("%-36s %12.1f MB\n", "peak working set", PeakWorkingSetMb());
    return 0;
}
