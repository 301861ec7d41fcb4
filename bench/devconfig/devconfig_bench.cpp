// The remote configuration dialog with the installed panel (tunedeck_5.dll) against the fake
// platform in-process and the real linkdesk:
// - from the dialog's creation to the information page filled with the device's rows, its name row
//   holding the name the device reported (goal < 1 s);
// - one exchange, panel to host to linkdesk to the fake device and back (goal < 50 ms);
// each the median of the rounds, beside a bare message-centre round trip of the same request.
// Usage (under a display): bench_devconfig.exe [rounds]   (5)
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "benchdevconfig.h"
#include "fakeconfigdevice.h"

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

HWND InfoList(HWND panel)
{
    HWND found = nullptr;
    EnumChildWindows(
        panel,
        [](HWND child, LPARAM out) -> BOOL {
            if (GetDlgCtrlID(child) != 1003)
                return TRUE;
            *reinterpret_cast<HWND*>(out) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The information list's cell, as its ANSI text.
std::string Cell(HWND list, int row, int column)
{
    char text[256] = {};
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

struct Bare {
    std::atomic<int> answered{0};
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    static void CALLBACK OnAnswer(MCAnswer* answer, void* user)
    {
        auto* b = static_cast<Bare*>(user);
        LINKDESK_MCReleaseMsg(answer);
        ++b->answered;
        SetEvent(b->done);
    }
};
}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    CFakePlatform platform;
    if (!BenchStartAndLogIn(platform))
        return 1;
    const CFakeFleet fleet = platform.Fleet();
    const CFakeFleet::Vehicle* vehicle = BenchConfigVehicle(fleet);
    if (!vehicle)
        return 1;
    const std::string frame = CFakeConfigDevice::Frame(0x2000, "");
    TransparentData request = {};
    request.nLength = static_cast<uint32_t>(frame.size());
    memcpy(request.data, frame.data(), frame.size());

    // The device's name as its information block holds it (55 bytes and a zero at most).
    const std::string deviceName = vehicle->name.substr(0, 55);
    std::vector<double> opened, exchanged, bare;
    int failedExchanges = 0;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        CBenchDevConfig dlg;
        dlg.SetDeviceId(vehicle->nId);
        if (!dlg.Create(CDlgDevConfig::IDD, nullptr)) {
            printf("the dialog was not made\n");
            return 1;
        }
        HWND list = nullptr;
        const bool filled = PumpUntil(
            [&] {
            list = dlg.GetPanelWnd() ? InfoList(dlg.GetPanelWnd()) : nullptr;
            // Filled from the device's answer: every row there and the first holding its name (rows
            // shown without an answer hold empty values).
            return list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) >= 13 && Cell(list, 0, 1) == deviceName;
            },
            20000);
        const Clock::time_point shown = Clock::now();
        if (!filled) {
            printf("the information page was not filled\n");
            return 1;
        }
        opened.push_back(Ms(start, shown));
        TransparentData answer = {};
        const Clock::time_point before = Clock::now();
        const int result = CDlgDevConfig::TransparentExchange(0, &request, &answer, &dlg);
        exchanged.push_back(Ms(before, Clock::now()));
        if (result != 1) {
            printf("  (exchange failed)\n");
            ++failedExchanges;
        }
        dlg.DestroyWindow();

        Bare b;
        LINKDESK_HANDLE h = nullptr;
        const Clock::time_point sent = Clock::now();
        if (LINKDESK_MCTransparentConfig(vehicle->idno.c_str(), 0, &request, &b, &Bare::OnAnswer, &h) == 0 &&
            WaitForSingleObject(b.done, 20000) == WAIT_OBJECT_0)
            bare.push_back(Ms(sent, Clock::now()));
        LINKDESK_MCReleaseHandle(h);
        CloseHandle(b.done);
    }
    printf("remote configuration of %s, %d rounds\n", vehicle->idno.c_str(), rounds);
    PrintFigure("devconfig", "opening to the filled information page", "ms", opened, BenchGoal::Under(1000));
    PrintFigure("devconfig", "one exchange through the panel's host", "ms", exchanged, BenchGoal::Under(50),
                failedExchanges == 0);
    PrintFigure("devconfig", "reference: a bare message-centre trip", "ms", bare, {},
                bare.size() == static_cast<size_t>(rounds));
    BenchLogOutAndStop(platform);
    return 0;
}
