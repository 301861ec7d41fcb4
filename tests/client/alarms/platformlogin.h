// linkdesk logged in to the fake platform, for the alarm windows' tests that run against it.
#pragma once
#include <windows.h>
#include <atomic>
#include "fakeplatform.h"
#include "linkdesk.h"
#include "waitfor.h"

// The platform on a free port with `fleet` vehicles, the ticker turned by hand.
inline CFakePlatform::Options PlatformOptions(int fleet)
{
    CFakePlatform::Options options;
    options.port = 0;
    options.fleet = fleet;
    options.tickMs = 0;
    return options;
}

// The last login code linkdesk reported.
struct LoginCode {
    std::atomic<int> last{-1};
    static void CALLBACK OnCode(int code, void* user) { static_cast<LoginCode*>(user)->last = code; }
};

// Logs linkdesk (initialised by the caller) in to the platform as the platform's user, its codes going to
// `code`; true once it reports success.
inline bool LogIn(CFakePlatform& platform, LoginCode& code)
{
    code.last = -1;
    LINKDESK_RegLoginMsg(&code, &LoginCode::OnCode);
    return LINKDESK_LoginDirSvr("127.0.0.1", platform.Port(), "", platform.User().c_str(), platform.Password().c_str(),
                                0) == 0 &&
           WaitFor([&] { return code.last == GPS_LOGIN_SUCCESS; });
}
