#pragma once
#include "cdialog.h"

class CLiveViewPane;

// The single live-view window (template 162) with its one pane of video windows. Until the pane
// exists the window is an empty child: its operations do nothing and its pane is none.
class CSingleViewDlg : public CDialog {
public:
    explicit CSingleViewDlg(CWnd* pParent = nullptr);

    // Brings the window (and the main window) back and shows (device, channel) in it.
    void ShowChannel(int deviceId, int channel, const void* linkageEntry);
    void CloseChannel(int deviceId, int channel);
    // Every video window lays itself out again for the window-title setting.
    void RepaintAll();

    CLiveViewPane* GetPane() const { return nullptr; }
};
