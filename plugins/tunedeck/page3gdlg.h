#pragma once
#include "configpage.h"
#include "devblocks.h"
#include "signalicons.h"

// The mobile network module: its state, address, signal and name as the device reports them, and the
// operator, which Set writes back with the rest of the block unchanged.
class CPage3gDlg : public CConfigPage {
public:
    CPage3gDlg();
    void* GetBlock(uint32_t command) override;
    void ShowParams() override;
    bool SaveParams() override;
    BOOL OnInitDialog() override;

    // The icon resource of a signal level (one of five, or the crossed one).
    static int SignalIconId(int level);
    // The level as a percentage text, "%d%%" of level * 100 / 5.
    static std::string SignalPercentText(int level);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int FindOperator(int code) const;

    Dev3gBlock m_block;
    CSignalIcons m_icons;
    // False while the device's operator code is one the list lacks and the operator has not picked one.
    bool m_bOperatorKnown;
};
