#include "pagesysinfodlg.h"
#include <stdio.h>
#include <string.h>
#include "configpagetable.h"
#include "tunedeckres.h"

CPageSysInfoDlg::CPageSysInfoDlg() : CConfigPage(IDD_PAGE_SYSINFO, kPageSysInfo)
{
    memset(&m_block, 0, sizeof(m_block));
}

void* CPageSysInfoDlg::GetBlock(uint32_t command) { return command == kCmdGetSysInfo ? &m_block : nullptr; }

BOOL CPageSysInfoDlg::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    Translate();
    HWND list = ::GetDlgItem(m_hWnd, IDC_SYSINFO_LIST);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    while (ListView_DeleteColumn(list, 0)) {
    }
    RECT client = {};
    ::GetClientRect(list, &client);
    const int headingKeys[] = {IDS_SYSINFO_ITEM, IDS_SYSINFO_INFO};
    for (int i = 0; i < 2; ++i) {
        std::string heading = GetLangText(headingKeys[i]);
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = (client.right - client.left) / 2;
        column.pszText = const_cast<char*>(heading.c_str());
        ::SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    memset(&m_block, 0, sizeof(m_block));
    return TRUE;
}

void CPageSysInfoDlg::ShowParams()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_SYSINFO_LIST);
    ListView_DeleteAllItems(list);
    auto number = [](int value) {
        char text[16];
        snprintf(text, sizeof(text), "%d", value);
        return std::string(text);
    };
    const struct {
        int nLangKey;
        std::string value;
    } rows[kRowCount] = {
        {IDS_SYSINFO_NAME, FieldText(m_block.szDevName, sizeof(m_block.szDevName))},
        {IDS_SYSINFO_SERIAL, FieldText(m_block.szSerial, sizeof(m_block.szSerial))},
        {IDS_SYSINFO_SOFTWARE, FieldText(m_block.szSoftwareVer, sizeof(m_block.szSoftwareVer))},
        {IDS_SYSINFO_HARDWARE, FieldText(m_block.szHardwareVer, sizeof(m_block.szHardwareVer))},
        {IDS_SYSINFO_VIDEO_IN, number(m_block.byVideoIn)},
        {IDS_SYSINFO_VIDEO_OUT, number(m_block.byVideoOut)},
        {IDS_SYSINFO_AUDIO_IN, number(m_block.byAudioIn)},
        {IDS_SYSINFO_AUDIO_OUT, number(m_block.byAudioOut)},
        {IDS_SYSINFO_ALARM_IN, number(m_block.byAlarmIn)},
        {IDS_SYSINFO_ALARM_OUT, number(m_block.byAlarmOut)},
        {IDS_SYSINFO_SD, number(m_block.bySdCards)},
        {IDS_SYSINFO_HD, number(m_block.byHardDisks)},
        {IDS_SYSINFO_STATUS, FieldText(m_block.szStatus, sizeof(m_block.szStatus))},
    };
    for (int i = 0; i < kRowCount; ++i) {
        std::string label = GetLangText(rows[i].nLangKey);
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<char*>(label.c_str());
        int at = static_cast<int>(::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        LVITEMA value = {};
        value.iSubItem = 1;
        value.pszText = const_cast<char*>(rows[i].value.c_str());
        ::SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&value));
    }
}
