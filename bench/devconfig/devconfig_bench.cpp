// The remote configuration dialog with the installed panel (tunedeck_5.dll) against the fake
// platform in-process and the real linkdesk:
// - from the dialog's creation to the information page filled with the device's rows (goal < 1 s);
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
#include <vector>
#include "devfactory.h"
#include "devstore.h"
#include "dlgdevconfig.h"
#include "fakeconfigdevice.h"
#include "fakeplatform.h"
#include "linkdesk.h"
#include "benchutil.h"

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// No message boxes: a failure is printed.
class BenchConfig : public CDlgDevConfig {
protected:
    int Alert(LPCWSTR text, int) override
    {
        printf("  (message %ls)\n", text);
        return IDOK;
    }
};

// The fleet in the device store, each record as the device list carries it.
void AddFleet(const CFakeFleet& fleet)
{
    DevObjectMap devices;
    GroupObjectMap groups;
    for (const auto& v : fleet.Vehicles()) {
        const std::string bytes = CFakeFleet::DeviceRecord(v);
        DevInfoRecord r;
        memcpy(&r, bytes.data(), sizeof(r));
        CDevBase* device = CDevFactory::CreateDevice(r.nDevType);
        if (!device)
            continue;
        device->SetDeviceInfo(r);
        device->SetOnline(r.nOnline);
        devices[r.nID] = device;
    }
    CDevStore::GetInstance().MergeFrom(devices, groups);
    for (auto& entry : devices)
        delete entry.second;
}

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

std::atomic<int> g_login{-1};
void CALLBACK OnLogin(int code, void*) { g_login = code; }
}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    CFakePlatform platform;
    CFakePlatform::Options o;
    o.port = 0;
    o.tickMs = 0;
    if (!platform.Start(o)) {
        printf("the fake platform did not start: %s\n", platform.Error().c_str());
        return 1;
    }
    LINKDESK_Initialize();
    LINKDESK_RegLoginMsg(nullptr, &OnLogin);
    LINKDESK_LoginDirSvr("127.0.0.1", platform.Port(), "", platform.User().c_str(), platform.Password().c_str(), 0);
    if (!PumpUntil([] { return g_login != -1; }, 20000) || g_login != GPS_LOGIN_SUCCESS) {
        printf("no login (%d)\n", g_login.load());
        return 1;
    }
    LINKDESK_MCStartWork();
    const CFakeFleet fleet = platform.Fleet();
    AddFleet(fleet);
    const CFakeFleet::Vehicle* vehicle = nullptr;
    for (const auto& v : fleet.Vehicles())
        if (v.bOnline && v.cClass == 1 && v.cSubType == 5) {
            vehicle = &v;
            break;
        }
    if (!vehicle) {
        printf("no online vehicle of sub-type 5\n");
        return 1;
    }
    const std::string frame = CFakeConfigDevice::Frame(0x2000, "");
    TransparentData request = {};
    request.nLength = static_cast<uint32_t>(frame.size());
    memcpy(request.data, frame.data(), frame.size());

    std::vector<double> opened, exchanged, bare;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        BenchConfig dlg;
        dlg.SetDeviceId(vehicle->nId);
        if (!dlg.Create(CDlgDevConfig::IDD, nullptr)) {
            printf("the dialog was not made\n");
            return 1;
        }
        HWND list = nullptr;
        const bool filled = PumpUntil(
            [&] {
            list = dlg.GetPanelWnd() ? InfoList(dlg.GetPanelWnd()) : nullptr;
            return list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) >= 13;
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
        if (result != 1)
            printf("  (exchange failed)\n");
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
    printf("remote configuration of %s, %d rounds (medians)\n", vehicle->idno.c_str(), rounds);
    printf("  opening to the filled information page: %8.1f ms (goal < 1000)\n", Median(opened));
    printf("  one exchange through the panel's host:  %8.1f ms (goal < 50)\n", Median(exchanged));
    printf("  reference, a bare message-centre trip:   %8.1f ms\n", Median(bare));
    LINKDESK_MCStopWork();
    LINKDESK_LogoutDirSvr();
    LINKDESK_UnInitialize();
    platform.Stop();
    WSACleanup();
    return 0;
}
