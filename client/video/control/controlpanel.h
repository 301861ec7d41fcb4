#pragma once
#include <windows.h>
#include <memory>
#include "imagebutton.h"
#include "devices/leftpanehost.h"

class CDlgDevList;
class CPtzDlg;
class CVideoColorDlg;
class CTalkPanel;
class CUiImage;

// The control panel under the left tab bar (IDD 200): a row of tab buttons over four stacked pages
// (device status, PTZ, colour, voice), one shown at a time. It creates, owns and frees the pages.
// Main thread only.
class CControlPanel : public CLeftControlPanel {
public:
    enum { IDD = 200, kTabCount = 4, kStatusTab = 0, kPtzTab = 1, kColorTab = 2, kVoiceTab = 3 };
    // The row sits above the pages when more than one tab is offered.
    static constexpr int kTabRowHeight = 22;
    explicit CControlPanel(CWnd* pParent = nullptr);
    ~CControlPanel() override;

    void SetPtzSwitchState(int light, int wiper, int extra) override;
    void SetStatusDevice(int deviceId) override;
    void ApplySettings() override;
    // Talk (mode 2, channel 98) or listen (mode 3) on the voice page; the running voice stopped.
    virtual void OpenVoiceTab(int deviceId, int mode, int channel);
    // Shows the voice page and stops its session, whatever its target; starts nothing.
    virtual void StopVoice(int deviceId);
    // The voice page's answer before live sound goes on: 1 when it may (no session runs, or the
    // operator stopped it).
    int ConfirmStopVoice();

    // Shows or hides the buttons and pages for what the user is offered; the number of tabs offered.
    int UpdateTabButtons();
    void Layout();
    // Expands the left pane's area when it is collapsed, then shows the page of the tab.
    void SelectTab(int index);
    int GetCurrentTab() const { return m_nCurrentTab; }

    CDlgDevList* GetStatusPage() const { return m_pStatus; }
    // The other pages are made when first shown or asked for (what the panel shows is the same).
    CPtzDlg* GetPtzPage() const;
    CVideoColorDlg* GetColorPage() const;
    CTalkPanel* GetVoicePage() const;
    // The page of a tab, null while it is not made.
    CWnd* GetPage(int index) const;
    CSkinButton& GetTabButton(int index) { return m_btnTabs[index]; }

    // What the tab row shows, from the four offers (status, PTZ, colour, voice) and whether the
    // area is expanded: the buttons shown, the page shown (-1 none) and the number of tabs offered.
    // The current tab's page stays when its tab is offered, else the first offered tab's page shows.
    struct TabPlan {
        bool buttons[kTabCount];
        int page;
        int offered;
    };
    static TabPlan PlanTabs(const bool offered[kTabCount], bool areaShown, int currentTab);
    // Where a row of four buttons of that width starts when centred in the panel.
    static int RowStart(int panelWidth, int buttonWidth) { return (panelWidth - 4 * buttonWidth) / 2; }

    // Places `count` buttons in one row centred in the client width of the first button's parent:
    // each gets `buttonWidth` and the first button's height, `gap` pixels apart, at `y`. The moves go
    // into `batch` when it is a deferred-position batch (which is updated), else happen at once.
    static void CenterButtonRow(CWnd* const* buttons, int count, int buttonWidth, int gap, int y, HDWP* batch);

    BOOL OnInitDialog() override;
    // The background into a DC at its origin.
    void PaintTo(HDC hdc);

protected:
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPrintClient(CDC* pDC, UINT flags) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void SetUpButtons();
    bool AreaShown() const;
    // Only the status page shows at login: the others are made on first need, where the status
    // page is, with what was set for them before.
    void MakePage(int index);

    CSkinButton m_btnTabs[kTabCount];
    CSkinButton m_btnSystem;
    CDlgDevList* m_pStatus;
    CPtzDlg* m_pPtz;
    CVideoColorDlg* m_pColor;
    CTalkPanel* m_pVoice;
    int m_nCurrentTab;
    std::unique_ptr<CUiImage> m_pBackground;
    bool m_bSettingsApplied = false;
    bool m_bPtzSwitchSet = false;
    int m_nPtzLight = 0;
    int m_nPtzWiper = 0;
};
