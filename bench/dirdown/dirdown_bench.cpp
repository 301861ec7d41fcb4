// The device list of a 10,000-vehicle fleet (about 8.6 MB) downloaded through linkdesk's device-list
// exports from the fake directory server on loopback: the time from Start to the end notice, with
// the host copying every record during its callback as the client's device store does. The same run
// measures two floors: the same answer read from the same server by a plain loop of large receives
// into one warm buffer, and the first touch of fresh memory of the answer's size (every download
// hands its caller a new answer, and on a virtual machine each fresh page is a costly fault).
// Usage: bench_dirdown.exe [runs] [vehicles]. Times are printed, not judged; a list that arrives
// incomplete or out of order ends the program with 1.
#include <winsock2.h>
#include <windows.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "benchutil.h"
#include "fakedirtcpserver.h"
#include "fakefleet.h"
#include "fakesessionserver.h"
#include "fakewire.h"
#include "linkdesk.h"
#include "streamhublink.h"

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

const size_t kGroupBytes = 104;
const size_t kDeviceBytes = 856;

// The host side: every record copied in the callback, ids checked against the fleet's order.
struct Host {
    std::vector<int32_t> groupIds, deviceIds;
    std::vector<uint8_t> store;  // the device records, one after the other
    size_t groups = 0, devices = 0;
    bool inOrder = true;
    bool groupAfterDevice = false;
    int end = -1;
    Clock::time_point first, last;
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);

    void Reset()
    {
        groups = devices = 0;
        inOrder = true;
        groupAfterDevice = false;
        end = -1;
        ResetEvent(done);
    }
    static void CALLBACK OnDown(int kind, intptr_t value, void* user)
    {
        Host* h = static_cast<Host*>(user);
        const uint8_t* record = reinterpret_cast<const uint8_t*>(value);
        int32_t id = 0;
        if (kind == LINKDESK_DOWN_DATA || kind == 0) {
            if (h->groups + h->devices == 0)
                h->first = Clock::now();
            memcpy(&id, record, sizeof id);
        }
        if (kind == LINKDESK_DOWN_DATA) {
            h->groupAfterDevice |= h->devices != 0;
            h->inOrder &= h->groups < h->groupIds.size() && h->groupIds[h->groups] == id;
            ++h->groups;
        } else if (kind == 0) {
            if (h->devices < h->deviceIds.size()) {
                h->inOrder &= h->deviceIds[h->devices] == id;
                memcpy(h->store.data() + h->devices * kDeviceBytes, record, kDeviceBytes);
            } else {
                h->inOrder = false;
            }
            ++h->devices;
        } else {
            h->end = kind;
            h->last = Clock::now();
            SetEvent(h->done);
        }
    }
};

void CALLBACK OnLogin(int code, void* user)
{
    if (code == GPS_LOGIN_SUCCESS)
        SetEvent(static_cast<HANDLE>(user));
}

bool StartServers(CFakeSessionServer& session, CFakeDirTcpServer& tcp)
{
    for (int i = 0; i < 20; ++i) {
        if (!session.Start())
            continue;
        if (tcp.Start(session.Port()))
            return true;
        session.Stop();
    }
    return false;
}

// The same request on a fresh blocking connection, the answer read in 256 KB receives; its bytes.
size_t PlainRead(uint16_t port, size_t expect)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        closesocket(s);
        return 0;
    }
    const std::string request = FakeWire::Head(2, 32, 0, 52, 0, "S-0001") + std::string(4, '\0');
    send(s, request.data(), static_cast<int>(request.size()), 0);
    std::vector<char> buffer(256 * 1024);
    size_t got = 0;
    while (got < expect) {
        int n = recv(s, buffer.data(), static_cast<int>(buffer.size()), 0);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    closesocket(s);
    return got;
}

