/*
 * Moves the device's power block to and from two mode radio buttons and four check boxes. Reads
 * and writes share m_block, so SaveParams must copy the controls into it before it is sent, and
 * ShowParams shows what the last read left there.
 */
#include "pageenergydlg.h"
#include <string.h>
#include "configpagetable.h"
#include "tunedeckres.h"

namespace {
// The loops read and write one byte at nOffset, so a field listed here must be one byte wide.
struct PowerCheck {
    int nId;
    size_t nOffset;
};
const PowerCheck kPowerChecks[] = {
    {IDC_ENERGY_DIAL, offsetof(DevPowerBlock, byDial3g)},
    {IDC_ENERGY_NET_OFF, offsetof(DevPowerBlock, byNetworkOff)},
    {IDC_ENERGY_WIFI_ON, offsetof(DevPowerBlock, byWifiOn)},
    {IDC_ENERGY_AUDIO_ON, offsetof(DevPowerBlock, byAudioOn)},
};
}  // namespace

CPageEnergyDlg::CPageEnergyDlg() : CConfigPage(IDD_PAGE_ENERGY, kPageEnergy) { memset(&m_block, 0, sizeof(m_block)); }

void* CPageEnergyDlg::GetBlock(uint32_t command) { return command == 0x6600 || command == 0x6500 ? &m_block : nullptr; }

BOOL CPageEnergyDlg::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    Translate();
    memset(&m_block, 0, sizeof(m_block));
    return TRUE;
}

void CPageEnergyDlg::ShowParams()
{
    // A mode other than 0 or 1 leaves both radio buttons as they are.
    if (m_block.byMode == 0) {
        ::CheckDlgButton(m_hWnd, IDC_ENERGY_NORMAL, BST_CHECKED);
        ::CheckDlgButton(m_hWnd, IDC_ENERGY_LOW, BST_UNCHECKED);
    } else if (m_block.byMode == 1) {
        ::CheckDlgButton(m_hWnd, IDC_ENERGY_NORMAL, BST_UNCHECKED);
        ::CheckDlgButton(m_hWnd, IDC_ENERGY_LOW, BST_CHECKED);
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&m_block);
    for (const PowerCheck& check : kPowerChecks)
        ::CheckDlgButton(m_hWnd, check.nId, bytes[check.nOffset] ? BST_CHECKED : BST_UNCHECKED);
}

bool CPageEnergyDlg::SaveParams()
{
    if (::IsDlgButtonChecked(m_hWnd, IDC_ENERGY_NORMAL) == BST_CHECKED)
        m_block.byMode = 0;
    else if (::IsDlgButtonChecked(m_hWnd, IDC_ENERGY_LOW) == BST_CHECKED)
        m_block.byMode = 1;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&m_block);
    // Any non-zero byte was shown as checked, so a stored 5 goes back as 1.
    for (const PowerCheck& check : kPowerChecks)
        bytes[check.nOffset] = ::IsDlgButtonChecked(m_hWnd, check.nId) == BST_CHECKED ? 1 : 0;
    return true;
}
