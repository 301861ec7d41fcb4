/*
 * Shows and edits the device's serial ports, held in one block that the read and the set command
 * share. After a read, ShowParams spreads the RS232 entry and the chosen channel's RS485 entry
 * over the controls, and SaveParams takes the controls back into the same two entries. Entries of
 * channels not chosen stay in the block as they are and go out with it. The static functions do
 * the conversions and touch no window. The channel list is filled at the first show, because an
 * RS485 entry is shown or saved only while a channel is selected.
 */
#include "pagecomdlg.h"
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include "configpagetable.h"
#include "pagehost.h"
#include "tunedeckres.h"

namespace {

const uint32_t kCmdGetSerial = 0x0B00;
const uint32_t kCmdSetSerial = 0x0C00;
const int kAddressLimit = 3;
// The edit's three-digit limit still lets 256 to 999 through, so TakeRs485 checks the value
// against this as well.
const int kAddressHighest = 255;
// The order is part of the stored format: dwBaudIndex holds the position in this list, not the
// rate, so 9600 is stored as 6. Inserting or moving a rate changes the meaning of stored values.
const int kBaudRates[11] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
const int kProtocolTexts[3] = {IDS_PROTOCOL_PELCO_P, IDS_PROTOCOL_PELCO_D, IDS_PROTOCOL_SONY};
// Parity too is stored as the position in this list: none 0, odd 1, even 2. The protocol, in
// contrast, is stored as text.
const int kParityTexts[3] = {IDS_PARITY_NONE, IDS_PARITY_ODD, IDS_PARITY_EVEN};

}  // namespace

CPageComDlg::CPageComDlg() : CConfigPage(IDD_PAGE_SERIAL, kPageSerial), m_bListFilled(false)
{
    memset(&m_block, 0, sizeof(m_block));
}

void* CPageComDlg::GetBlock(uint32_t command)
{
    // One buffer serves both directions, so a set sends back each field the page did not change
    // exactly as it was read.
    return command == kCmdGetSerial || command == kCmdSetSerial ? &m_block : nullptr;
}

BOOL CPageComDlg::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    Translate();
    ::SendDlgItemMessageW(m_hWnd, IDC_SERIAL_ADDRESS, EM_LIMITTEXT, kAddressLimit, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_SERIAL_CHANNEL, CB_RESETCONTENT, 0, 0);
    std::string bauds[11];
    for (int i = 0; i < 11; ++i)
        bauds[i] = std::to_string(kBaudRates[i]);
    // Data bits are stored as the list position, so "8" is stored as 3; stop bits are stored as
    // the number itself.
    const std::string dataBits[4] = {"5", "6", "7", "8"};
    const std::string stopBits[2] = {"1", "2"};
    std::string protocols[3];
    for (int i = 0; i < 3; ++i)
        protocols[i] = GetLangText(kProtocolTexts[i]);
    std::string parities[3];
    for (int i = 0; i < 3; ++i)
        parities[i] = GetLangText(kParityTexts[i]);
    FillList(IDC_SERIAL_PROTOCOL, protocols, 3);
    for (int id : {IDC_SERIAL_BAUD, IDC_RS232_BAUD})
        FillList(id, bauds, 11);
    for (int id : {IDC_SERIAL_DATA_BITS, IDC_RS232_DATA_BITS})
        FillList(id, dataBits, 4);
    for (int id : {IDC_SERIAL_STOP_BITS, IDC_RS232_STOP_BITS})
        FillList(id, stopBits, 2);
    for (int id : {IDC_SERIAL_PARITY, IDC_RS232_PARITY})
        FillList(id, parities, 3);
    memset(&m_block, 0, sizeof(m_block));
    return TRUE;
}

// Stored 0 and 1 both select entry 0 and 2 selects entry 1. TakePort goes the other way through
// the entry's text, so "2" is stored as 2.
int CPageComDlg::StopBitsEntry(uint8_t stopBits) { return stopBits == 0 ? 0 : stopBits - 1; }

int CPageComDlg::ProtocolEntry(const std::vector<std::string>& list, const std::string& name, bool* insert)
{
    *insert = false;
    // An entry without a name adds nothing to the list.
    if (name.empty())
        return -1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == name)
            return static_cast<int>(i);
    }
    *insert = true;
    // With three entries an unknown name goes in at 2, pushing the last one to 3. The next lookup
    // of that name then finds it, so it is not inserted twice.
    return list.empty() ? 0 : static_cast<int>(list.size()) - 1;
}

// Sixteen inputs give four channels, and a negative count gives none.
int CPageComDlg::ChannelCount(int videoInputs) { return std::max(0, std::min(videoInputs, kSerialRs485Count)); }

void CPageComDlg::TakePort(SerialPortEntry& entry, const PortChoice& choice)
{
    if (choice.nBaud >= 0)
        entry.dwBaudIndex = static_cast<uint32_t>(choice.nBaud);
    if (choice.nDataBits >= 0)
        entry.byDataBits = static_cast<uint8_t>(choice.nDataBits);
    if (!choice.stopBits.empty())
        entry.byStopBits = static_cast<uint8_t>(atoi(choice.stopBits.c_str()));
    if (choice.nParity >= 0)
        entry.byParity = static_cast<uint8_t>(choice.nParity);
}

