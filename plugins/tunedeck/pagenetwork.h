#pragma once
#include <string>
#include "configpage.h"
#include "devnetblocks.h"
#include "pagefields.h"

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

    // A dotted address read within its field, in host order (first number highest); false when the
    // field holds anything else.
    static bool AddressFromText(const char* field, size_t size, DWORD* address);
    static std::string AddressText(DWORD address);
    // A decimal port of 0 to 65535.
    static bool ReadPort(const std::string& text, int* port);

    const DevNetBlock& GetNetBlock() const { return m_net; }
    const DevMailBlock& GetMailBlock() const { return m_mail; }
    const DevNtpBlock& GetNtpBlock() const { return m_ntp; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void EnableMail();
    void PortMessage();

    DevNetBlock m_net;
    DevMailBlock m_mail;
    DevNtpBlock m_ntp;
    PageTextField m_mac;
    PageTextField m_ntpName;
    PageTextField m_mailTexts[8];
    bool m_bNetSaved;
    bool m_bMailSaved;
};
