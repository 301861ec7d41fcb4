#pragma once
#include "cdialog.h"

class CDlgDiskPanel;

// The modal disk-management dialog (132): the disk panel in its frame and Save, which closes it only
// when the panel saved. Closing it otherwise discards the panel's changes.
class CDlgDiskManage : public CDialog {
public:
    // The dialog's window handle goes to *handle once it exists (none: not told).
    explicit CDlgDiskManage(HWND* handle);
    ~CDlgDiskManage() override;

    // The dialog running now, or null; user-interface thread of the dialog.
    static CDlgDiskManage* Running();
    void SetTexts();
    CDlgDiskPanel* GetPanel() const { return m_pPanel; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    HWND* m_pHandle;
    CDlgDiskPanel* m_pPanel;
};
