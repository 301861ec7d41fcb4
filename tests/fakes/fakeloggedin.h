#pragma once
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <functional>
#include <string>
#include "fakeplatform.h"
#include "linkdesk.h"

// The fake platform on a free port with this process's linkdesk logged in to it, for tests that
// drive linkdesk's queries against the platform. Header only: only programs that link linkdesk use it.
namespace FakeLoggedIn {
inline SYSTEMTIME Time(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

inline std::atomic<int>& LoginCode()
{
    static std::atomic<int> code{-1};
    return code;
}

// `fleet` vehicles, the ticker turned by hand, the other options as `adjust` leaves them; false with `error` set.
inline bool Start(CFakePlatform& platform, int fleet, std::string& error,
                  const std::function<void(CFakePlatform::Options&)>& adjust = nullptr)
{
    CFakePlatform::Options o;
    o.user = "tracker";
    o.password = "pw-41";
    o.port = 0;
    o.tickMs = 0;
    o.fleet = fleet;
    if (adjust)
        adjust(o);
    if (!platform.Start(o)) {
        error = platform.Error();
        return false;
    }
    if (LINKDESK_Initialize() != 0) {
        error = "linkdesk did not start";
        return false;
    }
    LoginCode() = -1;
    LINKDESK_RegLoginMsg(&LoginCode(), [](int code, void* user) { *static_cast<std::atomic<int>*>(user) = code; });
    LINKDESK_LoginDirSvr("127.0.0.1", platform.Port(), "", o.user.c_str(), o.password.c_str(), 0);
    for (DWORD start = GetTickCount(); LoginCode() == -1 && GetTickCount() - start < 30000;)
        Sleep(10);
    if (LoginCode() != GPS_LOGIN_SUCCESS) {
        error = "login gave " + std::to_string(LoginCode());
        return false;
    }
    return true;
}

inline void Stop(CFakePlatform& platform)
{
    LINKDESK_RegLoginMsg(nullptr, nullptr);
    LINKDESK_LogoutDirSvr();
    LINKDESK_UnInitialize();
    platform.Stop();
}
}  // namespace FakeLoggedIn
