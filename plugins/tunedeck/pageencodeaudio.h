#pragma once
#include "configpage.h"
#include "devblocks.h"

// The device's audio encoding, shown only: the lists are enabled while audio is on.
class CPageEncodeAudio : public CConfigPage {
public:
    CPageEncodeAudio();
    void* GetBlock(uint32_t command) override;
    void ShowParams() override;
    BOOL OnInitDialog() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void EnableLists();
    DevAudioEncodeBlock m_block;
};
