#pragma once
// The voice page's tests: a control panel in a host window of its own, with the left pane's area
// expanded and every tab offered, and the system events it adds kept as the event list would get them.
#include <windows.h>
#include <string>
#include <vector>
#include "video/control/controlpanel.h"
#include "devices/devtreehost.h"
#include "devices/leftpanehost.h"
#include "video/control/talkpanel.h"
#include "video/core/videoactions.h"
#include "video/core/videosettings.h"

namespace VoiceTest {
class EventSink : public CEventPanelOps {
public:
    void ShowVehicleOnMap(int) override {}
    void AddMonitoredVehicle(CDevBase*, int) override {}
    void RemoveMonitoredVehicle(CDevBase*) override {}
    void AddAllVehicles() override {}
    void RemoveAllVehicles() override {}
    void AddGroupVehicles(int) override {}
    void RemoveGroupVehicles(int) override {}
    // Kept as "kind|highlight|text"; the record goes back to its pool.
    void AddSystemEvent(EventRecord* record) override;
    std::vector<std::wstring> events;
};

// Installs the settings and actions, an event list and an expanded left pane for its lifetime, and makes the
// panel (Make) until Destroy or its end; the listen, which outlives a panel, is stopped at the end.
class PanelHarness {
public:
    PanelHarness(const CVideoSettings& settings, const CVideoActions& actions);
    ~PanelHarness();
    bool Make();
    void Destroy();
    CControlPanel* Panel() const { return m_pPanel; }
    CTalkPanel* Page() const { return m_pPanel ? m_pPanel->GetVoicePage() : nullptr; }
    std::vector<std::wstring>& Events() { return m_events.sink.events; }

private:
    class EventHost : public CDevTreeHost {
    public:
        CEventPanelOps* GetEventPanel() const override { return &sink; }
        mutable EventSink sink;
    };
    class ExpandedHost : public CLeftPaneHost {
    public:
        bool IsExtendedAreaShown() const override { return true; }
        bool GetLayoutTest(int) const override { return true; }
    };
    EventHost m_events;
    ExpandedHost m_host;
    HWND m_hHost = nullptr;
    CWnd m_hostWnd;
    CControlPanel* m_pPanel = nullptr;
};

// The tree item of that text below `first` (its siblings and their children), or null.
HTREEITEM FindItem(CTreeCtrl& tree, HTREEITEM first, const CString& text);
}
