// The fake platform started and linkdesk logged in to it, for tests that run the program's main
// window against the platform (the device store is filled with fleetstore.h's MergeFleet).
#pragma once
#include <windows.h>
#include <atomic>
#include "fakeplatform.h"
#include "fleetstore.h"
#include "linkdesk.h"
#include "waitfor.h"

// The platform on any free port with a fleet and live channels looping the clip, no ticker.
inline bool StartPlatform(CFakePlatform& platform, int fleet, const char* clip)
{
    CFakePlatform::Options options;
    options.port = 0;
    options.fleet = fleet;
    options.tickMs = 0;
    options.clips = {clip};
    return platform.Start(options);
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
