#pragma once
#include <string>
#include <vector>
#include "cimagelist.h"
#include "configpage.h"
#include "devwifiblocks.h"
#include "reportctrl.h"
#include "signalicons.h"

// The Wi-Fi module: its address and link settings, and the access points it sees, from which the
// operator picks a network by double-clicking it.
class CPageWifiDlg : public CConfigPage {
public:
    CPageWifiDlg();
    void* GetBlock(uint32_t command) override;
    void ShowParams() override;
    bool SaveParams() override;
    BOOL OnInitDialog() override;

    void OnSearch();
    void ShowScanList();
    void OnPickNetwork(int row);

    // The whole entries a scan reply of that frame length holds: its payload (the length less the
    // frame's 16 bytes, at most what a frame carries) divided by the entry size.
    static int ScanEntryCount(int scanLength);
    // The list's text for a security type (ANSI).
    static std::string SecurityName(int type);
    // The list's image of a signal level.
    static int SignalImage(int level);

    const DevWifiNetBlock& GetNetBlock() const { return m_net; }
    const DevWifiLinkBlock& GetLinkBlock() const { return m_link; }
    int GetChosenSecurity() const { return m_nChosenSecurity; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void ShowSignal(int level);

    DevWifiNetBlock m_net;
    DevWifiLinkBlock m_link;
    TextField m_mac;
    TextField m_ssid;
    TextField m_key;
    std::vector<WifiScanEntry> m_entries;
    std::string m_strConfiguredSsid;
    std::string m_strStateText;
    int m_nChosenSecurity;
    CSignalIcons m_icons;
    CImageList m_images;
    CReportCtrl m_list;
};
