#pragma once
#include "configpage.h"
#include "devblocks.h"

// The device's identity and equipment as a two-column list; its block is the device information every
// page reads its channel and input counts from. No Set.
class CPageSysInfoDlg : public CConfigPage {
public:
    static const int kRowCount = 13;

    CPageSysInfoDlg();
    DevSysInfoBlock& GetBlock() { return m_block; }
    void* GetBlock(uint32_t command) override;
    void ShowParams() override;
    BOOL OnInitDialog() override;

private:
    DevSysInfoBlock m_block;
};
