// One start of the program's main window as after a login against the fake platform: linkdesk logged
// in, the device list merged from the platform's fleet, then the window with the body inside its loop.
#pragma once
#include <windows.h>
#include <functional>
#include <gtest/gtest.h>
#include "shell/clientapp.h"
#include "devices/devstore.h"
#include "mainprobe.h"
#include "platformsession.h"
#include "shell/shellservices.h"

inline void RunLoggedInMainWindow(CFakePlatform& platform, const std::function<void(MainProbe&)>& body)
{
    ASSERT_EQ(GPS_LOGIN_SUCCESS, LoginToPlatform(platform));
    CDevStore::GetInstance().DeleteAll();
    MergeFleet(platform.Fleet());
    CClientApp app;
    app.SetLoggedIn(L"127.0.0.1", L"operator");
    MainProbe probe;
    app.m_pMainWnd = &probe;
    InstallProgramServices();
    probe.body = body;
    probe.SignalLogin(1);
    EXPECT_EQ(IDOK, probe.DoModal());
    RemoveProgramServices();
    app.m_pMainWnd = nullptr;
    // The program ends when its main window goes: the quit that asks for it would end the next
    // window's first modal loop here.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}
