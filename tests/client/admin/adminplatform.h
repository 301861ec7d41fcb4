// The fake platform in-process for the suites of the administration dialogs: a free port, no ticker,
// linkdesk logged in to it with its message centre working, and the fleet in the device store.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include "devstore.h"
#include "fakeplatform.h"
#include "fleetstore.h"
#include "linkdesk.h"
#include "waitfor.h"

// `fleet` vehicles (0: the platform's default).
inline void StartAdminPlatform(CFakePlatform*& platform, int fleet = 0)
{
    static std::atomic<int> code{-1};
    struct Recorder {
        static void CALLBACK OnLogin(int value, void*) { code = value; }
    };
    code = -1;
    platform = new CFakePlatform;
    CFakePlatform::Options o;
    o.port = 0;
    o.tickMs = 0;
    if (fleet > 0)
        o.fleet = fleet;
    ASSERT_TRUE(platform->Start(o)) << platform->Error();
    ASSERT_EQ(LINKDESK_Initialize(), 0);
    LINKDESK_RegLoginMsg(nullptr, &Recorder::OnLogin);
    ASSERT_EQ(LINKDESK_LoginDirSvr("127.0.0.1", platform->Port(), "", platform->User().c_str(),
                                   platform->Password().c_str(), 0),
              0);
    ASSERT_TRUE(WaitFor([] { return code != -1; }));
    ASSERT_EQ(code.load(), GPS_LOGIN_SUCCESS);
    LINKDESK_MCStartWork();
    MergeFleet(platform->Fleet());
}

inline void StopAdminPlatform(CFakePlatform*& platform)
{
    CDevStore::GetInstance().DeleteAll();
    LINKDESK_MCStopWork();
    LINKDESK_LogoutDirSvr();
    LINKDESK_UnInitialize();
    platform->Stop();
    delete platform;
    platform = nullptr;
}
