#pragma once
#include "skindialog.h"

class CLiveViewPane;
struct _tagAlarmLinkEntry;

// The single live-view window (template 162): one pane of kind 1 that shows the channels an alarm
// linkage asks to preview, in the work area's bottom right corner, under a skinned title bar whose
// close button hides it.
class CSingleViewDlg : public CSkinDialog {
public:
    static constexpr UINT_PTR kTimerCheck = 256;

    explicit CSingleViewDlg(CWnd* pParent = nullptr);
    ~CSingleViewDlg() override;

    // Brings the window (and the main window) back and shows (device, channel) in it, on the linkage
    // entry's stream, closing after its auto-close seconds when its flag says so.
    void ShowChannel(int deviceId, int channel, const _tagAlarmLinkEntry* linkageEntry);
    void ShowChannel(int deviceId, int channel, int mainStream, int autoClose, int autoCloseSeconds);
    void CloseChannel(int deviceId, int channel);
    // Every video window lays itself out again for the window-title setting.
    void RepaintAll();

    // The pane is made when first needed: its video windows cost most of a second of a login under
    // Wine, and many sessions never show this window.
    CLiveViewPane* GetPane() { return MakePane(); }
    // Null while the pane is not made (it has nothing to act on).
    CLiveViewPane* GetMadePane() const { return m_pPane; }

    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnSizeExtra(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnCancel() override;

private:
    void PlacePane();
    CLiveViewPane* MakePane();

    CLiveViewPane* m_pPane = nullptr;
};
