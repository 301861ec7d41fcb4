#pragma once
#include <windows.h>
#include <memory>
#include "admin/dlgoilstat.h"
#include "devices/dlgvehiclepicker.h"
#include "skindialog.h"

// The fuel calibration page: the device tree at the left, the calibration panel beside it. One
// modal use.
class CDlgOilPage : public CSkinDialog, public IOilStatHost {
public:
    enum { IDD = 359 };
    explicit CDlgOilPage(CWnd* pParent = nullptr);
    ~CDlgOilPage() override;

    CDlgVehiclePicker& GetTreePanel() { return m_tree; }
    CDlgOilStat* GetStatPanel() { return m_pStat.get(); }
    // Ends the page (a modeless page for tests is destroyed).
    void ClosePage(int result) override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    // The calibration panel, before it is made.
    virtual CDlgOilStat* MakeStatPanel();

private:
    CDlgVehiclePicker m_tree;
    std::unique_ptr<CDlgOilStat> m_pStat;
};
