#pragma once
#include <string>
#include <vector>
#include "configpage.h"
#include "devlinkblocks.h"

// The serial ports: the RS485 bus of each video channel (at most four), with the protocol and address of
// the PTZ camera on it, and the RS232 port. Only the chosen channel is shown; the panel's Set writes the
// whole block once that channel's address checks.
class CPageComDlg : public CConfigPage {
public:
    // A port's lists as the operator left them: selections (-1 for none) and the stop bits' text.
    struct PortChoice {
        int nBaud;
        int nDataBits;
        std::string stopBits;
        int nParity;
    };
    struct Rs485Choice {
        PortChoice port;
        std::string address;
        bool bProtocolChosen;
        std::string protocol;
    };

    CPageComDlg();
    void* GetBlock(uint32_t command) override;
    void ShowParams() override;
    bool SaveParams() override;
    BOOL OnInitDialog() override;

    void ShowRs232();
    void ShowRs485();
    void SaveRs232();
    // False, with the message and the entry unchanged, when the address is not 0 to 255.
    bool SaveRs485();

    // The stop-bits entry of a stored value (a stored 0 selects "1").
    static int StopBitsEntry(uint8_t stopBits);
    // Where a protocol name is selected in a list: its entry, else before the last entry (insert set);
    // -1 for an empty name, whose selection stays.
    static int ProtocolEntry(const std::vector<std::string>& list, const std::string& name, bool* insert);
    // The channels listed for the device's video inputs: the block holds four.
    static int ChannelCount(int videoInputs);
    // A port's choices into its entry; a list without a selection leaves its field as read.
    static void TakePort(SerialPortEntry& entry, const PortChoice& choice);
    // A channel's choices into its entry; false, and the entry unchanged, for an address outside 0 to 255.
    static bool TakeRs485(DevSerialBlock& block, int channel, const Rs485Choice& choice);

    const DevSerialBlock& GetSerialBlock() const { return m_block; }

protected:
    void OnShowWindow(BOOL show, UINT status) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    struct PortLists {
        int nBaud;
        int nDataBits;
        int nStopBits;
        int nParity;
    };
    void ShowPort(const SerialPortEntry& entry, const PortLists& lists);
    PortChoice ChoiceOf(const PortLists& lists) const;
    // The channel chosen, -1 when none is listed.
    int SelectedChannel() const;

    DevSerialBlock m_block;
    bool m_bListFilled;
};
