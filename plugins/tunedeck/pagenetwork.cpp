/*
 * Shows and collects three device blocks, network, mail and time server, which live in this page
 * and are handed out by command number through GetBlock. ShowParams copies the blocks into the
 * controls, and SaveParams copies the controls back and notes for the network and mail parts
 * separately whether they passed. SaveSet then answers from those two notes, so SaveParams has to
 * run before it. The text fields are bound once, in the constructor, to buffers inside the blocks.
 */
#include "pagenetwork.h"
#include <string.h>
#include "configpagetable.h"
#include "pagehost.h"
#include "tunedeckres.h"

namespace {

// The order matches the fields arrays in ShowNetParams and SaveNetParams, which pair control and
// buffer by index.
const int kAddressIds[5] = {IDC_NET_IP, IDC_NET_MASK, IDC_NET_GATEWAY, IDC_NET_DNS1, IDC_NET_DNS2};
const int kMailEdits[9] = {IDC_MAIL_SERVER,    IDC_MAIL_PORT,      IDC_MAIL_USER,
                           IDC_MAIL_PASSWORD,  IDC_MAIL_TITLE,     IDC_MAIL_RECEIVER1,
                           IDC_MAIL_RECEIVER2, IDC_MAIL_RECEIVER3, IDC_MAIL_SENDER};
// Limits pair with kMailEdits by index: entry 1 is the port, whose 5 characters are enough for
// 65535.
const int kMailLimits[9] = {60, 5, 60, 30, 60, 60, 60, 60, 30};
const int kPortLimit = 5;
const int kNtpLimit = 80;

}  // namespace

CPageNetWork::CPageNetWork() : CConfigPage(IDD_PAGE_NETWORK, kPageNetwork), m_bNetSaved(false), m_bMailSaved(false)
{
    memset(&m_net, 0, sizeof(m_net));
    memset(&m_mail, 0, sizeof(m_mail));
    memset(&m_ntp, 0, sizeof(m_ntp));
    // Each TextField keeps a pointer into this object's own blocks, so a member-wise copy of the
    // page would still point at the buffers of the first one.
    m_mac = {IDC_NET_MAC, m_net.szMac, sizeof(m_net.szMac), {}};
    m_ntpName = {IDC_NTP_SERVER, m_ntp.szServer, sizeof(m_ntp.szServer), {}};
    // The server comes first: it is taken before the port check, the others after it.
    m_mailTexts[0] = {IDC_MAIL_SERVER, m_mail.szServer, sizeof(m_mail.szServer), {}};
    m_mailTexts[1] = {IDC_MAIL_USER, m_mail.szUser, sizeof(m_mail.szUser), {}};
    m_mailTexts[2] = {IDC_MAIL_PASSWORD, m_mail.szPassword, sizeof(m_mail.szPassword), {}};
    m_mailTexts[3] = {IDC_MAIL_SENDER, m_mail.szSender, sizeof(m_mail.szSender), {}};
    m_mailTexts[4] = {IDC_MAIL_TITLE, m_mail.szTitle, sizeof(m_mail.szTitle), {}};
    m_mailTexts[5] = {IDC_MAIL_RECEIVER1, m_mail.szReceiver1, sizeof(m_mail.szReceiver1), {}};
    m_mailTexts[6] = {IDC_MAIL_RECEIVER2, m_mail.szReceiver2, sizeof(m_mail.szReceiver2), {}};
    m_mailTexts[7] = {IDC_MAIL_RECEIVER3, m_mail.szReceiver3, sizeof(m_mail.szReceiver3), {}};
}

// Two commands share each block, so bytes that no control shows stay in the block between one
// command and the other. An unknown command gets null.
void* CPageNetWork::GetBlock(uint32_t command)
{
    switch (command) {
    case 0x0500:
    case 0x0600:
        return &m_net;
    case 0x1300:
    case 0x1400:
        return &m_mail;
    case 0x0F00:
    case 0x1000:
        return &m_ntp;
    default:
        return nullptr;
    }
}

BOOL CPageNetWork::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    Translate();
    ::SendDlgItemMessageW(m_hWnd, IDC_NET_HTTP_PORT, EM_LIMITTEXT, kPortLimit, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_NTP_SERVER, EM_LIMITTEXT, kNtpLimit, 0);
    // EM_LIMITTEXT restricts typing only; text the page sets itself may be longer.
    for (int i = 0; i < 9; ++i)
        ::SendDlgItemMessageW(m_hWnd, kMailEdits[i], EM_LIMITTEXT, kMailLimits[i], 0);
    // Clearing in place drops values left from an earlier dialog window and keeps the TextField
    // pointers valid.
    memset(&m_net, 0, sizeof(m_net));
    memset(&m_mail, 0, sizeof(m_mail));
    memset(&m_ntp, 0, sizeof(m_ntp));
    return TRUE;
}

void CPageNetWork::ShowParams()
{
    ShowNetParams();
    ShowMailParams();
}

