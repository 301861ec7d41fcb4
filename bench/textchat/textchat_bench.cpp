// The text message window adding all 10,000 vehicles of the store (what 1), five rounds on an emptied
// list; goal under 2 s. A round that lists fewer vehicles than the store holds misses.
#include <windows.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include "benchutil.h"
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "alarms/dlgtextchat.h"

namespace {
const int kVehicles = 10000;
using Clock = std::chrono::steady_clock;
}  // namespace

int main()
{
    OleInitialize(nullptr);
    std::vector<DevInfoRecord> records;
    std::vector<GPSGroupInfo> groups;
    for (int g = 1; g <= 100; ++g)
        groups.push_back(DevTest::MakeGroup(g, "Group " + std::to_string(g), 0));
    for (int i = 1; i <= kVehicles; ++i) {
        // The varied values keep the records from being all alike: i % 7 is 0 for 1,428 of the
        // 10,000, and 1 + i % 100 runs over the group ids 1 to 100 made above, 100 records each.
        DevInfoRecord r = DevTest::MakeRecord(i, std::to_string(100000 + i), "Bus " + std::to_string(i), 1, 4,
                                              i % 7 != 0, 1 + i % 100);
        r.nValue100 = 8;  // takes text messages
        records.push_back(r);
    }
    DevTest::MergeRecords(CDevStore::GetInstance(), records, groups);
    CDlgTextChat window;
    // Without a window no figure line is printed, and the exit code is 1.
    if (!window.Create(CDlgTextChat::IDD, nullptr)) {
        printf("no window (no display?)\n");
        return 1;
    }
    window.SetMode(1);
    std::vector<double> values;
    bool complete = true;
    for (int round = 0; round < 5; ++round) {
        // Emptied and pumped before the clock starts, so clearing the last round's rows is not
        // counted.
        window.GetVehicleList().DeleteAllItems();
        Pump();
        const Clock::time_point a = Clock::now();
        window.AddVehicles(1, 0);
        const Clock::time_point b = Clock::now();
        values.push_back(std::chrono::duration<double, std::milli>(b - a).count());
        // Counted after the second clock reading. One short round keeps `complete` false for the
        // rest of the run, and the figure then misses however fast it was.
        complete = complete && window.GetVehicleList().GetItemCount() == kVehicles;
    }
    printf("listed %d of %d\n", window.GetVehicleList().GetItemCount(), kVehicles);
    PrintFigure("textchat", "text window adds all 10,000 vehicles", "ms", values, BenchGoal::Under(2000), complete);
    window.DestroyWindow();
    // A missed goal shows in the figure's verdict, not in the exit code.
    return 0;
}
