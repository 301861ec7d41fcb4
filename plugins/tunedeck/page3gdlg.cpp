/*
 * Shows the state of the mobile network module from m_block and writes the two editable values,
 * the enable flag and the operator, back into it. OnInitDialog has to fill the operator list
 * before ShowParams can look a code up in it. ShowParams, OnCommand and SaveParams share
 * m_bOperatorKnown, which decides whether the list's selection may replace the operator code in
 * the block.
 */
#include "page3gdlg.h"
#include <stdio.h>
#include <string.h>
#include "configpagetable.h"
#include "cwinapp.h"
#include "langtext.h"
#include "tunedeckres.h"

namespace {
const int kOperatorWcdma = 0;
const int kOperatorCdma2000 = 2;
}  // namespace

CPage3gDlg::CPage3gDlg() : CConfigPage(IDD_PAGE_3G, kPage3g), m_bOperatorKnown(true)
{
    memset(&m_block, 0, sizeof(m_block));
}

// Both commands use the same block, so fields that SaveParams does not touch keep the values last
// received.
void* CPage3gDlg::GetBlock(uint32_t command) { return command == 0x5100 || command == 0x5200 ? &m_block : nullptr; }

int CPage3gDlg::SignalIconId(int level) { return CSignalIcons::IconId(level); }

// Level 3 gives 3 * 100 / 5, shown as "60%". The multiplication comes first, because 3 / 5 in
// whole numbers would be 0.
std::string CPage3gDlg::SignalPercentText(int level)
{
    char text[16];
    snprintf(text, sizeof(text), "%d%%", level * 100 / 5);
    return text;
}

BOOL CPage3gDlg::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    Translate();
    memset(&m_block, 0, sizeof(m_block));
    // The icons must be loaded before ForLevel is asked for one.
    m_icons.Load();
    ::SendDlgItemMessageW(m_hWnd, IDC_3G_SIGNAL_ICON, STM_SETICON, reinterpret_cast<WPARAM>(m_icons.ForLevel(0)), 0);
    const struct {
        int nTableId;
        int nCode;
    } operators[] = {{IDS_OPERATOR_WCDMA, kOperatorWcdma}, {IDS_OPERATOR_CDMA2000, kOperatorCdma2000}};
    HWND list = ::GetDlgItem(m_hWnd, IDC_3G_OPERATOR);
    ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const auto& entry : operators) {
        const std::wstring text = LangTextW(entry.nTableId);
        // The code is attached at the index that CB_ADDSTRING returns, which stays right even if
        // the list sorts its entries. Codes and positions differ: the second operator has code 2.
        int at = static_cast<int>(::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
        ::SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), entry.nCode);
    }
    ::SendMessageW(list, CB_SETCURSEL, 0, 0);
    return TRUE;
}

// Finds the list position whose item data is the device's code, or -1 when no entry carries it.
int CPage3gDlg::FindOperator(int code) const
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_3G_OPERATOR);
    int count = static_cast<int>(::SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (static_cast<int>(::SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == code)
            return i;
    }
    return -1;
}

void CPage3gDlg::ShowParams()
{
    SetItemTextA(IDC_3G_STATE, GetLangText(m_block.byConnected ? IDS_3G_CONNECTED : IDS_3G_DISCONNECTED));
    SetItemTextA(IDC_3G_WAN, FieldText(m_block.szWanIp, sizeof(m_block.szWanIp)));
    ::CheckDlgButton(m_hWnd, IDC_3G_ENABLE, m_block.byEnable ? BST_CHECKED : BST_UNCHECKED);
    SetItemTextA(IDC_3G_SIGNAL_PERCENT, SignalPercentText(m_block.bySignal));
    HICON icon = m_icons.ForLevel(m_block.bySignal);
    ::SendDlgItemMessageW(m_hWnd, IDC_3G_SIGNAL_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    int match = FindOperator(m_block.byOperator);
    // For an unlisted code the selection stays where it was and says nothing about the device, so
    // the flag keeps SaveParams from storing it.
    m_bOperatorKnown = match >= 0;
    if (match >= 0)
        ::SendDlgItemMessageW(m_hWnd, IDC_3G_OPERATOR, CB_SETCURSEL, static_cast<WPARAM>(match), 0);
    SetItemTextA(IDC_3G_MODULE, FieldText(m_block.szModule, sizeof(m_block.szModule)));
}

bool CPage3gDlg::SaveParams()
{
    m_block.byEnable = ::IsDlgButtonChecked(m_hWnd, IDC_3G_ENABLE) == BST_CHECKED ? 1 : 0;
    int selected = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_3G_OPERATOR, CB_GETCURSEL, 0, 0));
    // A code the list lacks goes back as the device gave it unless the operator picked an entry.
    if (selected >= 0 && m_bOperatorKnown)
        m_block.byOperator = static_cast<uint8_t>(
            ::SendDlgItemMessageW(m_hWnd, IDC_3G_OPERATOR, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    return true;
}

// CBN_SELCHANGE comes from a choice made by the user and not from CB_SETCURSEL, so the selection
// set in ShowParams does not raise the flag by itself.
BOOL CPage3gDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_3G_OPERATOR && HIWORD(wParam) == CBN_SELCHANGE)
        m_bOperatorKnown = true;
    return CConfigPage::OnCommand(wParam, lParam);
}