bool CPageComDlg::TakeRs485(DevSerialBlock& block, int channel, const Rs485Choice& choice)
{
    // With no channel listed there is no address to check. Returning true lets the RS232 settings
    // be set on their own.
    if (channel < 0 || channel >= kSerialRs485Count)
        return true;
    int address = 0;
    // The address is checked before the first write, which is what keeps the entry unchanged on a
    // refusal.
    if (!ReadNumber(choice.address, kAddressHighest, &address))
        return false;
    SerialPortEntry& entry = block.entries[channel];
    entry.byAddress = static_cast<uint8_t>(address);
    // A name as read keeps its field's bytes; another one replaces the whole field.
    if (choice.bProtocolChosen && choice.protocol != FieldText(entry.szProtocol, sizeof(entry.szProtocol))) {
        // Clearing first leaves no tail of a longer old name behind a shorter new one.
        memset(entry.szProtocol, 0, sizeof(entry.szProtocol));
        PutFieldText(entry.szProtocol, sizeof(entry.szProtocol), choice.protocol.c_str());
    }
    entry.byChannel = static_cast<uint8_t>(channel);
    TakePort(entry, choice.port);
    return true;
}

void CPageComDlg::OnShowWindow(BOOL show, UINT status)
{
    // The channels are listed before the first read shows the chosen one.
    if (show && !m_bListFilled) {
        FillChannels(IDC_SERIAL_CHANNEL, m_pHost ? ChannelCount(m_pHost->GetSysInfo().byVideoIn) : 0);
        // The flag keeps later shows from filling the list again and losing the operator's
        // channel.
        m_bListFilled = true;
    }
    CConfigPage::OnShowWindow(show, status);
}

int CPageComDlg::SelectedChannel() const
{
    const int selected = Selection(IDC_SERIAL_CHANNEL);
    // A list without a selection gives -1, and a position beyond the block's RS485 entries is
    // treated the same way, so callers need only test for a negative value.
    return selected >= 0 && selected < kSerialRs485Count ? selected : -1;
}

void CPageComDlg::ShowPort(const SerialPortEntry& entry, const PortLists& lists)
{
    SelectEntry(lists.nBaud, entry.dwBaudIndex);
    SelectEntry(lists.nDataBits, entry.byDataBits);
    SelectEntry(lists.nStopBits, StopBitsEntry(entry.byStopBits));
    SelectEntry(lists.nParity, entry.byParity);
}

CPageComDlg::PortChoice CPageComDlg::ChoiceOf(const PortLists& lists) const
{
    return {Selection(lists.nBaud), Selection(lists.nDataBits), SelectedText(lists.nStopBits),
            Selection(lists.nParity)};
}

void CPageComDlg::ShowParams()
{
    ShowRs232();
    ShowRs485();
}

void CPageComDlg::ShowRs232()
{
    ShowPort(m_block.entries[kSerialRs232Entry],
             {IDC_RS232_BAUD, IDC_RS232_DATA_BITS, IDC_RS232_STOP_BITS, IDC_RS232_PARITY});
}

void CPageComDlg::ShowRs485()
{
    const int channel = SelectedChannel();
    if (channel < 0)
        return;
    SerialPortEntry& entry = m_block.entries[channel];
    // Showing a channel also writes its number into the block, so the entry carries it even if the
    // next set comes from another channel.
    entry.byChannel = static_cast<uint8_t>(channel);

    HWND protocols = ::GetDlgItem(m_hWnd, IDC_SERIAL_PROTOCOL);
    std::vector<std::string> list;
    const int count = static_cast<int>(::SendMessageW(protocols, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[64] = {};
        // The length excludes the terminator, so up to 63 characters fit.
        if (::SendMessageA(protocols, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) < static_cast<LRESULT>(sizeof(text)))
            ::SendMessageA(protocols, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        // A text too long to copy is still added, as an empty string, so that positions in this
        // vector stay equal to positions in the control.
        list.push_back(text);
    }
    const std::string name = FieldText(entry.szProtocol, sizeof(entry.szProtocol));
    bool insert = false;
    const int at = ProtocolEntry(list, name, &insert);
    if (insert)
        ::SendMessageA(protocols, CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name.c_str()));
    if (at >= 0)
        ::SendMessageW(protocols, CB_SETCURSEL, static_cast<WPARAM>(at), 0);

    ::SetDlgItemInt(m_hWnd, IDC_SERIAL_ADDRESS, entry.byAddress, FALSE);
    ShowPort(entry, {IDC_SERIAL_BAUD, IDC_SERIAL_DATA_BITS, IDC_SERIAL_STOP_BITS, IDC_SERIAL_PARITY});
}

void CPageComDlg::SaveRs232()
{
    TakePort(m_block.entries[kSerialRs232Entry],
             ChoiceOf({IDC_RS232_BAUD, IDC_RS232_DATA_BITS, IDC_RS232_STOP_BITS, IDC_RS232_PARITY}));
}

bool CPageComDlg::SaveRs485()
{
    Rs485Choice choice;
    choice.port = ChoiceOf({IDC_SERIAL_BAUD, IDC_SERIAL_DATA_BITS, IDC_SERIAL_STOP_BITS, IDC_SERIAL_PARITY});
    choice.address = GetItemTextA(IDC_SERIAL_ADDRESS);
    choice.bProtocolChosen = Selection(IDC_SERIAL_PROTOCOL) >= 0;
    choice.protocol = SelectedText(IDC_SERIAL_PROTOCOL);
    if (!TakeRs485(m_block, SelectedChannel(), choice)) {
        ShowTablePrompt(IDS_SERIAL_ADDRESS_RANGE);
        return false;
    }
    return true;
}

bool CPageComDlg::SaveParams()
{
    // RS232 has nothing that can be refused and is taken first; only the RS485 address decides the
    // result.
    SaveRs232();
    return SaveRs485();
}

BOOL CPageComDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Changes made for the channel left and not yet set are dropped.
    if (LOWORD(wParam) == IDC_SERIAL_CHANNEL && HIWORD(wParam) == CBN_SELCHANGE) {
        ShowRs485();
        return TRUE;
    }
    return CConfigPage::OnCommand(wParam, lParam);
}
