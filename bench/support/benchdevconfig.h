#pragma once
// What the benchmarks of the remote configuration dialog share: the fake platform in-process (a free
// port, no ticker) with linkdesk logged in to it and its message centre working, the vehicle whose
// panel is tunedeck_5.dll in the device store, and the dialog without message boxes.
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include "benchfleet.h"
#include "benchlogin.h"
#include "benchutil.h"
#include "devices/devfactory.h"
#include "devices/devstore.h"
#include "admin/dlgdevconfig.h"
#include "fakeplatform.h"
#include "linkdesk.h"

// The dialog; a failure it would show is printed.
class CBenchDevConfig : public CDlgDevConfig {
protected:
    int Alert(LPCWSTR text, int) override
    {
        printf("  (message %ls)\n", text);
        return IDOK;
    }
};

// The platform (of `fleet` vehicles, 0 its default), the login and the message centre working; false
// with the reason printed.
inline bool BenchStartAndLogIn(CFakePlatform& platform, int fleet = 0)
{
    CFakePlatform::Options o;
    if (fleet > 0)
        o.fleet = fleet;
    if (!BenchStartAndLogIn(platform, o))
        return false;
    LINKDESK_MCStartWork();
    return true;
}

inline void BenchLogOutAndStop(CFakePlatform& platform)
{
    LINKDESK_MCStopWork();
    LINKDESK_LogoutDirSvr();
    LINKDESK_UnInitialize();
    platform.Stop();
    WSACleanup();
}

// The fleet's first online recorder of sub-type 5 (null: none, printed), and the fleet in the device
// store, each record as the device list carries it.
inline const CFakeFleet::Vehicle* BenchConfigVehicle(const CFakeFleet& fleet)
{
    const CFakeFleet::Vehicle* found = nullptr;
    for (const auto& v : fleet.Vehicles()) {
        if (v.bOnline && v.cClass == 1 && v.cSubType == 5) {
            found = &v;
            break;
        }
    }
    BenchStoreFleet(fleet);
    if (!found)
        printf("no online vehicle of sub-type 5\n");
    return found;
}
