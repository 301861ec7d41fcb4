/*
 * Shows the device's audio encoding from a block that is only handed out for the read command, so
 * nothing on the page goes back to the device. OnInitDialog gives each list its single entry,
 * ShowParams selects the entries after a read, and EnableLists greys the lists while the audio box
 * is unchecked.
 */
#include "pageencodeaudio.h"
#include <string.h>
#include "configpagetable.h"
#include "tunedeckres.h"

namespace {
// The one bit width the devices encode audio with.
const int kAudioBitWidth = 16;
}  // namespace

CPageEncodeAudio::CPageEncodeAudio() : CConfigPage(IDD_PAGE_ENCODE_AUDIO, kPageEncodeAudio)
{
    memset(&m_block, 0, sizeof(m_block));
}

void* CPageEncodeAudio::GetBlock(uint32_t command) { return command == 0x1500 ? &m_block : nullptr; }

BOOL CPageEncodeAudio::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    Translate();
    const std::string rate = GetLangText(IDS_AUDIO_RATE_8K);
    const std::string type = GetLangText(IDS_AUDIO_TYPE_G726);
    const std::string width = std::to_string(kAudioBitWidth);
    FillList(IDC_AUDIO_RATE, &rate, 1);
    FillList(IDC_AUDIO_TYPE, &type, 1);
    FillList(IDC_AUDIO_WIDTH, &width, 1);
    memset(&m_block, 0, sizeof(m_block));
    return TRUE;
}

// The type is selected by its stored value, so any value but 0 clears the selection in the
// one-entry list.
void CPageEncodeAudio::ShowParams()
{
    ::SendDlgItemMessageW(m_hWnd, IDC_AUDIO_TYPE, CB_SETCURSEL, m_block.byEncodeType, 0);
    ::CheckDlgButton(m_hWnd, IDC_AUDIO_SWITCH, m_block.byAudioOn ? BST_CHECKED : BST_UNCHECKED);
    ::SendDlgItemMessageW(m_hWnd, IDC_AUDIO_RATE, CB_SETCURSEL, 0, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_AUDIO_WIDTH, CB_SETCURSEL, 0, 0);
    // This must follow the check box, because EnableLists reads the control and not the block;
    // that lets a click use it too.
    EnableLists();
}

void CPageEncodeAudio::EnableLists()
{
    const BOOL on = ::IsDlgButtonChecked(m_hWnd, IDC_AUDIO_SWITCH) == BST_CHECKED;
    const int lists[] = {IDC_AUDIO_RATE, IDC_AUDIO_TYPE, IDC_AUDIO_WIDTH};
    for (int id : lists)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
}

BOOL CPageEncodeAudio::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_AUDIO_SWITCH && HIWORD(wParam) == BN_CLICKED) {
        EnableLists();
        return TRUE;
    }
    return CConfigPage::OnCommand(wParam, lParam);
}
