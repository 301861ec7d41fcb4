#pragma once
#include <windows.h>
#include "cdialog.h"
#include "cstring.h"
#include "devices/devtreehost.h"

class CLiveViewPane;
struct _tagGPSAlarmInfo;

// The video grid of the preview page (template 186): a tab control (child 1002) over four live-view
// panes numbered 1-4. Requests go to the pane of the current tab or to all four; before the tab
// control exists they are ignored.
class CQuadViewDlg : public CDialog, public CVideoGridOps {
public:
    static constexpr int kPaneCount = 4;
    static constexpr int kTabId = 1002;

    explicit CQuadViewDlg(CWnd* pParent = nullptr);
    ~CQuadViewDlg() override;

    BOOL Create(CWnd* pParent);

    // A pane is made when first shown or asked for: each is 64 video windows, seconds of a login
    // under Wine for panes that may never be looked at.
    CLiveViewPane* GetPane(int index);
    // Null for a pane not made yet (it has nothing to act on).
    CLiveViewPane* GetMadePane(int index) const;
    CLiveViewPane* GetActivePane() const;
    int GetCurrentTab() const;
    void SelectTab(int index);

    // CVideoGridOps (the device tree): streams 1 main, 0 sub.
    int FindChannelWindow(int deviceId, int channel, int mainStream) override;
    bool OpenInFreeWindow(int deviceId, int channel, int mainStream) override;
    bool OpenInActiveWindow(int deviceId, int channel, int mainStream) override;
    void RecheckTourGroups() override { StopFinishedToursAll(); }
    // Every pane's live windows of the channel take their title again from the device's record.
    void RefreshChannelTitle(int deviceId, int channel) override;
    void DropTourIndex(const CString& groupName, int index) override;
    // The tree's picture preview (ID_DEV_PICTURES) and its end (ID_DEV_PICTURES_CLOSE) on the active pane.
    void ShowDevicePictures(int deviceId, bool show) override;

    int FindChannelInActivePane(int deviceId, int channel, int mainStream, int* number);
    int FindChannelAnyPane(int deviceId, int channel, int mainStream, int* number);
    int FindPictureWindow(int deviceId, int* number);
    int ShowPictures(int deviceId);
    int ClosePictures(int deviceId);
    // A picture alarm (type 129) for every pane.
    void NotifyPictureAll(int deviceId, const _tagGPSAlarmInfo& alarm);
    int OpenChannelInActiveWindow(int deviceId, int channel, int mainStream);
    int OpenChannelInFreeWindow(int deviceId, int channel, int mainStream);
    void CloseChannelAll(int deviceId, int channel);
    int FindTourGroup(const CString& name);
    void StopTourGroupAll(const CString& name);
    void StopFinishedToursAll();
    int StartTourGroup(const CString& name);
    void ApplyRights();
    void SetColumnModeAll(bool on);
    void StopSoundAll();
    void ApplyDisplayModeAll();
    void ApplyRatioAll();
    void ApplyDelayTimesAll();
    void RefreshAllWindows();
    void RelayoutAllWindows();
    // The split buttons shown or hidden by each pane's column mode.
    void UpdateSplitButtonsAll();
    // After the main window switched full screen.
    void UpdateFullScreenButtonAll();
    // PTZ and picture colour for the active pane's active window; 1 when the PTZ command went out.
    int SendPtz(int command, int parameter, int speed);
    void SetVideoColor(const void* colour);

    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void PlaceTabs();
    bool Ready() const { return m_hTab != nullptr; }
    // The pane made and brought to the state the others were given.
    CLiveViewPane* MakePane(int index);

    HWND m_hTab;
    CLiveViewPane* m_panes[kPaneCount];
    bool m_bRightsApplied = false;
    int m_nColumnMode = -1;  // -1: never set
};
