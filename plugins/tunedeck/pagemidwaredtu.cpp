/*
 * Edits the data-centre entries one at a time. A read fills the whole of m_block, but a write
 * takes only the entry selected in the list, so the selection must not change between SaveParams
 * and the write. ShowEntry copies an entry to the controls, and SaveEntry copies them back, with
 * TakeEntry checking the numbers. All entries share m_password, whose field pointer must be moved
 * to the current entry before each use.
 */
#include "pagemidwaredtu.h"
#include <stdio.h>
#include <string.h>
#include "configpagetable.h"
#include "pagehost.h"
#include "tunedeckres.h"

namespace {

const uint32_t kCmdGetCenters = 0x3300;
const uint32_t kCmdSetCenter = 0x3200;
// Five digits are enough for 65535 but also allow 99999, so TakeEntry still checks the range.
const int kNumberLimit = 5;
const int kPasswordLimit = 74;
// The enable box is left out, as it must stay usable to switch these controls on again.
const int kInputs[6] = {IDC_CENTER_ADDRESS,  IDC_CENTER_PORT,      IDC_CENTER_USER,
                        IDC_CENTER_PASSWORD, IDC_CENTER_TRANSPORT, IDC_CENTER_UPLOAD};
// The order gives the stored value: item 0 is TCP and item 1 is UDP.
const int kTransportTexts[2] = {IDS_TRANSPORT_TCP, IDS_TRANSPORT_UDP};

}  // namespace

CPageMidwareDtu::CPageMidwareDtu() : CConfigPage(IDD_PAGE_CENTER, kPageDataCenter)
{
    memset(&m_block, 0, sizeof(m_block));
    // Points at the first entry so that the field is valid before ShowEntry has run.
    m_password = {IDC_CENTER_PASSWORD, m_block.entries[0].szPassword, sizeof(m_block.entries[0].szPassword), {}};
}

void* CPageMidwareDtu::GetBlock(uint32_t command)
{
    if (command == kCmdGetCenters)
        return &m_block;
    // The write gets a pointer to one entry, not to the block's start.
    if (command == kCmdSetCenter)
        return &m_block.entries[SelectedCenter()];
    return nullptr;
}

BOOL CPageMidwareDtu::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    Translate();
    HWND list = ::GetDlgItem(m_hWnd, IDC_CENTER_LIST);
    ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const std::wstring format = TableTextW(IDS_CENTER_ITEM);
    // The items are numbered from 1, while list indexes and entries count from 0.
    for (int n = 1; n <= kDataCenterCount; ++n) {
        wchar_t item[64] = {};
        // _snwprintf adds no terminator when the text fills its limit; the zeroed 64th character
        // supplies it.
        _snwprintf(item, 63, format.c_str(), n);
        ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    ::SendMessageW(list, CB_SETCURSEL, 0, 0);
    HWND transport = ::GetDlgItem(m_hWnd, IDC_CENTER_TRANSPORT);
    ::SendMessageW(transport, CB_RESETCONTENT, 0, 0);
    for (int id : kTransportTexts)
        ::SendMessageW(transport, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TableTextW(id).c_str()));
    ::SendDlgItemMessageW(m_hWnd, IDC_CENTER_PORT, EM_LIMITTEXT, kNumberLimit, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_CENTER_USER, EM_LIMITTEXT, kNumberLimit, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_CENTER_PASSWORD, EM_LIMITTEXT, kPasswordLimit, 0);
    memset(&m_block, 0, sizeof(m_block));
    return TRUE;
}

int CPageMidwareDtu::SelectedCenter() const
{
    const int selected = Selection(IDC_CENTER_LIST);
    // With nothing selected the first entry is used, so callers can index the entries without a
    // check.
    return selected >= 0 && selected < kDataCenterCount ? selected : 0;
}

void CPageMidwareDtu::ShowParams() { ShowEntry(SelectedCenter()); }

