#pragma once
// What the main window's window tests share: the window run modally, logged in, and its fixture.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>
#include <string>
#include "map/dlgfencetrackquery.h"
#include "core/apppaths.h"
#include "shell/clientapp.h"
#include "video/control/controlpanel.h"
#include "devices/dlgdevlist.h"
#include "devices/dlgdevtree.h"
#include "devices/dlgleftpane.h"
#include "shell/dlglogin.h"
#include "devices/dlglefttabbar.h"
#include "fakehttpserver.h"
#include "imagebutton.h"
#include "core/langconfig.h"
#include "video/live/liveviewpane.h"
#include "video/live/quadviewdlg.h"
#include "cwinapp.h"
#include "map/dlgtrackhost.h"
#include "langfile.h"
#include "shell/maindlg.h"
#include "memorydc.h"
#include "paths.h"
#include "pluginhost/pluginhostdlg.h"
#include "shell/previewpage.h"
#include "video/records/recordsearchpage.h"
#include "shell/resource.h"
#include "shell/shellcommands.h"
#include "shell/shellservices.h"
#include "video/live/singleviewdlg.h"
#include "shell/statbardlg.h"
#include "tempfolder.h"
#include "shell/topbardlg.h"
#include "video/control/toursetupdlg.h"
#include "uicolorstore.h"
#include "core/useroptions.h"
#include "video/live/videopanelsres.h"
#include "pump.h"
#include "waitfor.h"
#include "programresources.h"
#include "usersetup.h"

namespace {
const UINT kRunBody = WM_APP + 21;
const UINT kEnd = WM_APP + 22;
const int kMarker = 77;

// The templates, the icon and the menu come from the program itself, loaded as data.
// The main window run modally as the program runs it, logged in before it starts; the body runs
// inside the modal loop once the initialisation is done, then the window ends with a marker
// (unless the body leaves the end to later posted messages).
class MainProbe : public CMainDlg {
public:
    std::function<void(MainProbe&)> body;
    bool endAfterBody = true;
    BOOL OnInitDialog() override
    {
        BOOL result = CMainDlg::OnInitDialog();
        PostMessage(kRunBody);
        return result;
    }
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == kRunBody) {
            Pump();
            if (body)
                body(*this);
            if (endAfterBody)
                EndDialog(kMarker);
            return TRUE;
        }
        if (message == kEnd) {
            EndDialog(kMarker);
            return TRUE;
        }
        return CMainDlg::OnAppMessage(message, wParam, lParam, pResult);
    }
};

RECT ChildRect(CWnd* parent, CWnd* child)
{
    RECT rc = {};
    child->GetWindowRect(&rc);
    parent->ScreenToClient(&rc);
    return rc;
}

std::string Describe(const RECT& rc)
{
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
           std::to_string(rc.bottom);
}

class MainWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, resources.module);
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &savedWorkArea, 0);
        CAppPaths::GetInstance().SetFolders(std::wstring(data.Path()).substr(0, data.Path().size() - 1).c_str(),
                                            GetProgramFolder());
        CUiColorStore::GetInstance().LoadColors();
        SetDisplayFlags({});
        CClientOptions::GetInstance().SetLayoutMode(0);
        CClientOptions::GetInstance().SetEventListFlag(1);
        CRightList::GetInstance().SetFromServer(nullptr, 0);
    }
    void TearDown() override
    {
        SystemParametersInfoW(SPI_SETWORKAREA, 0, &savedWorkArea, 0);
        if (CClientOptions::GetInstance().IsFullScreen())
            CClientOptions::GetInstance().ToggleFullScreen();
    }
    INT_PTR Run(MainProbe& probe)
    {
        probe.SignalLogin(1);
        return probe.DoModal();
    }

    ProgramResources resources;
    TempFolder data;
    RECT savedWorkArea = {};
};
}  // namespace
