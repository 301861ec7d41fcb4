#pragma once
#include "configpage.h"
#include "devblocks.h"

// The device's power mode and what it starts at power-on. Its template texts stay as they are.
class CPageEnergyDlg : public CConfigPage {
public:
    CPageEnergyDlg();
    void* GetBlock(uint32_t command) override;
    void ShowParams() override;
    bool SaveParams() override;
    BOOL OnInitDialog() override;

private:
    DevPowerBlock m_block;
};