// Fresh memory of the answer's size written once: the page faults every new answer pays.
double FreshTouch(size_t bytes)
{
    const Clock::time_point start = Clock::now();
    void* fresh = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (fresh)
        memset(fresh, 0x5A, bytes);
    const Clock::time_point end = Clock::now();
    VirtualFree(fresh, 0, MEM_RELEASE);
    return Ms(start, end);
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const int vehicles = argc > 2 ? std::max(1, atoi(argv[2])) : 10000;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);

    const CFakeFleet fleet(vehicles);
    const std::string body = fleet.DeviceListBody();
    const std::string answer = FakeWire::Packet(2, 33, 0, body);
    Host host;
    for (const auto& g : fleet.Groups())
        host.groupIds.push_back(g.nId);
    for (const auto& v : fleet.Vehicles())
        host.deviceIds.push_back(v.nId);
    host.store.resize(host.deviceIds.size() * kDeviceBytes);
    printf("Device list: %zu groups, %zu devices, answer %zu bytes; %d runs\n", fleet.Groups().size(),
           fleet.Vehicles().size(), answer.size(), runs);

    // No live video here: streamhub stays out of the process.
    const StreamHubCalls none{};
    CStreamHubLink::GetInstance().SetCalls(&none);
    CFakeSessionServer session;
    CFakeDirTcpServer tcp;
    if (!StartServers(session, tcp)) {
        printf("no free port for the fake directory server\n");
        return 1;
    }
    tcp.On(2, 32, [&answer](CFakeDirTcpConn& c) { c.Send(answer); });

    HANDLE loggedIn = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    LINKDESK_Initialize();
    LINKDESK_SetRecntCount(1);
    LINKDESK_RegLoginMsg(loggedIn, &OnLogin);
    if (LINKDESK_LoginDirSvr("127.0.0.1", session.Port(), "", "operator", "pw", 0) != 0 ||
        WaitForSingleObject(loggedIn, 10000) != WAIT_OBJECT_0) {
        printf("no login\n");
        return 1;
    }

    LINKDESK_HANDLE handle = nullptr;
    LINKDESK_DEVOpenDevDownEx(&handle);
    LINKDESK_DEVRegDevDownCBEx(handle, &host, &Host::OnDown);
    std::vector<double> whole, received, delivered, plain, touch;
    bool sound = true;
    // One run first that is not counted: the first connection pays for Wine's one-time set-ups.
    for (int run = -1; run < runs; ++run) {
        host.Reset();
        const Clock::time_point start = Clock::now();
        if (LINKDESK_DEVStartDevDownEx(handle, 0, 0) != 0 || WaitForSingleObject(host.done, 60000) != WAIT_OBJECT_0) {
            printf("the download did not end\n");
            return 1;
        }
        const bool complete = host.end == LINKDESK_DOWN_END_OK && host.groups == host.groupIds.size() &&
                              host.devices == host.deviceIds.size() && host.inOrder && !host.groupAfterDevice;
        if (!complete) {
            printf("run %d: end %d, %zu groups, %zu devices, %s\n", run, host.end, host.groups, host.devices,
                   host.inOrder ? "in order" : "out of order");
            sound = false;
        }
        const Clock::time_point plainStart = Clock::now();
        const size_t got = PlainRead(session.Port(), answer.size());
        const Clock::time_point plainEnd = Clock::now();
        if (got != answer.size()) {
            printf("the plain read got %zu of %zu bytes\n", got, answer.size());
            sound = false;
        }
        const double touched = FreshTouch(answer.size());
        if (run < 0)
            continue;
        whole.push_back(Ms(start, host.last));
        received.push_back(Ms(start, host.first));
        delivered.push_back(Ms(host.first, host.last));
        plain.push_back(Ms(plainStart, plainEnd));
        touch.push_back(touched);
        printf("run %d: %8.1f ms (first record after %7.1f ms); plain read %7.1f ms; fresh memory %6.1f ms\n", run,
               whole.back(), received.back(), plain.back(), touch.back());
    }
    LINKDESK_DEVCloseDevDownEx(handle);
    LINKDESK_UnInitialize();
    tcp.Stop();
    session.Stop();

    PrintFigure("dirdown", "download through linkdesk (Start to end notice)", "ms", whole, BenchGoal::Under(300), sound);
    PrintFigure("dirdown", "  of which up to the first record", "ms", received);
    PrintFigure("dirdown", "  of which the record callbacks", "ms", delivered);
    PrintFigure("dirdown", "reference: plain read of the same answer", "ms", plain);
    PrintFigure("dirdown", "reference: first touch of fresh memory", "ms", touch);
    printf("download / plain read: %.2f (median over median)\n", Median(whole) / Median(plain));
    return sound ? 0 : 1;
}
