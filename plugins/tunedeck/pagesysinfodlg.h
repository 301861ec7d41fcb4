#pragma once
#include "configpage.h"
#include "devblocks.h"

// The device's identity and equipment as a two-column list. Its block, the device information every
// page reads its channel and input counts from, is the host's. No Set.
class CPageSysInfoDlg : public CConfigPage {
public:
    static const int kRowCount = 13;

    CPageSysInfoDlg();
    void* GetBlock(uint32_t command) override;
    void ShowParams() override;
    BOOL OnInitDialog() override;
};
