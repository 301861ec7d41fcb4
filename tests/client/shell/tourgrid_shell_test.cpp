// The poll-group windows' tour operations as the running program answers them: the preview page's
// grid starts, stops and finds tours, hands a group's added and removed entries to the windows
// touring it, and opens a group's channels at the active pane's offsets.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include "core/apppaths.h"
#include "celltesthelpers.h"
#include "shell/clientapp.h"
#include "cwinapp.h"
#include "devices/leftpanehost.h"
#include "liveprogram.h"
#include "video/live/liveviewpane.h"
#include "mainprobe.h"
#include "paths.h"
#include "devices/pollgroupstore.h"
#include "programresources.h"
#include "video/live/quadviewdlg.h"
#include "shell/shellservices.h"
#include "tempfolder.h"
#include "video/live/tourcell.h"
#include "uicolorstore.h"
#include "core/useroptions.h"
#include "video/live/videownd.h"

using namespace VideoTest;

namespace {
// The window of the pane touring the group; null when none does.
CVideoWnd* TourWindow(CLiveViewPane* pane, const wchar_t* group)
{
    int index = -1;
    return pane->FindTourGroup(group, &index) ? pane->GetWindow(index) : nullptr;
}
}  // namespace

TEST(TourGridInTheProgram, PollGroupOperationsReachTheTouringWindows)
{
    LiveProgram program;
    FakeRtspScript script;
    script.loops = 1000;
    ASSERT_TRUE(program.Start(script));
    CPollGroupStore& store = CPollGroupStore::GetInstance();
    EXPECT_EQ(nullptr, CLeftPaneHost::Get().GetTourGrid()) << "no grid before the main window";
    EXPECT_EQ(IDOK, program.Run([&store](MainProbe& main) {
        // After the login's load of the (empty) poll-group file.
        for (const wchar_t* group : {L"Gate", L"Yard"}) {
            ASSERT_TRUE(store.CreateGroup(group));
            ASSERT_TRUE(store.AddEntry(group, 7, 0));
            ASSERT_TRUE(store.AddEntry(group, 8, 1));
        }
        CTourGridOps* tours = CLeftPaneHost::Get().GetTourGrid();
        ASSERT_NE(nullptr, tours);
        CLiveViewPane* pane = main.GetVideoGrid()->GetActivePane();
        ASSERT_NE(nullptr, pane);
        pane->SetSplit(2);
        EXPECT_EQ(4, tours->GetActiveSplitCount());

        EXPECT_FALSE(tours->IsGroupRunning(L"Gate"));
        ASSERT_TRUE(tours->StartGroup(L"Gate"));
        ASSERT_TRUE(tours->StartGroup(L"Yard"));
        EXPECT_TRUE(tours->IsGroupRunning(L"Gate"));
        CVideoWnd* gate = TourWindow(pane, L"Gate");
        CVideoWnd* yard = TourWindow(pane, L"Yard");
        ASSERT_TRUE(gate && yard && gate != yard);

        // An entry reaches only the windows touring its group; an index is dropped the same way.
        tours->AddGroupEntry(L"Gate", 8, 3);
        EXPECT_EQ(3, gate->GetTourCell()->GetPairCount());
        EXPECT_EQ(2, yard->GetTourCell()->GetPairCount());
        tours->RemoveGroupEntry(L"Yard", 0);
        EXPECT_EQ(3, gate->GetTourCell()->GetPairCount());
        EXPECT_EQ(1, yard->GetTourCell()->GetPairCount());

        // A tour left without entries stops when the windows re-check; the other runs on.
        tours->RemoveGroupEntry(L"Yard", 0);
        tours->StopFinishedGroups();
        EXPECT_FALSE(tours->IsGroupRunning(L"Yard"));
        EXPECT_NE(CVideoWnd::kTour, yard->GetMode());
        EXPECT_TRUE(tours->IsGroupRunning(L"Gate"));
        tours->StopGroup(L"Gate");
        EXPECT_FALSE(tours->IsGroupRunning(L"Gate"));

        // Offsets count from the pane's first visible window; closing the pane empties every window.
        tours->OpenAtOffset(1, 7, 2, 0);
        CVideoWnd* second = pane->GetWindow((pane->GetFirst() + 1) % pane->GetWindowCount());
        EXPECT_TRUE(second->HasVideo());
        EXPECT_TRUE(second->IsShowing(7, 2, 0));
        tours->CloseActivePane();
        EXPECT_FALSE(second->HasVideo());

        // The one window of a one-window split busy: no free window for a tour.
        pane->SetSplit(1);
        pane->SelectWindow(pane->GetFirst());
        tours->OpenAtOffset(0, 7, 0, 0);
        ASSERT_TRUE(pane->GetWindow(pane->GetFirst())->HasVideo());
        EXPECT_FALSE(tours->StartGroup(L"Gate"));
        tours->CloseActivePane();
    }));
    store.DeleteAll();
}
