/*
 * Edits the Wi-Fi module's address and link settings and lets the operator pick one of the
 * networks it scanned. ShowParams copies the two blocks to the controls and SaveParams copies the
 * controls back, so the blocks hold the device's values until a save. A scan is separate: its
 * entries are copied out of the host's reply into m_entries and listed from there. Picking a
 * network changes only the controls and m_nChosenSecurity, and reaches m_link with the next
 * SaveParams.
 */
#include "pagewifidlg.h"
#include <string.h>
#include <algorithm>
#include "configpagetable.h"
#include "pagehost.h"
#include "tunedeckres.h"

namespace {

// The same order as the fields arrays in ShowParams and SaveParams, which are walked with one
// index: changing it in one place would swap addresses.
const int kAddressIds[3] = {IDC_NET_IP, IDC_NET_MASK, IDC_NET_GATEWAY};
// The most characters the edit controls accept, set with EM_LIMITTEXT. That message limits typing,
// not text set by the program.
const int kSsidLimit = 30;
const int kKeyLimit = 62;
const int kImageWidth = 47;
const COLORREF kImageMask = RGB(255, 0, 255);

}  // namespace

// The three text fields keep pointers into m_net and m_link of this same object. A copied page
// would still write to the blocks of the original.
CPageWifiDlg::CPageWifiDlg() : CConfigPage(IDD_PAGE_WIFI, kPageWifi), m_nChosenSecurity(0)
{
    memset(&m_net, 0, sizeof(m_net));
    memset(&m_link, 0, sizeof(m_link));
    m_mac = {IDC_NET_MAC, m_net.szMac, sizeof(m_net.szMac), {}};
    m_ssid = {IDC_WIFI_SSID, m_link.szSsid, sizeof(m_link.szSsid), {}};
    m_key = {IDC_WIFI_KEY, m_link.szKey, sizeof(m_link.szKey), {}};
}

void* CPageWifiDlg::GetBlock(uint32_t command)
{
    // Two commands lead to each block, so both work on the same bytes in place.
    switch (command) {
    case 0x5700:
    case 0x5800:
        return &m_net;
    case 0x5900:
    case 0x5A00:
        return &m_link;
    default:
        return nullptr;
    }
}

// Cuts the length to what one frame can carry and drops a partial entry at the end. If entries
// were 40 bytes, a length of 116 would leave a payload of 100 and give 2 entries. A length of 16
// or less, such as 0 before any scan, gives 0.
int CPageWifiDlg::ScanEntryCount(int scanLength)
{
    const int payload = std::min(scanLength - kFrameOverhead, kFrameMaxPayload);
    return payload > 0 ? payload / static_cast<int>(sizeof(WifiScanEntry)) : 0;
}

std::string CPageWifiDlg::SecurityName(int type)
{
    switch (type) {
    case 1:
        return "WEP";
    case 2:
        return "WPA/WPA2(802.1x)";
    case 3:
        return "WPA-PSK/WPA2-PSK";
    // Covers 0 and also any type not known here, so an unknown type is listed as having no
    // security.
    default:
        return GetLangText(IDS_WIFI_NONE);
    }
}

// Levels 1 to 5 become images 0 to 4. Anything else, such as 0 or 9, falls back to image 0, so the
// index never leaves that range.
int CPageWifiDlg::SignalImage(int level) { return level >= 1 && level <= 5 ? level - 1 : 0; }

