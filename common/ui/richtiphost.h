#pragma once
#include <windows.h>
#include "ctooltipctrl.h"

// The holder of one tooltip window for a window's child controls. This version shows plain
// tooltips; the rich tooltip window takes its place behind the same four operations.
class CRichTipHost {
public:
    CRichTipHost();
    ~CRichTipHost();
    CRichTipHost(const CRichTipHost&) = delete;
    CRichTipHost& operator=(const CRichTipHost&) = delete;

    // After the owner's dialog initialisation: makes the tooltip and adds every child button as a
    // tool with its window text.
    void Attach(CWnd* pOwner);
    // Sets or replaces the tip text of a control.
    void AddTool(CWnd* pControl, LPCWSTR text);
    void RelayEvent(MSG* pMsg);
    CToolTipCtrl& GetToolTip() { return m_tip; }

private:
    CToolTipCtrl m_tip;
};
