#pragma once
#include "cwnd.h"

// Moves a bar's parent window with the mouse: the press captures the mouse and keeps the cursor on the
// screen, every move with only the left button down shifts the parent by the cursor's travel, and the
// release moves it the last step and lets go. The top bar and the status bar drag the main window so.
class CParentDrag {
public:
    bool IsDragging() const { return m_bDragging != 0; }
    void Begin(CWnd* bar);
    void Move(CWnd* bar, UINT flags);
    void End(CWnd* bar);

private:
    void MoveParent(CWnd* bar);

    BYTE m_bDragging = 0;
    POINT m_ptLast = {0, 0};
};
