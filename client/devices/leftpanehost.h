#pragma once
#include <windows.h>
#include "cdialog.h"

// What the left pane and the poll-group windows ask of the program: the pages of other libraries
// the tab bar holds (control panel, my-map page), the user's layout switches and the video grid's
// tour operations. Installed once at start-up like CDevTreeHost; until then there are no such pages,
// every switch is off and there is no grid (calls are skipped). Main thread only.

// The control panel below the tab bar's pages; the tab bar creates it through the host and owns it.
class CLeftControlPanel : public CDialog {
public:
    using CDialog::CDialog;
    virtual void SetPtzSwitchState(int light, int wiper, int extra) = 0;
    virtual void SetStatusDevice(int deviceId) = 0;
    virtual void ApplySettings() = 0;
    // The window told about tab changes of the panel (the tab bar).
    void SetPanelOwner(CWnd* owner) { m_pPanelOwner = owner; }
    CWnd* GetPanelOwner() const { return m_pPanelOwner; }

private:
    CWnd* m_pPanelOwner = nullptr;
};

// The video grid's poll-group operations: windows running a group, and the active pane.
class CTourGridOps {
public:
    virtual ~CTourGridOps() = default;
    virtual bool IsGroupRunning(const wchar_t* name) = 0;
    // Every window running the group stops.
    virtual void StopGroup(const wchar_t* name) = 0;
    // In the first free window of the active pane; false when none is free.
    virtual bool StartGroup(const wchar_t* name) = 0;
    // Every window running the group adds the pair, or drops the entry at the index.
    virtual void AddGroupEntry(const wchar_t* name, int deviceId, int channel) = 0;
    virtual void RemoveGroupEntry(const wchar_t* name, int index) = 0;
    // Every running window re-checks its group and stops when it has no entry left.
    virtual void StopFinishedGroups() = 0;
    virtual int GetActiveSplitCount() = 0;
    // The active pane closes what each of its windows shows.
    virtual void CloseActivePane() = 0;
    // Opens live video at the offset from the active pane's first visible window.
    virtual void OpenAtOffset(int offset, int deviceId, int channel, int mainStream) = 0;
};

class CLeftPaneHost {
public:
    virtual ~CLeftPaneHost();

    // Created as children of the tab bar; null when the program has none. The tab bar frees them.
    virtual CLeftControlPanel* CreateControlPanel(CWnd* tabBar) const;
    virtual CDialog* CreateMyMapPage(CWnd* tabBar) const;

    // The control panel shows its extended area (the client options' shown-and-switch test).
    virtual bool IsExtendedAreaShown() const;
    virtual void SetExtendedAreaSwitch(bool on) const;
    // The four tests that make room for the control panel's tab row: 0 any right flag, 1 display
    // flag 6, 2 display flag 7, 3 display flag H with edition bit 5.
    virtual bool GetLayoutTest(int index) const;
    virtual bool GetServerSwitch(int index) const;

    virtual CTourGridOps* GetTourGrid() const;

    static const CLeftPaneHost& Get();
    static void Install(const CLeftPaneHost* pHost);
};
