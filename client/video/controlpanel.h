#pragma once
#include <windows.h>
#include "cdialog.h"

// The control panel under the left tab bar (colour, PTZ, voice and status tabs). For now only its row
// placement, which the main window's top bar shares; the panel's pages come with their own work.
class CControlPanel : public CDialog {
public:
    // Places `count` buttons in one row centred in the client width of the first button's parent:
    // each gets `buttonWidth` and the first button's height, `gap` pixels apart, at `y`. The moves go
    // into `batch` when it is a deferred-position batch (which is updated), else happen at once.
    static void CenterButtonRow(CWnd* const* buttons, int count, int buttonWidth, int gap, int y, HDWP* batch);
};