void CPageMidwareDtu::ShowEntry(int center)
{
    if (center < 0 || center >= kDataCenterCount)
        return;
    DataCenterEntry& entry = m_block.entries[center];
    ::CheckDlgButton(m_hWnd, IDC_CENTER_ENABLE, entry.byEnable ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_CENTER_UPLOAD, entry.byUpload ? BST_CHECKED : BST_UNCHECKED);
    SelectEntry(IDC_CENTER_TRANSPORT, entry.byTransport);
    ::SetDlgItemInt(m_hWnd, IDC_CENTER_PORT, entry.wPort, FALSE);
    ::SetDlgItemInt(m_hWnd, IDC_CENTER_USER, entry.wUser, FALSE);
    m_password.field = entry.szPassword;
    ShowText(m_password);
    ShowAddress(IDC_CENTER_ADDRESS, entry.szAddress, sizeof(entry.szAddress));
    // Comes after the enable box is set, because its state decides which inputs are usable.
    EnableInputs();
}

void CPageMidwareDtu::EnableInputs()
{
    const bool on = ::IsDlgButtonChecked(m_hWnd, IDC_CENTER_ENABLE) == BST_CHECKED;
    for (int id : kInputs)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
}

int CPageMidwareDtu::TakeEntry(DataCenterEntry& entry, int center, const EntryInput& input)
{
    // The entry is written on its own, so it carries its place, counted from 0: the third item
    // stores 2.
    entry.byNumber = static_cast<uint8_t>(center);
    entry.byEnable = input.bEnable ? 1 : 0;
    entry.byUpload = input.bUpload ? 1 : 0;
    if (input.nTransport >= 0)
        entry.byTransport = static_cast<uint8_t>(input.nTransport);
    int port = 0;
    // The port is checked before the user number, so when both are wrong only the port is
    // reported.
    if (!ReadPort(input.port, &port))
        return IDS_PORT_RANGE;
    entry.wPort = static_cast<uint16_t>(port);
    int user = 0;
    if (!ReadNumber(input.user, 65535, &user))
        return IDS_NUMBER_RANGE;
    entry.wUser = static_cast<uint16_t>(user);
    return 0;
}

bool CPageMidwareDtu::SaveEntry()
{
    const int center = SelectedCenter();
    DataCenterEntry& entry = m_block.entries[center];
    EntryInput input;
    input.bEnable = ::IsDlgButtonChecked(m_hWnd, IDC_CENTER_ENABLE) == BST_CHECKED;
    input.bUpload = ::IsDlgButtonChecked(m_hWnd, IDC_CENTER_UPLOAD) == BST_CHECKED;
    input.nTransport = Selection(IDC_CENTER_TRANSPORT);
    input.port = GetItemTextA(IDC_CENTER_PORT);
    input.user = GetItemTextA(IDC_CENTER_USER);
    // The address is taken before the checks, so it stays in the block even when the port or user
    // number is refused.
    TakeAddress(IDC_CENTER_ADDRESS, entry.szAddress, sizeof(entry.szAddress));
    const int failed = TakeEntry(entry, center, input);
    if (failed != 0) {
        ShowPrompt(failed);
        return false;
    }
    // The password is taken only once both checks pass. The pointer is set again so that the text
    // goes into the entry being saved.
    m_password.field = entry.szPassword;
    TakeText(m_password);
    return true;
}

bool CPageMidwareDtu::SaveParams() { return SaveEntry(); }

BOOL CPageMidwareDtu::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // Changes not yet set are dropped.
    if (id == IDC_CENTER_LIST && HIWORD(wParam) == CBN_SELCHANGE) {
        // Fills the controls from the block already read, without asking the device again.
        ShowEntry(SelectedCenter());
        return TRUE;
    }
    if (id == IDC_CENTER_ENABLE && HIWORD(wParam) == BN_CLICKED) {
        EnableInputs();
        return TRUE;
    }
    return CConfigPage::OnCommand(wParam, lParam);
}