BOOL CPageWifiDlg::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    m_icons.Load();
    Translate();
    // From here on the list is reached through m_list, so the calls below need this first.
    m_list.SubclassDlgItem(IDC_WIFI_LIST, this);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // Detach below leaves the object without a handle, so a dialog opened again creates a fresh
    // image list for its new list control.
    if (!m_images.GetSafeHandle())
        m_images.Create(IDB_WIFI_SIGNAL, kImageWidth, 0, kImageMask);
    m_list.SetImageList(&m_images);
    // The list view (without shared image lists) destroys its image list with itself: the page must
    // not destroy it a second time.
    m_images.Detach();
    while (m_list.GetColumnCount() > 0)
        m_list.DeleteColumn(0);
    RECT client = {};
    ::GetClientRect(m_list.m_hWnd, &client);
    // A client rectangle starts at 0, so right is the width: 300 pixels give two columns of 149.
    const int width = client.right / 2 - 1;
    m_list.InsertColumn(0, WideFromAnsi(GetLangText(IDS_WIFI_NAME)).c_str(), LVCFMT_LEFT, width);
    m_list.InsertColumn(1, WideFromAnsi(GetLangText(IDS_WIFI_SECURITY)).c_str(), LVCFMT_LEFT, width);
    ::SendDlgItemMessageW(m_hWnd, IDC_WIFI_SSID, EM_LIMITTEXT, kSsidLimit, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_WIFI_KEY, EM_LIMITTEXT, kKeyLimit, 0);
    ::CheckDlgButton(m_hWnd, IDC_NET_STATIC, BST_CHECKED);
    // Empties the blocks each time the dialog opens, so that values from an earlier opening are
    // not taken for the device's.
    memset(&m_net, 0, sizeof(m_net));
    memset(&m_link, 0, sizeof(m_link));
    return TRUE;
}

void CPageWifiDlg::ShowSignal(int level)
{
    ::SendDlgItemMessageW(m_hWnd, IDC_WIFI_SIGNAL, STM_SETICON, reinterpret_cast<WPARAM>(m_icons.ForLevel(level)), 0);
}

void CPageWifiDlg::ShowParams()
{
    const bool on = m_net.byEnable != 0;
    ::CheckDlgButton(m_hWnd, IDC_WIFI_ENABLE, on ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_WIFI_CLOSE, on ? BST_UNCHECKED : BST_CHECKED);
    const bool dhcp = m_net.byAddressMode == 1;
    ::CheckDlgButton(m_hWnd, IDC_NET_DHCP, dhcp ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_NET_STATIC, dhcp ? BST_UNCHECKED : BST_CHECKED);
    char* fields[3] = {m_net.szIp, m_net.szMask, m_net.szGateway};
    for (int i = 0; i < 3; ++i)
        ShowAddress(kAddressIds[i], fields[i], 16);
    ShowText(m_mac);
    ::CheckDlgButton(m_hWnd, IDC_WIFI_DEFAULT_GATEWAY, m_net.byDefaultGateway != 0 ? BST_CHECKED : BST_UNCHECKED);
    ShowText(m_ssid);
    // Remembers the name as it was shown, because OnPickNetwork compares a picked name with it to
    // tell whether it is the configured network.
    m_strConfiguredSsid = m_ssid.shown;
    ShowText(m_key);
    m_strStateText = GetLangText(m_link.byConnected == 1 ? IDS_WIFI_CONNECTED : IDS_WIFI_NO_CONNECT);
    SetItemTextA(IDC_WIFI_STATE, m_strStateText);
    if (m_link.byConnected != 0)
        ShowSignal(m_link.bySignal);
    // Set writes the security type the device reported until the operator picks a network.
    m_nChosenSecurity = m_link.bySecurity;
}

// Fills both blocks from the controls without checking them, and returns true in every case. Each
// pair of buttons is read through one of its two: if DHCP is not checked, the mode becomes 0.
bool CPageWifiDlg::SaveParams()
{
    m_net.byEnable = ::IsDlgButtonChecked(m_hWnd, IDC_WIFI_ENABLE) == BST_CHECKED ? 1 : 0;
    m_net.byAddressMode = ::IsDlgButtonChecked(m_hWnd, IDC_NET_DHCP) == BST_CHECKED ? 1 : 0;
    m_net.byDefaultGateway = ::IsDlgButtonChecked(m_hWnd, IDC_WIFI_DEFAULT_GATEWAY) == BST_CHECKED ? 1 : 0;
    char* fields[3] = {m_net.szIp, m_net.szMask, m_net.szGateway};
    for (int i = 0; i < 3; ++i)
        TakeAddress(kAddressIds[i], fields[i], 16);
    TakeText(m_mac);
    TakeText(m_ssid);
    TakeText(m_key);
    m_link.bySecurity = static_cast<uint8_t>(m_nChosenSecurity);
    return true;
}

