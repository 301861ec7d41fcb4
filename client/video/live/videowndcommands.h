#pragma once
#include <windows.h>
#include <string>
#include "video/live/videowndparts.h"

class CVideoWndContent;
class CWnd;

// What the operator does on a video window: clicks on its parts, its right-click menu and the
// commands of that menu, the drag of the window and drops on it. It acts on what the window plays
// and on the grid that holds the window (the content's host); commands of the whole grid go to that
// host once. Main thread.
class CVideoWndCommands : public CVideoPartInput {
public:
    explicit CVideoWndCommands(CVideoWndContent& content) : m_content(content) {}
    // The window that owns the menu (its commands come back to it).
    void SetWindow(CWnd* window) { m_pWindow = window; }

    // CVideoPartInput
    void Select() override;
    void OnDoubleClick() override;
    void ShowMenu() override;
    void OnPlayButton() override;
    void StartDrag() override;
    BOOL CanAccept(COleDataObject* data) override;
    BOOL Drop(COleDataObject* data) override;

    // The right-click menu by mode, filled into menu.
    void BuildMenu(HMENU menu);
    // The commands of the menu; TRUE when handled.
    BOOL RunCommand(UINT command);

private:
    // Talk, listen, stop talk or listen (ID_DEV_TALK, ID_DEV_LISTEN, ..._STOP) through the control panel.
    void Voice(UINT command);
    // A channel group dropped by name.
    void DropGroup(const std::string& nameA);

    CVideoWndContent& m_content;
    CWnd* m_pWindow = nullptr;
};
