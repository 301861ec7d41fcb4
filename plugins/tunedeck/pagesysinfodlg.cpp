/*
 * Shows the host's device information block as a list of labels and values. The page keeps no
 * copy: GetBlock gives out the host's own block, and ShowParams reads that same block when it
 * fills the list. The columns are made once in OnInitDialog, while the rows are rebuilt on each
 * ShowParams.
 */
#include "pagesysinfodlg.h"
#include <stdio.h>
#include <string.h>
#include "configpagetable.h"
#include "pagehost.h"
#include "tunedeckres.h"

CPageSysInfoDlg::CPageSysInfoDlg() : CConfigPage(IDD_PAGE_SYSINFO, kPageSysInfo) {}

// Null for any other command, and also when no host is set, since the block belongs to the host.
void* CPageSysInfoDlg::GetBlock(uint32_t command)
{
    return command == kCmdGetSysInfo && m_pHost ? &m_pHost->GetSysInfo() : nullptr;
}

BOOL CPageSysInfoDlg::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    Translate();
    HWND list = ::GetDlgItem(m_hWnd, IDC_SYSINFO_LIST);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // Removes columns until none is left, so the two added below get indices 0 and 1.
    while (ListView_DeleteColumn(list, 0)) {
    }
    RECT client = {};
    ::GetClientRect(list, &client);
    const int headingKeys[] = {IDS_SYSINFO_ITEM, IDS_SYSINFO_INFO};
    for (int i = 0; i < 2; ++i) {
        std::string heading = GetLangText(headingKeys[i]);
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        // Half the client width each: 300 pixels give two columns of 150.
        column.cx = (client.right - client.left) / 2;
        column.pszText = const_cast<char*>(heading.c_str());
        ::SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    return TRUE;
}

void CPageSysInfoDlg::ShowParams()
{
    // Stands in for the block when there is no host, so the rows below are built from zeros. It is
    // static because info only refers to it.
    static const DevSysInfoBlock kNone = {};
    const DevSysInfoBlock& info = m_pHost ? m_pHost->GetSysInfo() : kNone;
    HWND list = ::GetDlgItem(m_hWnd, IDC_SYSINFO_LIST);
    ListView_DeleteAllItems(list);
    auto number = [](int value) {
        // Room enough for any 32-bit int: "-2147483648" takes 11 characters and the end zero.
        char text[16];
        snprintf(text, sizeof(text), "%d", value);
        return std::string(text);
    };
    // The order here is the order on screen. A new row needs kRowCount raised with it: too many
    // entries do not compile, while too few leave a last row with key 0 and no value. Texts are
    // passed with their array's size, so the limit follows the block's declaration.
    const struct {
        int nLangKey;
        std::string value;
    } rows[kRowCount] = {
        {IDS_SYSINFO_NAME, FieldText(info.szDevName, sizeof(info.szDevName))},
        {IDS_SYSINFO_SERIAL, FieldText(info.szSerial, sizeof(info.szSerial))},
        {IDS_SYSINFO_SOFTWARE, FieldText(info.szSoftwareVer, sizeof(info.szSoftwareVer))},
        {IDS_SYSINFO_HARDWARE, FieldText(info.szHardwareVer, sizeof(info.szHardwareVer))},
        {IDS_SYSINFO_VIDEO_IN, number(info.byVideoIn)},
        {IDS_SYSINFO_VIDEO_OUT, number(info.byVideoOut)},
        {IDS_SYSINFO_AUDIO_IN, number(info.byAudioIn)},
        {IDS_SYSINFO_AUDIO_OUT, number(info.byAudioOut)},
        {IDS_SYSINFO_ALARM_IN, number(info.byAlarmIn)},
        {IDS_SYSINFO_ALARM_OUT, number(info.byAlarmOut)},
        {IDS_SYSINFO_SD, number(info.bySdCards)},
        {IDS_SYSINFO_HD, number(info.byHardDisks)},
        {IDS_SYSINFO_STATUS, FieldText(info.szStatus, sizeof(info.szStatus))},
    };
    for (int i = 0; i < kRowCount; ++i) {
        std::string label = GetLangText(rows[i].nLangKey);
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<char*>(label.c_str());
        // Inserting the item fills only column 0 with the label. The value is a subitem and can be
        // set only once the row exists, at the index returned here.
        int at = static_cast<int>(::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        LVITEMA value = {};
        value.iSubItem = 1;
        // The text belongs to the rows array, which lives until the method ends, so the pointer
        // holds for the whole call.
        value.pszText = const_cast<char*>(rows[i].value.c_str());
        ::SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&value));
    }
}
