#pragma once
#include <string>
#include "configpage.h"
#include "devnetblocks.h"

// The wired network: addresses, DNS, HTTP port and time server; and the mail block, carried by hidden
// controls. The network part and the mail part are checked and sent each on its own.
class CPageNetWork : public CConfigPage {
public:
    CPageNetWork();
    void* GetBlock(uint32_t command) override;
    void ShowParams() override;
    bool SaveParams() override;
    bool SaveSet(uint32_t command) override;
    BOOL OnInitDialog() override;

    void ShowNetParams();
    void ShowMailParams();
    bool SaveNetParams();
    bool SaveMailParams();

    const DevNetBlock& GetNetBlock() const { return m_net; }
    const DevMailBlock& GetMailBlock() const { return m_mail; }
    const DevNtpBlock& GetNtpBlock() const { return m_ntp; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void EnableMail();

    DevNetBlock m_net;
    DevMailBlock m_mail;
    DevNtpBlock m_ntp;
    TextField m_mac;
    TextField m_ntpName;
    TextField m_mailTexts[8];
    bool m_bNetSaved;
    bool m_bMailSaved;
    // The mail port's text as shown: left so (its controls are hidden), the read value goes back.
    std::string m_strShownMailPort;
};
