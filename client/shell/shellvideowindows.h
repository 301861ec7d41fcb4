#pragma once
#include "video/core/videowindows.h"

// The program's windows the video layer looks up, answered from the main window.
class CShellVideoWindows : public virtual CVideoWindows {
public:
    HWND GetDeviceTreeWnd() const override;
    HWND GetEventPanelWnd() const override;
    CControlPanel* GetControlPanel() const override;
    CUiImage* GetIdlePicture() const override;
    CUiImage* GetIdleLogo() const override;
    bool IsFullScreen() const override;
};
