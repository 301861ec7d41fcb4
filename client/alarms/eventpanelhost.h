#pragma once
#include <windows.h>
#include "statuslistctrl.h"

// What the event panel's lists ask of the panel window that shows one of them at a time under its tabs.
class CEventPanelHost {
public:
    enum List { kMonitorList = 0, kAlarmList = 1, kEventList = 2 };
    virtual ~CEventPanelHost() = default;
    virtual bool IsListShown(List list) const = 0;
    virtual void ShowList(List list) = 0;
    // The alarm tab's caption in red while alarms came that the operator has not seen.
    virtual void MarkAlarmTab(bool marked) = 0;
};

// A list's drawing held through a burst of rows, since every insert into a shown list repaints on its
// own. Redraw off also takes the visible style: Release gives the list its own state back with it.
class CListRedrawHold {
public:
    bool IsHeld() const { return m_bHeld; }
    void Hold(CStatusListCtrl& list)
    {
        if (m_bHeld || !list.GetSafeHwnd())
            return;
        list.SendMessage(WM_SETREDRAW, FALSE);
        m_bHeld = true;
    }
    void Release(CStatusListCtrl& list, bool shown)
    {
        if (!m_bHeld)
            return;
        m_bHeld = false;
        if (!list.GetSafeHwnd())
            return;
        list.SendMessage(WM_SETREDRAW, TRUE);
        list.ShowWindow(shown ? SW_SHOW : SW_HIDE);
        list.Invalidate(FALSE);
    }

private:
    bool m_bHeld = false;
};
