#pragma once
#include "cdialog.h"

// Asks for a network drive (dialog 2000): letter, user, password, address and share. OK stores them
// in the DISKNET keys of the letter, the password protected; the drive is connected at the next start.
class CDlgNetDisk : public CDialog {
public:
    explicit CDlgNetDisk(CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
