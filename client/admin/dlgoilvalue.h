#pragma once
#include <windows.h>
#include "imagebutton.h"
#include "numberedit.h"
#include "skindialog.h"

// What the point dialog needs of the table it adds to.
class IOilValueOwner {
public:
    virtual ~IOilValueOwner() = default;
    // False when the point is refused.
    virtual bool AddPoint(const CString& scale, const CString& volume) = 0;
    virtual int Alert(int textId) = 0;
};

// Adds one calibration point to the owner's table; modeless, made once by the owner and kept open
// for the next point after each one that was taken. Main thread only.
class CDlgOilValue : public CSkinDialog {
public:
    enum { IDD = 360 };
    CDlgOilValue(IOilValueOwner* pOwner, CWnd* pParent);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    IOilValueOwner* m_pOwner;
    CNumberEdit m_editScale;
    CNumberEdit m_editVolume;
    CSkinButton m_btnOk;
    CSkinButton m_btnCancel;
};