// Drops the old entries, asks the device for a scan and copies the reply. The reply is read
// straight after GetDevParam returns, so the call must have finished the scan by then. Without a
// host the list ends up empty.
void CPageWifiDlg::OnSearch()
{
    m_entries.clear();
    if (m_pHost) {
        m_pHost->GetDevParam(kCmdScanWifi, nullptr, 0);
        // A failed scan leaves the manager's last reply, which is listed again.
        const int count = ScanEntryCount(m_pHost->GetScanLength());
        const uint8_t* bytes = m_pHost->GetScanBytes();
        for (int i = 0; i < count; ++i) {
            WifiScanEntry entry;
            // Copied byte by byte because an entry in the reply need not be aligned for the
            // struct.
            memcpy(&entry, bytes + i * sizeof(WifiScanEntry), sizeof(entry));
            m_entries.push_back(entry);
        }
    }
    ShowScanList();
}

// Adds the rows in the order of m_entries, since OnPickNetwork uses a row number as an index into
// it. Sorting this list would break that link.
void CPageWifiDlg::ShowScanList()
{
    m_list.DeleteItems(RC_ITEM_ALL);
    int row = 0;
    for (const WifiScanEntry& entry : m_entries) {
        const std::wstring name = WideFromAnsi(FieldText(entry.szSsid, sizeof(entry.szSsid)));
        const int at = m_list.InsertItem(row, name.c_str());
        if (at < 0)
            continue;
        m_list.SetItemText(at, 1, WideFromAnsi(SecurityName(entry.bySecurity)).c_str());
        m_list.SetItemImage(at, 0, SignalImage(entry.bySignal));
        ++row;
    }
}

void CPageWifiDlg::OnPickNetwork(int row)
{
    // A double click beside the rows arrives as -1. The other bounds keep the row inside both the
    // entries and the list.
    if (row < 0 || row >= static_cast<int>(m_entries.size()) || row >= m_list.GetItemCount())
        return;
    const WifiScanEntry& entry = m_entries[static_cast<size_t>(row)];
    m_nChosenSecurity = entry.bySecurity;
    const std::string name = FieldText(entry.szSsid, sizeof(entry.szSsid));
    SetItemTextA(IDC_WIFI_SSID, name);
    // The key in the box was for the network shown before, so it is emptied and has to be typed
    // for the picked one.
    SetItemTextA(IDC_WIFI_KEY, std::string());
    // Picking the configured network again brings back the state and signal last read from the
    // device. Another name is shown as not connected.
    if (name == m_strConfiguredSsid) {
        SetItemTextA(IDC_WIFI_STATE, m_strStateText);
        ShowSignal(m_link.bySignal);
    } else {
        SetItemTextA(IDC_WIFI_STATE, GetLangText(IDS_WIFI_NO_CONNECT));
    }
}

BOOL CPageWifiDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_WIFI_SEARCH) {
        OnSearch();
        return TRUE;
    }
    return CConfigPage::OnCommand(wParam, lParam);
}

BOOL CPageWifiDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    // The header is checked first because only for a list view's double click does lParam point to
    // an NMITEMACTIVATE.
    if (header && header->idFrom == IDC_WIFI_LIST && header->code == NM_DBLCLK) {
        OnPickNetwork(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
        *pResult = 0;
        return TRUE;
    }
    return CConfigPage::OnNotify(wParam, lParam, pResult);
}
