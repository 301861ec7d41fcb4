/*
 * Shows and saves the device's automatic restart, and runs the reset, the reboot and the
 * configuration import and export. The restart settings go through m_block, which the read and the
 * write command share. Reset and reboot are sent as reads without a block, while a configuration
 * file goes to the host as a direction and a path. After a successful reset or import every page
 * reads again, since the values shown may be out of date.
 */
#include "pagemaintendlg.h"
#include <stdio.h>
#include <string.h>
#include "configpagetable.h"
#include "pagehost.h"
#include "langtext.h"
#include "tunedeckres.h"
#include "xfiledialog.h"

namespace {
const uint32_t kCmdGetMaintain = 0x1B00;
const uint32_t kCmdSetMaintain = 0x1C00;
const uint32_t kCmdReset = 0x0200;
const uint32_t kCmdReboot = 0x2900;
const int kWeekDays = 7;
const int kHours = 24;
const char kConfExtension[] = ".conf";
}  // namespace

CPageMaintenDlg::CPageMaintenDlg() : CConfigPage(IDD_PAGE_MAINTEN, kPageMainten)
{
    memset(&m_block, 0, sizeof(m_block));
}

void* CPageMaintenDlg::GetBlock(uint32_t command)
{
    return command == kCmdGetMaintain || command == kCmdSetMaintain ? &m_block : nullptr;
}

std::string CPageMaintenDlg::HourText(int hour)
{
    char text[8];
    // Hours 0 to 23 give five characters and the terminator, so 9 becomes "09:00".
    snprintf(text, sizeof(text), "%02d:00", hour);
    return text;
}

std::string CPageMaintenDlg::ExportPath(const std::string& chosen)
{
    // The array size counts the terminator, so n is 5.
    const size_t n = sizeof(kConfExtension) - 1;
    // The length test comes first, so the pointer cannot start before a short name. "a.CONF" stays
    // as it is and "a.txt" becomes "a.txt.conf".
    if (chosen.size() >= n && _stricmp(chosen.c_str() + chosen.size() - n, kConfExtension) == 0)
        return chosen;
    return chosen + kConfExtension;
}

BOOL CPageMaintenDlg::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    Translate();
    std::string days[kWeekDays + 1];
    // The item index is the device's day value, and the text ids of the days must follow one
    // another from Sunday.
    for (int d = 0; d < kWeekDays; ++d)
        days[d] = GetLangText(IDS_DAY_SUNDAY + d);
    // Item 7 stands after the seven days and means every day, which is why ShowParams accepts
    // values up to and including kWeekDays.
    days[kWeekDays] = GetLangText(IDS_EVERY_DAY);
    FillList(IDC_MAINT_RESTART_DAY, days, kWeekDays + 1);
    std::string hours[kHours];
    for (int h = 0; h < kHours; ++h)
        hours[h] = HourText(h);
    FillList(IDC_MAINT_RESTART_HOUR, hours, kHours);
    memset(&m_block, 0, sizeof(m_block));
    return TRUE;
}

void CPageMaintenDlg::ShowParams()
{
    ::CheckDlgButton(m_hWnd, IDC_MAINT_RESTART_ENABLE, m_block.byAutoRestart ? BST_CHECKED : BST_UNCHECKED);
    // A value outside the lists selects nothing.
    ::SendDlgItemMessageW(m_hWnd, IDC_MAINT_RESTART_DAY, CB_SETCURSEL,
                          m_block.dwRestartDay <= kWeekDays ? m_block.dwRestartDay : static_cast<WPARAM>(-1), 0);
    // The time is in seconds: 7200 selects item 2, "02:00", while 90000 gives 25 and selects
    // nothing.
    const uint32_t hour = m_block.dwRestartTime / 3600;
    ::SendDlgItemMessageW(
        m_hWnd, IDC_MAINT_RESTART_HOUR, CB_SETCURSEL,
        hour < kHours ? static_cast<WPARAM>(HourOfTime(m_block.dwRestartTime)) : static_cast<WPARAM>(-1), 0);
    // Reads the check box, so it must run after the box has been set.
    EnableRestart();
}

