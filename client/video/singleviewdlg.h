#pragma once
#include "cdialog.h"

class CLiveViewPane;

// The single live-view window (template 162): one pane of kind 1 that shows the channels an alarm
// linkage asks to preview, in the work area's bottom right corner.
class CSingleViewDlg : public CDialog {
public:
    static constexpr UINT_PTR kTimerCheck = 256;

    explicit CSingleViewDlg(CWnd* pParent = nullptr);
    ~CSingleViewDlg() override;

    // Brings the window (and the main window) back and shows (device, channel) in it. The linkage
    // entry's stream and close-clock fields are not known yet: the sub stream, no close clock.
    void ShowChannel(int deviceId, int channel, const void* linkageEntry);
    void ShowChannel(int deviceId, int channel, int mainStream, int autoClose, int autoCloseSeconds);
    void CloseChannel(int deviceId, int channel);
    // Every video window lays itself out again for the window-title setting.
    void RepaintAll();

    CLiveViewPane* GetPane() const { return m_pPane; }

    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnCancel() override;

private:
    void PlacePane();

    CLiveViewPane* m_pPane = nullptr;
};
