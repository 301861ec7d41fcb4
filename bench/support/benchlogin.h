#pragma once
// The fake platform in-process (a free port, no ticker) with linkdesk logged in to it: how the
// benchmarks that drive the client's windows over the real linkdesk begin.
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <cstdio>
#include "benchutil.h"
#include "fakeplatform.h"
#include "linkdesk.h"

inline std::atomic<int>& BenchLoginCode()
{
    static std::atomic<int> code{-1};
    return code;
}

inline void CALLBACK BenchOnLogin(int code, void*) { BenchLoginCode() = code; }

// WinSock, the platform with the options given (its port and ticker are the bench's) and the login;
// false with the reason printed.
inline bool BenchStartAndLogIn(CFakePlatform& platform, CFakePlatform::Options o)
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    o.port = 0;
    o.tickMs = 0;
    if (!platform.Start(o)) {
        printf("the fake platform did not start: %s\n", platform.Error().c_str());
        return false;
    }
    LINKDESK_Initialize();
    LINKDESK_RegLoginMsg(nullptr, &BenchOnLogin);
    LINKDESK_LoginDirSvr("127.0.0.1", platform.Port(), "", platform.User().c_str(), platform.Password().c_str(), 0);
    if (!PumpUntil([] { return BenchLoginCode() != -1; }, 20000) || BenchLoginCode() != GPS_LOGIN_SUCCESS) {
        printf("no login (%d)\n", BenchLoginCode().load());
        return false;
    }
    return true;
}

// A time of the day the benchmarks ask the fake platform about (its tracks, fence visits and logs lie on it).
inline SYSTEMTIME BenchDay(int hour, int minute = 0, int second = 0)
{
    SYSTEMTIME t = {};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 14;
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}
