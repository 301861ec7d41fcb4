#pragma once
#include <windows.h>

class CControlPanel;
class CUiImage;

// The program's windows the video layer looks up: those its recorders post to, the left pane's
// control panel, the pictures of an idle video window and the main window's full screen. Until the
// program installs its answers there are none.
class CVideoWindows {
public:
    virtual ~CVideoWindows();

    // Any thread: the windows the recorders post to, null when they do not exist (yet).
    virtual HWND GetDeviceTreeWnd() const;
    virtual HWND GetEventPanelWnd() const;
    // The left pane's control panel (talk and listen, the PTZ lights); null while it does not exist.
    virtual CControlPanel* GetControlPanel() const;
    // The idle picture of a video window and the logo over it (null when not loaded); the logo only
    // with edition feature bit 3.
    virtual CUiImage* GetIdlePicture() const;
    virtual CUiImage* GetIdleLogo() const;
    virtual bool IsFullScreen() const;

    // The installed lookups, or the defaults. The caller keeps the object alive while installed.
    static const CVideoWindows& Get();
    static void Install(const CVideoWindows* windows);
};
