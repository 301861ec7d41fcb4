#pragma once
// linkdesk logged in to the in-process fake platform with its message centre working, for the
// dialogs' tests; one session per test suite.
#include <atomic>
#include "fakeplatform.h"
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
