#pragma once
#include "devices/leftpanehost.h"

// What the left pane asks of the program: its control panel and my-map page, the user's layout
// switches and the video grid's tour operations.
class CShellLeftPaneHost : public CLeftPaneHost {
public:
    CLeftControlPanel* CreateControlPanel(CWnd* tabBar) const override;
    CDialog* CreateMyMapPage(CWnd* tabBar) const override;
    bool IsExtendedAreaShown() const override;
    void SetExtendedAreaSwitch(bool on) const override;
    bool GetLayoutTest(int index) const override;
    bool GetServerSwitch(int index) const override;
    // Null while the main window has no grid.
    CTourGridOps* GetTourGrid() const override;
};
