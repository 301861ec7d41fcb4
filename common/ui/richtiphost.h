#pragma once
#include <windows.h>
#include "richtipwnd.h"

// The holder of one rich tooltip window for a window's child controls: tips open below the
// pointer, and a tool whose tip has hidden shows it again on the next move.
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
    CRichTipWnd& GetTipWnd() { return m_tip; }

private:
    CWnd* m_pOwner;
    CRichTipWnd m_tip;
};
