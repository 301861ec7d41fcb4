/*
 * Makes the left pane's control panel and my-map page and answers its layout questions from the
 * user's options and the server switches. Nothing is cached, so each answer shows the state at the
 * time of the call.
 */
#include "shell/shellleftpanehost.h"
#include "core/useroptions.h"
#include "map/dlgmymap.h"
#include "shell/shelltourgrid.h"
#include "video/control/controlpanel.h"

namespace {
template <class T>
T* CreatePage(CWnd* parent)
{
    T* page = new T(parent);
    // A page whose window cannot be created is deleted here, so the caller gets a page with a
    // window or null.
    if (page->Create(T::IDD, parent))
        return page;
    delete page;
    return nullptr;
}
}

CLeftControlPanel* CShellLeftPaneHost::CreateControlPanel(CWnd* tabBar) const
{
    return CreatePage<CControlPanel>(tabBar);
}
CDialog* CShellLeftPaneHost::CreateMyMapPage(CWnd* tabBar) const { return CreatePage<CDlgMyMap>(tabBar); }
bool CShellLeftPaneHost::IsExtendedAreaShown() const { return CClientOptions::GetInstance().AnyShownAndSwitchOn(); }
void CShellLeftPaneHost::SetExtendedAreaSwitch(bool on) const { CClientOptions::GetInstance().SetSwitchC(on ? 1 : 0); }

// The index is the pane's own numbering, not the flag number: index 1 reads flag 6. Values outside
// 0 to 3 give false.
bool CShellLeftPaneHost::GetLayoutTest(int index) const
{
    const CClientOptions& options = CClientOptions::GetInstance();
    switch (index) {
    case 0:
        return options.IsAnyRightFlag();
    case 1:
        return options.GetFlag(6);
    case 2:
        return options.GetFlag(7);
    case 3:
        return options.IsFlagHWithBit5();
    default:
        return false;
    }
}

bool CShellLeftPaneHost::GetServerSwitch(int index) const { return CServerSwitches::GetInstance().HasSwitch(index); }

namespace {
CShellTourGrid g_tourGrid;
}

CTourGridOps* CShellLeftPaneHost::GetTourGrid() const { return CShellTourGrid::Grid() ? &g_tourGrid : nullptr; }
