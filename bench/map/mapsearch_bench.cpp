// The resource search over the fake platform's fleet of --fleet 10000 (the same vehicles, statuses
// and map points it serves): the online mobile terminals and extinguisher points within 3 km of its
// first depot. Median of the runs, goal under 20 ms; beside it the status copy every search starts
// with, measured in the same run.
// Usage: bench_mapsearch.exe [runs]   (default 5)
#include <windows.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "benchutil.h"
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "fleetstore.h"
#include "fakefleet.h"
#include "fakegeoqueries.h"
#include "map/resourcesearch.h"

namespace {
const int kFleet = 10000;
const double kRadiusMetres = 3000;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : 5;
    const CFakeFleet fleet(kFleet);
    MergeFleet(fleet);
    CDevStore& store = CDevStore::GetInstance();
    const uint32_t packed = CFakeFleet::PackTime(2026, 12, 15, 8, 0, 0);
    for (size_t i = 0; i < fleet.Vehicles().size(); ++i)
        if (CDevBase* device = store.FindById(fleet.Vehicles()[i].nId))
            device->UpdateRunStatus(FleetRecord<GPSVehiStatus>(fleet.StatusRecord(i, 0, packed)), false);
    std::vector<MapMarkerRecord> points;
    for (const std::string& bytes : CFakeGeoQueries::ResourcePoints(fleet.Routes()))
        points.push_back(FleetRecord<MapMarkerRecord>(bytes));
    int32_t longitude, latitude;
    CFakeGeoQueries::PointPosition(fleet.Routes(), 0, longitude, latitude);

    std::vector<double> searches, copies;
    ResourceSearchResult result;
    bool complete = true;
    for (int run = 0; run < runs; ++run) {
        Clock::time_point start = Clock::now();
        complete = SearchResources(longitude / 1e6, latitude / 1e6, kRadiusMetres, store, points, result) && complete;
        searches.push_back(MsSince(start));
        start = Clock::now();
        RunStatusMap statuses;
        store.CollectRunningStatus(statuses);
        copies.push_back(MsSince(start));
    }
    // The depot lies beside where vehicle 0 starts: the search must find something to have searched.
    complete = complete && !result.points.empty();
    printf("resource search over %d vehicles, %d runs: %zu members, %zu points, %ld extinguishers\n", kFleet, runs,
           result.members.size(), result.points.size(), result.nExtinguisherTotal);
    PrintFigure("mapsearch", "resource search, 10,000 vehicles", "ms", searches, BenchGoal::Under(20), complete);
    PrintFigure("mapsearch", "reference: status copy of the fleet", "ms", copies);
    return 0;
}
