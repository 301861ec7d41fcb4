// Every window of the program whose list views are handed an image list, opened and closed under
// Xvfb: each list goes once, with the list view that owns it, and the window's code never destroys it
// a second time (on Windows a use after free at every close).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <functional>
#include <memory>
#include <vector>
#include "admin/dlgbatchconfig.h"
#include "admin/dlgdevupgrade.h"
#include "admin/dlgnetflowstat.h"
#include "alarms/dlgdispatch.h"
#include "alarms/dlgsmsmulti.h"
#include "alarms/dlgtextchat.h"
#include "devices/dlgdevselecttree.h"
#include "imagelistdestroys.h"
#include "pump.h"

namespace {
// The configuration panel's side of the batch window: nothing to save.
class NoPanel : public CBatchConfigOps {
public:
    int SaveLocalCfgFile(LPCWSTR, int) override { return 1; }
    int ActivePage() override { return 1; }
    void RunBatchConfig(const std::vector<int>&, LPCWSTR, LPCWSTR) override {}
};

template <class Dialog>
std::unique_ptr<CDialog> Opened(Dialog* dialog)
{
    std::unique_ptr<CDialog> owned(dialog);
    if (!dialog->Create(Dialog::IDD, nullptr))
        owned.reset();
    return owned;
}
}  // namespace

TEST(ListImages, EachListViewsImageListGoesOnceWithItsWindow)
{
    NoPanel panel;
    std::vector<int> devices;
    const struct {
        const char* window;
        std::function<std::unique_ptr<CDialog>()> open;
    } windows[] = {
        {"batch configuration", [&] { return Opened(new CDlgBatchConfig(&panel, &devices)); }},
        {"device upgrade", [] { return Opened(new CDlgDevUpgrade); }},
        {"traffic statistics", [] { return Opened(new CDlgNetFlowStat); }},
        {"text messages", [] { return Opened(new CDlgTextChat); }},
        {"dispatch", [] { return Opened(new CDlgDispatch); }},
        {"SMS to several vehicles", [] { return Opened(new CDlgSmsMulti); }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.window);
        ImageListDestroys destroys;
        ASSERT_TRUE(destroys.Active());
        {
            std::unique_ptr<CDialog> dialog = w.open();
            ASSERT_TRUE(dialog && dialog->GetSafeHwnd());
            Pump();
            EXPECT_GT(destroys.WatchListViews(dialog->GetSafeHwnd()), 0) << "no list view was given an image list";
            dialog->DestroyWindow();
            Pump();
        }
        EXPECT_TRUE(destroys.DestroyedTwice().empty()) << destroys.DestroyedTwice().size() << " lists destroyed twice";
    }
}
