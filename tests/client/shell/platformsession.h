// linkdesk logged in to the fake platform, and the device store filled from its fleet as the login's
// download fills it, for tests that run the program's main window against the platform.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#include "devstore.h"
#include "devtesthelpers.h"
#include "fakeplatform.h"
#include "linkdesk.h"
#include "waitfor.h"

// The platform's groups and vehicles merged into the process-wide store.
inline void MergeFleet(const CFakeFleet& fleet)
{
    std::vector<DevInfoRecord> devices;
    for (const auto& v : fleet.Vehicles()) {
        DevInfoRecord r;
        std::string bytes = CFakeFleet::DeviceRecord(v);
        memcpy(&r, bytes.data(), sizeof(r));
        devices.push_back(r);
    }
    std::vector<GPSGroupInfo> groups;
    for (const auto& g : fleet.Groups()) {
        GPSGroupInfo r;
        std::string bytes = CFakeFleet::GroupRecord(g);
        memcpy(&r, bytes.data(), sizeof(r));
        groups.push_back(r);
    }
    DevTest::MergeRecords(CDevStore::GetInstance(), devices, groups);
}

// Logs in through linkdesk (initialised by the caller); the login's result code.
inline int LoginToPlatform(CFakePlatform& platform)
{
    static std::atomic<int> code{-1};
    code = -1;
    struct Recorder {
        static void CALLBACK OnCode(int value, void*)
        {
            int expected = -1;
            code.compare_exchange_strong(expected, value);
        }
    };
    LINKDESK_RegLoginMsg(nullptr, &Recorder::OnCode);
    if (LINKDESK_LoginDirSvr("127.0.0.1", platform.Port(), "", platform.User().c_str(), platform.Password().c_str(),
                             0) != 0)
        return -1;
    WaitFor([] { return code.load() != -1; }, 20000);
    return code.load();
}
