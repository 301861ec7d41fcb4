#pragma once
#include <windows.h>
#include <memory>
#include "uiimage.h"

class CControlPanel;
class CLiveViewPane;
class CQuadViewDlg;
class CSingleViewDlg;
class CWnd;

// What the view commands need of the main window.
class IViewCommandsHost {
public:
    // Each null while it does not exist.
    virtual CQuadViewDlg* GetVideoGrid() const = 0;
    virtual CSingleViewDlg* GetSingleView() const = 0;
    virtual CControlPanel* GetControlPanel() const = 0;
    // A page when it has been made (5 the record page); null before.
    virtual CWnd* GetPageWindow(int index) const = 0;

protected:
    ~IViewCommandsHost() = default;
};

// Commands to every live view at once (the grid's panes and the single view's) and to the active one,
// with the live sound switch and the pictures an empty cell shows.
class CViewCommands {
public:
    explicit CViewCommands(IViewCommandsHost& host);
    ~CViewCommands();

    // Live sound off everywhere, so that at most one window plays.
    void ViewsCommandA();
    // The stored picture mode (real-time or smooth).
    void ViewsCommandB();
    // The stored picture size.
    void ViewsCommandC();
    // The stored delay bounds.
    void ViewsCommandD();
    // B, C and D: the views take the stored settings again.
    void ApplyViewSettings();
    void UpdateViewTitles();
    // The grid's four panes renew the open time of their playing windows (the preview close time changed).
    void RestartCloseClocksAll();
    // The operator was idle: the grid's windows close their video.
    void CloseAllGridVideo();
    void SetSingleViewMode(int on) { m_nSingleViewMode = on; }
    int GetSingleViewMode() const { return m_nSingleViewMode; }
    int PtzOnActiveView(int command, int speed, int value);
    void ColorOnActiveView(const void* colourRecord);
    // The active window's sound, switched as its pane's sound button does.
    void ToggleActiveSound();
    // Whether live sound is on; the sound buttons of the live panes flip and read it.
    int GetLiveSoundSwitch() const { return m_nLiveSound; }
    // The volume a window's live sound, listening and talk play at.
    unsigned short ReturnOneHundred() const { return 100; }
    void SetLiveSoundSwitch(int on) { m_nLiveSound = on; }
    // Non-zero: no talk runs, so live sound may be switched on.
    int GetTalkPanelState() const;
    CUiImage* GetCellBackground() const { return m_pCellBackground.get(); }
    CUiImage* GetCellLogo() const { return m_pCellLogo.get(); }

private:
    // The operation on each of the video grid's panes that exists.
    void ForEachGridPane(void (CLiveViewPane::*operation)());

    IViewCommandsHost& m_host;
    int m_nLiveSound;
    int m_nSingleViewMode;
    std::unique_ptr<CUiImage> m_pCellBackground;
    std::unique_ptr<CUiImage> m_pCellLogo;
};
