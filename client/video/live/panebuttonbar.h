#pragma once
#include <windows.h>
#include <vector>
#include "imagebutton.h"
#include "richtiphost.h"

class CPaneGrid;
class CPaneWindows;
class CWnd;

// The button bar of a pane of the four-pane grid: the split, page, size, mode, capture, sound,
// start, stop, talk and full-screen buttons of the pane's template, their tooltips, their places in
// the bar's row and the drop-down menus of the size, mode, capture, start and stop buttons. It reads
// the grid and its windows and changes neither; its clicks go to the pane as commands. Main thread.
class CPaneButtonBar {
public:
    static constexpr int kButtons = 21;

    // A button's place in the pane's client area; hidden buttons have none.
    struct Place {
        HWND wnd;
        bool shown;
        RECT rect;
    };

    CPaneButtonBar(const CPaneGrid& grid, const CPaneWindows& windows);

    // The split code of a split button or of the grid menu's split commands; 0 for anything else.
    static int SplitOfCommand(UINT command);

    // The template's buttons of pane taken over with their pictures and texts; split is checked.
    void SetUp(CWnd* pane, int split);
    // The pane's windows are gone.
    void Clear();
    // The bar in its order (the template's), and one button by its control id; null when not made.
    CImageButton* GetButton(int order);
    CImageButton* GetButtonById(int id);
    CRichTipHost& GetTipHost() { return m_tips; }
    void CheckSplitButton(int split, bool checked);
    void EnableTalk(bool on);
    // The sound button's pictures for on or off; false when there is no such button.
    bool SetSoundPictures(bool on);
    // The full-screen button's pictures for the client's full-screen state; false without the button.
    bool SetFullScreenPictures(bool fullScreen);

    // Every button's place in the pane's client area: in the row above the windows when shown, else
    // hidden.
    std::vector<Place> Layout(HWND pane, bool shown);

    // The drop-down menu of a bar button (1012, 1013, 1089, 1090, 1091) loaded and filled; null for
    // other ids. The caller destroys it; its first popup is the menu shown.
    HMENU BuildDropDown(int buttonId) const;
    // The drop-down menu under its button; its command goes to owner.
    void ShowDropDown(int buttonId, HWND owner);

private:
    const CPaneGrid& m_grid;
    const CPaneWindows& m_windows;
    CImageButton m_buttons[kButtons];
    CImageButton* m_splitButtons[12];
    CRichTipHost m_tips;
};
