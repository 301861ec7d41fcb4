#pragma once
#include <windows.h>
#include "imagebutton.h"
#include "numberedit.h"
#include "skindialog.h"

class CDlgOilStat;

// Adds one calibration point to the owner's table; modeless, made once by the owner and kept open
// for the next point after each one that was taken. Main thread only.
class CDlgOilValue : public CSkinDialog {
public:
    enum { IDD = 360 };
    explicit CDlgOilValue(CDlgOilStat* pOwner);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    CDlgOilStat* m_pOwner;
    CNumberEdit m_editScale;
    CNumberEdit m_editVolume;
    CSkinButton m_btnOk;
    CSkinButton m_btnCancel;
};