void CPageNetWork::ShowNetParams()
{
    // The mode is set to 1 and the static button checked whatever the block held, so the block
    // carries mode 1 from here on.
    m_net.byAddressMode = 1;
    ::CheckDlgButton(m_hWnd, IDC_NET_STATIC, BST_CHECKED);
    ::CheckDlgButton(m_hWnd, IDC_NET_DHCP, BST_UNCHECKED);
    char* fields[5] = {m_net.szIp, m_net.szMask, m_net.szGateway, m_net.szDns1, m_net.szDns2};
    for (int i = 0; i < 5; ++i)
        ShowAddress(kAddressIds[i], fields[i], 16);
    ShowText(m_mac);
    ::SetDlgItemInt(m_hWnd, IDC_NET_HTTP_PORT, m_net.wHttpPort, FALSE);
    ::CheckDlgButton(m_hWnd, IDC_NTP_ENABLE, m_ntp.byEnable ? BST_CHECKED : BST_UNCHECKED);
    ShowText(m_ntpName);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_NTP_SERVER), m_ntp.byEnable != 0);
}

void CPageNetWork::ShowMailParams()
{
    for (TextField& text : m_mailTexts)
        ShowText(text);
    ::SetDlgItemInt(m_hWnd, IDC_MAIL_PORT, static_cast<UINT>(m_mail.nPort), TRUE);
    // Read back from the control after it is set, so that SaveMailParams compares text with text.
    // A port of -1 shows as "-1", compares equal when untouched and skips ReadPort.
    m_strShownMailPort = GetItemTextA(IDC_MAIL_PORT);
    ::CheckDlgButton(m_hWnd, IDC_MAIL_ENABLE, m_mail.nEnable ? BST_CHECKED : BST_UNCHECKED);
    // Has to follow the check box update, because EnableMail takes the state from the box and not
    // from the block.
    EnableMail();
}

void CPageNetWork::EnableMail()
{
    bool on = ::IsDlgButtonChecked(m_hWnd, IDC_MAIL_ENABLE) == BST_CHECKED;
    for (int id : kMailEdits)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
}

// Addresses and MAC are already in m_net when the HTTP port is refused, while the port and the
// time server block keep their former values. The false result is what makes SaveSet hold these
// blocks back.
bool CPageNetWork::SaveNetParams()
{
    char* fields[5] = {m_net.szIp, m_net.szMask, m_net.szGateway, m_net.szDns1, m_net.szDns2};
    for (int i = 0; i < 5; ++i)
        TakeAddress(kAddressIds[i], fields[i], 16);
    TakeText(m_mac);
    int port = 0;
    if (!ReadPort(GetItemTextA(IDC_NET_HTTP_PORT), &port)) {
        ShowPrompt(IDS_PORT_RANGE);
        return false;
    }
    m_net.wHttpPort = static_cast<uint16_t>(port);
    m_ntp.byEnable = ::IsDlgButtonChecked(m_hWnd, IDC_NTP_ENABLE) == BST_CHECKED ? 1 : 0;
    TakeText(m_ntpName);
    return true;
}

bool CPageNetWork::SaveMailParams()
{
    TakeText(m_mailTexts[0]);
    // A device's own out-of-range port ("none") is not the operator's to correct on a hidden field:
    // left as shown, it goes back as read.
    const std::string portText = GetItemTextA(IDC_MAIL_PORT);
    if (portText != m_strShownMailPort) {
        int port = 0;
        if (!ReadPort(portText, &port)) {
            ShowPrompt(IDS_PORT_RANGE);
            return false;
        }
        m_mail.nPort = port;
    }
    // Starts at 1 because entry 0, the server, was taken above. A refused port returns before this
    // loop, leaving the other texts and the enable flag as they were.
    for (int i = 1; i < 8; ++i)
        TakeText(m_mailTexts[i]);
    m_mail.nEnable = ::IsDlgButtonChecked(m_hWnd, IDC_MAIL_ENABLE) == BST_CHECKED ? 1 : 0;
    return true;
}

bool CPageNetWork::SaveParams()
{
    // Both parts run before the results are combined; joining the calls with || would skip the
    // mail part whenever the network part passed. With a bad HTTP port and good mail values the
    // result is true, and SaveSet then accepts 0x1400 only.
    m_bNetSaved = SaveNetParams();
    m_bMailSaved = SaveMailParams();
    return m_bNetSaved || m_bMailSaved;
}

// The time server block follows the network result, since SaveNetParams fills both.
bool CPageNetWork::SaveSet(uint32_t command) { return command == 0x1400 ? m_bMailSaved : m_bNetSaved; }

BOOL CPageNetWork::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_NET_STATIC:
        case IDC_NET_DHCP: {
            // The two buttons are checked by hand as an exclusive pair, and the address edits are
            // open only for the static choice.
            bool fixed = LOWORD(wParam) == IDC_NET_STATIC;
            ::CheckDlgButton(m_hWnd, IDC_NET_STATIC, fixed ? BST_CHECKED : BST_UNCHECKED);
            ::CheckDlgButton(m_hWnd, IDC_NET_DHCP, fixed ? BST_UNCHECKED : BST_CHECKED);
            for (int id : kAddressIds)
                ::EnableWindow(::GetDlgItem(m_hWnd, id), fixed);
            return TRUE;
        }
        case IDC_NTP_ENABLE:
            ::EnableWindow(::GetDlgItem(m_hWnd, IDC_NTP_SERVER),
                           ::IsDlgButtonChecked(m_hWnd, IDC_NTP_ENABLE) == BST_CHECKED);
            return TRUE;
        case IDC_MAIL_ENABLE:
            EnableMail();
            return TRUE;
        default:
            break;
        }
    }
    return CConfigPage::OnCommand(wParam, lParam);
}
