// The position report interval as the fake platform takes it from linkdesk: logged and kept per vehicle.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <string>
#include "fakeplatform.h"
#include "linkdesk.h"
#include "waitfor.h"

namespace {
// Holds -1 until the login callback has run. It is atomic so that the callback may write it from
// another thread while the test polls it.
std::atomic<int> g_login{-1};
void CALLBACK OnLogin(int code, void*) { g_login = code; }
}  // namespace

TEST(GpsIntervalSend, TheFakeKeepsWhatWasSent)
{
    CFakePlatform platform;
    CFakePlatform::Options o;
    // Port 0 lets the system pick a free port; Port() gives the number to log in with.
    o.port = 0;
    o.tickMs = 0;
    ASSERT_TRUE(platform.Start(o)) << platform.Error();
    const std::string first = platform.Fleet().Vehicles()[0].idno;
    // Not logged in: refused by the library, nothing reaches the platform.
    ASSERT_EQ(LINKDESK_Initialize(), 0);
    EXPECT_EQ(LINKDESK_MCSetGpsInterval(first.c_str(), 1, 0, 30, 2), 101);
    // Registered before the login starts, so that its answer cannot be missed.
    LINKDESK_RegLoginMsg(nullptr, &OnLogin);
    ASSERT_EQ(
        LINKDESK_LoginDirSvr("127.0.0.1", platform.Port(), "", platform.User().c_str(), platform.Password().c_str(), 0),
        0);
    ASSERT_TRUE(WaitFor([] { return g_login != -1; }));
    ASSERT_EQ(g_login.load(), GPS_LOGIN_SUCCESS);
    ASSERT_EQ(LINKDESK_MCStartWork(), 0);
    // Still -1, so the 30 refused before the login left no trace; the accepted call uses 45 to be
    // told apart from it.
    EXPECT_EQ(platform.GpsInterval(first), -1);
    EXPECT_EQ(LINKDESK_MCSetGpsInterval(first.c_str(), 1, 0, 45, 2), 0);
    // A return of 0 does not mean the platform has the value yet, hence the wait before the log is
    // searched.
    EXPECT_TRUE(WaitFor([&] { return platform.GpsInterval(first) == 45; }));
    bool logged = false;
    for (const std::string& line : platform.Log())
        logged = logged || line.find("gps interval " + first + " 1 0 45 2: kept") != std::string::npos;
    EXPECT_TRUE(logged);
    // Undone in reverse order, with the platform stopped last so that it is still there for the
    // logout.
    LINKDESK_MCStopWork();
    LINKDESK_LogoutDirSvr();
    LINKDESK_UnInitialize();
    platform.Stop();
}