bool CPageMaintenDlg::SaveParams()
{
    m_block.byAutoRestart = ::IsDlgButtonChecked(m_hWnd, IDC_MAINT_RESTART_ENABLE) == BST_CHECKED ? 1 : 0;
    // Without a selection the device's value goes back as it came.
    int day = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_MAINT_RESTART_DAY, CB_GETCURSEL, 0, 0));
    if (day >= 0)
        m_block.dwRestartDay = static_cast<uint32_t>(day);
    int hour = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_MAINT_RESTART_HOUR, CB_GETCURSEL, 0, 0));
    // Only whole hours are stored: item 2 becomes 7200.
    if (hour >= 0)
        m_block.dwRestartTime = TimeOfHour(hour);
    return true;
}

void CPageMaintenDlg::EnableRestart()
{
    // The day and hour lists can be used only while the restart box is checked. Their values are
    // still saved when it is not.
    const BOOL on = ::IsDlgButtonChecked(m_hWnd, IDC_MAINT_RESTART_ENABLE) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MAINT_RESTART_DAY), on);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MAINT_RESTART_HOUR), on);
}

BOOL CPageMaintenDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_MAINT_RESTART_ENABLE:
            EnableRestart();
            return TRUE;
        case IDC_MAINT_RESET:
            OnReset();
            return TRUE;
        case IDC_MAINT_REBOOT:
            OnReboot();
            return TRUE;
        case IDC_MAINT_IMPORT:
            OnImport();
            return TRUE;
        case IDC_MAINT_EXPORT:
            OnExport();
            return TRUE;
        default:
            break;
        }
    }
    return CConfigPage::OnCommand(wParam, lParam);
}

bool CPageMaintenDlg::Confirm(int langKey)
{
    // The caption is the family's own Chinese text, which the ANSI code page may lack.
    return ::MessageBoxW(m_hWnd, WideText(GetLangText(langKey)).c_str(), LangTextW(IDS_PROMPT_CAPTION).c_str(),
                         MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void CPageMaintenDlg::OnReset()
{
    // The order matters: nothing is sent unless the user agrees. Only a positive result makes the
    // pages read again; -1 (no device) and 0 (no answer) leave them alone.
    if (Confirm(IDS_MAINT_RESET_ASK) && m_pHost && m_pHost->GetDevParam(kCmdReset, nullptr, 0) > 0)
        m_pHost->ReadAgainAfterChange();
}

void CPageMaintenDlg::OnReboot()
{
    // The result is not used, and no page reads again after a reboot request.
    if (Confirm(IDS_MAINT_REBOOT_ASK) && m_pHost)
        m_pHost->GetDevParam(kCmdReboot, nullptr, 0);
}

std::string CPageMaintenDlg::AskConfigFile(int titleId)
{
    CXFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                        LangTextW(IDS_CONF_FILTER).c_str(), this);
    dialog.SetOsVersion(CXFileDialog::kOsOld);
    dialog.SetTitle(LangTextW(titleId).c_str());
    if (dialog.DoModal() != IDOK)
        return std::string();
    CString path = dialog.GetPathName();
    // The length -1 includes the terminator, so size counts it too.
    int size = ::WideCharToMultiByte(CP_ACP, 0, path, -1, nullptr, 0, nullptr, nullptr);
    // If the conversion fails, one null character remains and the result is an empty path, which
    // the callers treat as a cancelled dialog.
    std::string ansi(size > 0 ? static_cast<size_t>(size) : 1, '\0');
    ::WideCharToMultiByte(CP_ACP, 0, path, -1, &ansi[0], size, nullptr, nullptr);
    // Drops the terminator, which would otherwise count as part of the path.
    ansi.resize(strlen(ansi.c_str()));
    return ansi;
}

int CPageMaintenDlg::HandToHost(int direction, const std::string& path)
{
    return m_pHost ? m_pHost->HandFileToHost(direction, path.c_str()) : 0;
}

void CPageMaintenDlg::OnImport()
{
    std::string path = AskConfigFile(IDS_CONF_IMPORT_TITLE);
    if (path.empty())
        return;
    SetItemTextA(IDC_MAINT_PATH, path);
    // A missing file or a directory is not handed to the host, though its path already stands in
    // the edit.
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        HandToHost(TUNEDECK_FILE_SEND, path) == 1 && m_pHost)
        m_pHost->ReadAgainAfterChange();
}

void CPageMaintenDlg::OnExport()
{
    std::string path = AskConfigFile(IDS_CONF_EXPORT_TITLE);
    if (path.empty())
        return;
    // The extension is added before the path is shown, so the edit names the same file that the
    // host is given.
    path = ExportPath(path);
    SetItemTextA(IDC_MAINT_PATH, path);
    HandToHost(TUNEDECK_FILE_FETCH, path);
}
