// The alarm linkage store with 10,000 vehicle records (a 48 MB "action" file) in a fresh folder of
// the temporary folder: Load at login, Get for each of 100,000 alarms, and SetForDevices with every
// vehicle (which writes the whole file anew). Goals: load under 0.5 s, save under 1 s.
#include <windows.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include "alarms/alarmlinkstore.h"
#include "benchutil.h"

namespace {
const int kVehicles = 10000;
const int kAlarms = 100000;
const int kRounds = 5;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The process id in the name keeps simultaneous runs apart. The returned path ends in a backslash,
// so callers append file names to it directly.
CString MakeFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    wchar_t name[64] = {};
    _snwprintf(name, 64, L"vxlinkbench%lu\\", static_cast<unsigned long>(GetCurrentProcessId()));
    CString folder = CString(temp) + name;
    CreateDirectoryW(folder, nullptr);
    return folder;
}

std::vector<int> VehicleIds()
{
    std::vector<int> ids;
    // Distinct ascending ids with gaps of 7, from 100000 to 169993.
    for (int i = 0; i < kVehicles; ++i)
        ids.push_back(100000 + i * 7);
    return ids;
}
}  // namespace

int main()
{
    const CString folder = MakeFolder();
    const std::vector<int> ids = VehicleIds();
    AlarmLinkRecord record;
    CAlarmLinkStore::GetBuiltInDefault(&record);
    // Entry 16's sound flag is the marker the Get loop adds up to check that the stored record
    // came back.
    record.entries[16].nSound = 1;
    strcpy(record.entries[16].szSoundFile, "beep.wav");
    {
        // The file as the program leaves it: every vehicle's record.
        CAlarmLinkStore maker;
        maker.Load(folder);
        if (!maker.SetForDevices(ids.data(), kVehicles, &record)) {
            printf("could not write %ls\n", static_cast<LPCWSTR>(folder));
            return 1;
        }
    }
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW(folder + L"action", GetFileExInfoStandard, &data);
    const double megabytes = static_cast<double>(data.nFileSizeLow) / (1024.0 * 1024.0);
    printf("%d records, \"action\" of %.1f MB\n", kVehicles, megabytes);

    std::vector<double> loads, gets, saves;
    // Whole only if the file holds exactly one record per vehicle and nothing else.
    bool complete = data.nFileSizeLow == static_cast<DWORD>(kVehicles) * sizeof(AlarmLinkRecord);
    for (int round = 0; round < kRounds; ++round) {
        // A new store each round, so Load reads the file that the previous round's save left.
        CAlarmLinkStore store;
        Clock::time_point a = Clock::now();
        store.Load(folder);
        Clock::time_point b = Clock::now();
        loads.push_back(Ms(a, b));

        AlarmLinkRecord got;
        int sounds = 0;
        a = Clock::now();
        for (int i = 0; i < kAlarms; ++i) {
            // 7919 shares no factor with 10,000, so the lookups jump about (0, 7919, 5838, ...)
            // yet reach every vehicle ten times.
            store.Get(ids[(i * 7919) % kVehicles], &got);
            sounds += got.entries[16].nSound;
        }
        b = Clock::now();
        // Milliseconds for the whole loop become microseconds per call: 50 ms over 100,000 calls
        // gives 0.5.
        gets.push_back(Ms(a, b) * 1000.0 / kAlarms);
        complete = complete && sounds == kAlarms;

        AlarmLinkRecord changed = record;
        // The play count differs from round to round, while the sound flag stays 1 for the next
        // round's sum.
        changed.entries[16].nPlayCount = round + 1;
        a = Clock::now();
        // The save stands left of && so that it still runs, and is timed, after an earlier check
        // has failed.
        complete = store.SetForDevices(ids.data(), kVehicles, &changed) && complete;
        b = Clock::now();
        saves.push_back(Ms(a, b));
    }
    PrintFigure("alarmlinks", "Load of 10,000 records", "ms", loads, BenchGoal::Under(500), complete);
    PrintFigure("alarmlinks", "Get per alarm", "us", gets, {}, complete);
    PrintFigure("alarmlinks", "SetForDevices to all 10,000", "ms", saves, BenchGoal::Under(1000), complete);
    DeleteFileW(folder + L"action");
    DeleteFileW(folder + L"default");
    // Removes only an empty folder, so the files go first.
    RemoveDirectoryW(folder);
    return 0;
}
