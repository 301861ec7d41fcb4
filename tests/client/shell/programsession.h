// The base of the suites that run the program's main window against the fake platform: the program's
// settings in a temporary folder, its colours, layout 0, every right, the platform started and
// linkdesk's message centre working; the end logs out, stops the platform and empties the device store.
#pragma once
#include <windows.h>
#include <initializer_list>
#include <string>
#include <gtest/gtest.h>
#include "core/apppaths.h"
#include "core/clientconfig.h"
#include "devices/devstore.h"
#include "fakeplatform.h"
#include "linkdesk.h"
#include "programresources.h"
#include "tempfolder.h"
#include "uicolorstore.h"
#include "core/useroptions.h"
#include "usersetup.h"

class ProgramSession : public testing::Test {
protected:
    // The platform on any free port with the fleet and no ticker.
    static CFakePlatform::Options PlatformOptions(int fleet)
    {
        CFakePlatform::Options options;
        options.port = 0;
        options.fleet = fleet;
        options.tickMs = 0;
        return options;
    }

    // From the suite's SetUp, after what it sets of its own; a failure ends the SetUp's test.
    void StartSession(const CFakePlatform::Options& options, std::initializer_list<int> displayFlags = {})
    {
        ASSERT_NE(nullptr, m_resources.module);
        const std::wstring folder = std::wstring(m_data.Path()).substr(0, m_data.Path().size() - 1);
        CAppPaths::GetInstance().SetFolders(folder.c_str(), GetProgramFolder());
        GetAppSettings().Init(folder.c_str(), GetProgramFolder());
        // Downloads and captures into the session's own folder, not the default at the drive's root.
        GetAppSettings().SetDownloadPath(m_data.File(L"DOWNLOAD_FILE\\").c_str());
        GetAppSettings().SetCapturePath(m_data.File(L"CAPTURE_IMAGE\\").c_str());
        CUiColorStore::GetInstance().LoadColors();
        CClientOptions::GetInstance().SetLayoutMode(0);
        SetDisplayFlags(displayFlags);
        // The platform's answer for a user with every right: all-rights value 0.
        const uint32_t allRights[2] = {0, 0};
        CRightList::GetInstance().SetFromServer(allRights, sizeof allRights);
        ASSERT_TRUE(m_platform.Start(options)) << m_platform.Error();
        ASSERT_EQ(0, LINKDESK_Initialize());
        ASSERT_EQ(0, LINKDESK_MCStartWork());
    }

    void TearDown() override
    {
        LINKDESK_LogoutDirSvr();
        LINKDESK_MCStopWork();
        LINKDESK_UnInitialize();
        m_platform.Stop();
        CDevStore::GetInstance().DeleteAll();
    }

    ProgramResources m_resources;
    TempFolder m_data;
    CFakePlatform m_platform;
};
