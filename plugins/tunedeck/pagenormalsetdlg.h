#pragma once
#include "configpage.h"
#include "devblocks.h"

// The device's clock (shown, and set to the computer's time), its terminal language, video format and
// name. The name, language and format live in the device information block, which Set writes whole.
class CPageNormalSetDlg : public CConfigPage {
public:
    CPageNormalSetDlg();
    void* GetBlock(uint32_t command) override;
    void ShowParams() override;
    bool SaveParams() override;
    BOOL OnInitDialog() override;

    // The device's clock block of a local time.
    static DevTimeBlock MakeTimeBlock(const SYSTEMTIME& time);
    const DevTimeBlock& GetTimeBlock() const { return m_time; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowTime();
    void OnSyncTime();
    void SetPickers(const SYSTEMTIME& time);

    DevTimeBlock m_time;
    // The name and serial as last shown: an unedited text leaves its field's bytes as the device sent them.
    std::string m_strShownName;
    std::string m_strShownSerial;
};
