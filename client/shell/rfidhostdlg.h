#pragma once
#include "cdialog.h"

// Page 7 of the main window (template 355): the host of the RFID plug-in. Until the plug-in hosts are
// built it is an empty child.
class CRfidHostDlg : public CDialog {
public:
    explicit CRfidHostDlg(CWnd* pParent = nullptr);
};
