#pragma once
#include <string>
#include "configpage.h"
#include "devportblock.h"

// The ports the device offers its services on: the device-wide ones, those of the channel chosen in
// one list and those of the session chosen in the other.
class CPagePortBind : public CConfigPage {
public:
    // The eleven edits in the order they are read.
    enum { kPortEdits = 11 };
    enum PortCheck { kPortsValid, kPortOutOfRange, kPortDuplicate };

    CPagePortBind();
    void* GetBlock(uint32_t command) override;
    void ShowParams() override;
    bool SaveParams() override;
    BOOL OnInitDialog() override;

    // An edit's text as a signed decimal number; a text that is not a number counts as 0.
    static long ReadPortText(const std::string& text);
    // Checks the values read from the edits for the channel and session chosen (-1: none; its values
    // are then neither stored nor compared) against each other and against the ports of the other
    // channels offered (the first channelCount) and of the other sessions. Only when they pass are
    // they put into block.
    static PortCheck CheckPorts(DevPortBindBlock& block, const long values[kPortEdits], int channel, int session,
                                int channelCount);

    const DevPortBindBlock& GetPortBlock() const { return m_block; }

protected:
    void OnShowWindow(BOOL show, UINT status) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void FillLists();
    void ShowChannelPorts();
    void ShowSessionPorts();
    int Selected(int listId) const;

    DevPortBindBlock m_block;
    bool m_bListsFilled;
};
