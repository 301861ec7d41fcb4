// The device upgrade dialog against the fake platform in-process and the real linkdesk:
// - AddDevices(1) over a fleet of --fleet vehicles (10,000): from the call to its last row, every
//   online MDVR and DVR device listed once (goal < 2 s);
// - a 4 MB upgrade file uploaded to the fake data server: from the start to the server's result,
//   the stored copy whole (goal < 2 s);
// each the median of the rounds.
// Usage (under a display): bench_upgrade.exe [--fleet N] [rounds]   (10000, 5)
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "benchdevconfig.h"
#include "benchutil.h"
#include "devices/devstore.h"
#include "admin/dlgdevupgrade.h"
#include "fakeplatform.h"
#include "linkdesk.h"

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Zero in g_kind means that no final report has come yet, and main waits on that. The code is
// stored before the kind, so whoever sees the kind set also finds the code that belongs to it.
std::atomic<int> g_kind{0}, g_code{0};
void CALLBACK OnUpload(int kind, int code, void*)
{
    // Progress reports are dropped: storing one would make g_kind nonzero and end the wait long
    // before the server's result.
    if (kind != LINKDESK_TRANSFER_PROGRESS) {
        g_code = code;
        g_kind = kind;
    }
}

// A 4 MB MDVR upgrade file (the magic number first) in the temporary folder.
std::string MakeFile(size_t bytes)
{
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    char narrow[MAX_PATH] = {};
    WideCharToMultiByte(CP_ACP, 0, folder, -1, narrow, MAX_PATH, nullptr, nullptr);
    const std::string path = std::string(narrow) + "bench_MDVR_V9.9.9.crc";
    // The size must be at least 4, since the magic number is copied over the first four bytes
    // unchecked.
    std::string data(bytes, '\0');
    const uint32_t magic = 0xc9b3bed6u;
    memcpy(&data[0], &magic, 4);
    // Starts behind the magic number. The filling follows from the position alone, so each run
    // sends the same bytes: at i = 4, 4 * 131 + 7 = 531, whose low byte is 0x13.
    for (size_t i = 4; i < bytes; ++i)
        data[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    FILE* f = fopen(path.c_str(), "wb");
    // An empty path tells main that there is no file, and the upload rounds are then skipped.
    if (!f)
        return std::string();
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    return path;
}
}  // namespace

// The exit code is 1 only when the login or the dialog fails. Incomplete rounds still end with 0
// and are reported through the last argument of PrintFigure.
int main(int argc, char** argv)
{
    int fleetSize = 10000, rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--fleet") && i + 1 < argc)
            fleetSize = std::max(1, atoi(argv[++i]));
        else
            rounds = std::max(1, atoi(argv[i]));
    }
    CFakePlatform platform;
    if (!BenchStartAndLogIn(platform, fleetSize))
        return 1;
    const CFakeFleet fleet = platform.Fleet();
    BenchConfigVehicle(fleet);
    // The rows a complete listing must have: vehicles that are online and not of type 2. An
    // offline vehicle adds nothing, whatever its type.
    int expected = 0;
    for (const auto& v : fleet.Vehicles())
        expected += v.bOnline && v.nType != 2 ? 1 : 0;

    std::vector<double> adds;
    bool addsWhole = true;
    {
        CDlgDevUpgrade dialog;
        if (!dialog.Create(CDlgDevUpgrade::IDD, nullptr)) {
            printf("the dialog was not made\n");
            return 1;
        }
        dialog.ShowWindow(SW_SHOW);
        for (int round = 0; round < rounds; ++round) {
            // The reset and its pending messages are dealt with before the clock starts, so they
            // are not charged to the round.
            dialog.ResetUpgradePanel();
            Pump();
            const Clock::time_point start = Clock::now();
            dialog.AddDevices(1, 0);
            // Taken before the pump, so the figure covers the call alone. The rows are counted
            // afterwards, outside the measured time.
            adds.push_back(Ms(start, Clock::now()));
            Pump();
            const int rows = dialog.GetList().GetItemCount();
            printf("  round %d: %d rows of %d devices after %.0f ms\n", round + 1, rows, fleetSize, adds.back());
            // One round with a wrong count marks the whole figure, even if later rounds are right.
            addsWhole = addsWhole && rows == expected;
        }
        dialog.DestroyWindow();
        Pump();
    }
    char what[96];
    snprintf(what, sizeof what, "AddDevices(1) over %d vehicles, every row", fleetSize);
    PrintFigure("upgrade", what, "ms", adds, BenchGoal::Under(2000), addsWhole);

    const size_t bytes = 4u << 20;
    const std::string path = MakeFile(bytes);
    UpgradeFileInfo info = {};
    std::vector<double> uploads;
    bool uploadsWhole = !path.empty() && LINKDESK_GetDevUpgradeFileInfo(path.c_str(), &info) == 0;
    // A round that fails clears uploadsWhole and so ends the loop. With no file or no file
    // information, no round runs and the figure gets an empty list.
    for (int round = 0; uploadsWhole && round < rounds; ++round) {
        LINKDESK_HANDLE handle = nullptr;
        // Must be cleared before the upload starts, or the previous round's result would satisfy
        // the wait at once.
        g_kind = 0;
        const Clock::time_point start = Clock::now();
        LINKDESK_ULOpenDevUpgradeFile(&handle, &info, path.c_str());
        LINKDESK_ULSetUploadMsgCB(handle, nullptr, &OnUpload);
        LINKDESK_ULStartUpload(handle);
        const bool done = PumpUntil([] { return g_kind != 0; }, 60000);
        uploads.push_back(Ms(start, Clock::now()));
        uint32_t value = 0;
        char dest[260] = {};
        // The name is asked for while the handle is still open, as the stored copy is looked up by
        // it below.
        LINKDESK_ULGetDestFileName(handle, &value, dest);
        LINKDESK_ULStopUpload(handle);
        LINKDESK_ULCloseUpload(handle);
        const size_t stored = platform.ConfigFiles().Stored(dest).size();
        printf("  round %d: %zu bytes stored as %s after %.0f ms\n", round + 1, stored, dest, uploads.back());
        // A timeout leaves done false, so its time of about 60,000 ms is recorded but the figure
        // is marked as not whole. The copy is compared by size: 4 << 20 = 4,194,304 bytes.
        uploadsWhole = done && g_kind == LINKDESK_TRANSFER_FINISHED && stored == bytes;
    }
    if (!path.empty())
        DeleteFileA(path.c_str());
    PrintFigure("upgrade", "a 4 MB upgrade file through the data server", "ms", uploads, BenchGoal::Under(2000),
                uploadsWhole);

    CDevStore::GetInstance().DeleteAll();
    BenchLogOutAndStop(platform);
    return 0;
}
