#pragma once
#include "cdialog.h"

// Page 6 of the main window (template 352): the host of the report plug-in. Until the plug-in hosts
// are built it is an empty child: loading the plug-in and passing it devices do nothing.
class CReportHostDlg : public CDialog {
public:
    explicit CReportHostDlg(CWnd* pParent = nullptr);

    void LoadPlugin();
    // The device store's devices to the plug-in's list.
    void RefreshDevices();
};
