/*
 * Each step measures the cursor against the last position handled and adds that difference to the
 * parent's current rectangle.
 */
#include "shell/parentdrag.h"

void CParentDrag::Begin(CWnd* bar)
{
    if (m_bDragging)
        return;
    bar->SetCapture();
    m_bDragging = 1;
    ::GetCursorPos(&m_ptLast);
    RECT clip = {0, 0, ::GetSystemMetrics(SM_CXMAXIMIZED), ::GetSystemMetrics(SM_CYMAXIMIZED)};
    ::ClipCursor(&clip);
}

void CParentDrag::Move(CWnd* bar, UINT flags)
{
    // The flags must equal MK_LBUTTON exactly, so holding Ctrl or Shift pauses the move; m_ptLast
    // stays put and the next step catches up.
    if (m_bDragging && flags == MK_LBUTTON)
        MoveParent(bar);
}

void CParentDrag::End(CWnd* bar)
{
    if (!m_bDragging)
        return;
    MoveParent(bar);
    m_bDragging = 0;
    ::ReleaseCapture();
    ::ClipCursor(nullptr);
    bar->SetFocus();
}

void CParentDrag::MoveParent(CWnd* bar)
{
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    CWnd* parent = bar->GetParent();
    if (parent && parent->IsWindow()) {
        RECT rc = {};
        parent->GetWindowRect(&rc);
        parent->SetWindowPos(nullptr, rc.left + cursor.x - m_ptLast.x, rc.top + cursor.y - m_ptLast.y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // From x 100 to 130 shifts by 30, then 135 by 5.
    m_ptLast = cursor;
}
