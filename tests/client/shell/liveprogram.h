// The program as it runs once logged in, against the live-video fakes with the test devices: its
// resources, a fresh data folder, the application object, the program's services and the main
// window, whose body runs inside its modal loop.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include "celltesthelpers.h"
#include "shell/clientapp.h"
#include "mainprobe.h"
#include "programresources.h"
#include "shell/shellservices.h"
#include "core/useroptions.h"

struct LiveProgram {
    ProgramResources resources;
    TempFolder data;
    VideoTest::LiveServers servers;
    CClientApp app;
    MainProbe probe;

    // The fakes play `clip` by `script`; false when the program's resources or the fakes are missing.
    bool Start(const FakeRtspScript& script, const std::string& clip = VideoTest::ReadClip())
    {
        if (!resources.module)
            return false;
        UseDataFolder(data);
        CClientOptions::GetInstance().SetLayoutMode(0);
        CRightList::GetInstance().SetFromServer(nullptr, 0);
        if (!servers.Start(script, 0, clip))
            return false;
        VideoTest::AddTestDevices();
        app.m_pMainWnd = &probe;
        InstallProgramServices();
        return true;
    }
    // The main window, logged in, with the body; the window's end code.
    INT_PTR Run(const std::function<void(MainProbe&)>& body)
    {
        probe.body = body;
        probe.SignalLogin(1);
        return probe.DoModal();
    }
    ~LiveProgram()
    {
        RemoveProgramServices();
        app.m_pMainWnd = nullptr;
        servers.Stop();
    }
};
