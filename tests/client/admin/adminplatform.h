// The fake platform in-process for the suites of the administration dialogs: linkdesk logged in to it
// with its message centre working (FakeSession, for a suite that starts the platform itself), or a
// platform on a free port without a ticker, logged in and its fleet in the device store.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include "devices/devstore.h"
#include "fakeplatform.h"
#include "fleetstore.h"
#include "linkdesk.h"
#include "waitfor.h"

namespace FakeSession {
inline std::atomic<int>& LoginCode()
{
    static std::atomic<int> code{-1};
    return code;
}
inline void CALLBACK OnLogin(int code, void*) { LoginCode() = code; }

// True once logged in.
inline bool LogIn(CFakePlatform& platform)
{
    LoginCode() = -1;
    if (LINKDESK_Initialize() != 0)
        return false;
    LINKDESK_RegLoginMsg(nullptr, &OnLogin);
    if (LINKDESK_LoginDirSvr("127.0.0.1", platform.Port(), "", platform.User().c_str(), platform.Password().c_str(),
                             0) != 0)
        return false;
    if (!WaitFor([] { return LoginCode() != -1; }) || LoginCode() != GPS_LOGIN_SUCCESS)
        return false;
    LINKDESK_MCStartWork();
    return true;
}

inline void LogOut()
{
    LINKDESK_MCStopWork();
    LINKDESK_LogoutDirSvr();
    LINKDESK_UnInitialize();
}
}  // namespace FakeSession

// `fleet` vehicles (0: the platform's default).
inline void StartAdminPlatform(CFakePlatform*& platform, int fleet = 0)
{
    platform = new CFakePlatform;
    CFakePlatform::Options o;
    o.port = 0;
    o.tickMs = 0;
    if (fleet > 0)
        o.fleet = fleet;
    ASSERT_TRUE(platform->Start(o)) << platform->Error();
    ASSERT_TRUE(FakeSession::LogIn(*platform));
    MergeFleet(platform->Fleet());
}

inline void StopAdminPlatform(CFakePlatform*& platform)
{
    CDevStore::GetInstance().DeleteAll();
    FakeSession::LogOut();
    platform->Stop();
    delete platform;
    platform = nullptr;
}
