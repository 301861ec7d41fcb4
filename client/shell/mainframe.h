#pragma once
#include "cwnd.h"

class CDialog;
class CDlgLeftPane;
class CDlgTrackHost;
class CPreviewPage;
class CTopBarDlg;
class CViewCommands;

// What the main window's bars and the dialogs started from them ask of it. The main window implements
// it; they find it as their parent (or the application's main window) and need nothing else of it.
class IMainFrame {
public:
    // The frame of a window, or null when the window is not one.
    static IMainFrame* Of(CWnd* wnd) { return dynamic_cast<IMainFrame*>(wnd); }

    // The frame's own window, the owner of the dialogs started from the bars.
    virtual CWnd* GetFrameWnd() = 0;
    // Pages: 0 to 3 the preview page in its layouts, 4 track playback, 5 records, 6 report, 7 RFID.
    virtual void ShowPage(int index) = 0;
    virtual void ToggleEventPanel() = 0;
    virtual void ToggleFullScreen() = 0;
    // Whether the top bar has the window filling the work area.
    virtual bool IsFrameMaximized() const = 0;
    // Each null while it does not exist; the track page until it has been shown or asked for.
    virtual CPreviewPage* GetPreviewPage() const = 0;
    virtual CTopBarDlg* GetTopBar() const = 0;
    virtual CDialog* GetSettingsLauncher() const = 0;
    virtual CDlgLeftPane* GetLeftPane() const = 0;
    virtual CDlgTrackHost* FindTrackPlaybackPanel() const = 0;
    // The alarm linkage dialog (modal).
    virtual void RunAlarmLinkDlg() = 0;
    // Commands to every live view (a view setting changed).
    virtual CViewCommands& GetViewCommands() = 0;

protected:
    ~IMainFrame() = default;
};
