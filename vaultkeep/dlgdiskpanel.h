#pragma once
#include <vector>
#include "cdialog.h"
#include "cidiskctrl.h"

// The disk panel (dialog 133): the usable drives with their space and a checkbox each, the reserve
// and what happens when space runs short. Inside dialog 132, or embedded in a caller's window, where
// it frees itself when its window goes. User-interface thread only.
class CDlgDiskPanel : public CDialog {
public:
    CDlgDiskPanel();
    ~CDlgDiskPanel() override;

    // Checks the operator's input and, when it holds, writes the settings and puts them in force.
    // A refusal shows its text and leaves the file and the values in force alone.
    bool Save();
    // Sets the texts of the language in force.
    void SetTexts();
    void SetAutoDelete(bool autoDelete) { m_bAutoDelete = autoDelete; }

    // A panel whose window exists now: stale handles are refused, never cast.
    static CDlgDiskPanel* FromLiveHandle(HWND panel);

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void PostNcDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor) override;

private:
    void FillRows();
    void RefreshSpace();

    bool m_bAutoDelete;
    HBRUSH m_hWhite;
};
