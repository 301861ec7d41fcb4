/*
 * Shows and saves the device's language, video format, name and serial, and sets its clock. The
 * device information block belongs to the host and is edited in place there, while the clock block
 * is the page's own. ShowParams fills the controls and remembers the name and serial texts, which
 * SaveParams compares with the edits to see what was changed. The clock takes a separate path: the
 * sync button sends it at once, without SaveParams.
 */
#include "pagenormalsetdlg.h"
#include <string.h>
#include "configpagetable.h"
#include "pagehost.h"
#include "tunedeckres.h"

namespace {
// These codes differ from the list positions: entry 0 stands for code 2 and entry 1 for code 1, so
// ShowParams and SaveParams both translate.
const uint8_t kLanguageChinese = 2;
const uint8_t kLanguageEnglish = 1;
const int kNameLimit = 32;
}  // namespace

CPageNormalSetDlg::CPageNormalSetDlg() : CConfigPage(IDD_PAGE_NORMAL, kPageNormal)
{
    memset(&m_time, 0, sizeof(m_time));
}

void* CPageNormalSetDlg::GetBlock(uint32_t command)
{
    if (command == kCmdGetTime)
        return &m_time;
    // The information block is reachable only with a host; without one the answer is null.
    if ((command == kCmdGetSysInfo || command == kCmdSetSysInfo) && m_pHost)
        return &m_pHost->GetSysInfo();
    return nullptr;
}

BOOL CPageNormalSetDlg::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    Translate();
    const std::string languages[] = {GetLangText(IDS_LANG_CHINESE), GetLangText(IDS_LANG_ENGLISH)};
    FillList(IDC_NORMAL_LANG, languages, 2);
    // The position in this list is itself the stored byVideoFormat, 0 for PAL and 1 for NTSC, so
    // reordering the entries would change what is saved.
    const std::string formats[] = {GetLangText(IDS_FORMAT_PAL), GetLangText(IDS_FORMAT_NTSC)};
    FillList(IDC_NORMAL_FORMAT, formats, 2);
    ::SendDlgItemMessageW(m_hWnd, IDC_NORMAL_DATE, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"yyy-MM-dd"));
    ::SendDlgItemMessageW(m_hWnd, IDC_NORMAL_TIME, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"HH:mm"));
    ::SendDlgItemMessageW(m_hWnd, IDC_NORMAL_NAME, EM_LIMITTEXT, kNameLimit, 0);
    memset(&m_time, 0, sizeof(m_time));
    return TRUE;
}

void CPageNormalSetDlg::ShowParams()
{
    if (!m_pHost)
        return;
    // Any language code other than 1 selects entry 0. A format beyond the two entries leaves its
    // list with no selection.
    const DevSysInfoBlock& info = m_pHost->GetSysInfo();
    ::SendDlgItemMessageW(m_hWnd, IDC_NORMAL_LANG, CB_SETCURSEL, info.byLanguage == kLanguageEnglish ? 1 : 0, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_NORMAL_FORMAT, CB_SETCURSEL, info.byVideoFormat, 0);
    m_strShownName = FieldText(info.szDevName, sizeof(info.szDevName));
    m_strShownSerial = FieldText(info.szSerial, sizeof(info.szSerial));
    SetItemTextA(IDC_NORMAL_NAME, m_strShownName);
    SetItemTextA(IDC_NORMAL_SERIAL, m_strShownSerial);
    ShowTime();
}

void CPageNormalSetDlg::ShowTime()
{
    // The local time fills the members the clock block lacks, such as the milliseconds, before the
    // block's values replace the rest.
    SYSTEMTIME time = {};
    ::GetLocalTime(&time);
    time.wYear = m_time.wYear;
    time.wMonth = m_time.byMonth;
    time.wDay = m_time.byDay;
    time.wHour = m_time.byHour;
    time.wMinute = m_time.byMinute;
    time.wSecond = m_time.bySecond;
    SetPickers(time);
}

void CPageNormalSetDlg::SetPickers(const SYSTEMTIME& time)
{
    ::SendDlgItemMessageW(m_hWnd, IDC_NORMAL_DATE, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    ::SendDlgItemMessageW(m_hWnd, IDC_NORMAL_TIME, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

bool CPageNormalSetDlg::SaveParams()
{
    if (!m_pHost)
        return false;
    DevSysInfoBlock& info = m_pHost->GetSysInfo();
    int format = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_NORMAL_FORMAT, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 when nothing is selected, and the byte then stays. A format of 5, for
    // example, shows no entry and is kept as 5.
    if (format >= 0)
        info.byVideoFormat = static_cast<uint8_t>(format);
    int language = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_NORMAL_LANG, CB_GETCURSEL, 0, 0));
    if (language == 0)
        info.byLanguage = kLanguageChinese;
    else if (language == 1)
        info.byLanguage = kLanguageEnglish;
    std::string name = GetItemTextA(IDC_NORMAL_NAME);
    // PutFieldText runs only for an edited name, so a text that does not survive the trip through
    // the control unchanged is not rewritten.
    if (name != m_strShownName)
        PutFieldText(info.szDevName, sizeof(info.szDevName), name.c_str());
    std::string serial = GetItemTextA(IDC_NORMAL_SERIAL);
    if (serial != m_strShownSerial)
        PutFieldText(info.szSerial, sizeof(info.szSerial), serial.c_str());
    return true;
}

DevTimeBlock CPageNormalSetDlg::MakeTimeBlock(const SYSTEMTIME& time)
{
    DevTimeBlock block = {};
    block.wYear = time.wYear;
    // SYSTEMTIME holds 16-bit members, but month to second never exceed 59, so the narrowing loses
    // nothing.
    block.byMonth = static_cast<uint8_t>(time.wMonth);
    block.byDay = static_cast<uint8_t>(time.wDay);
    block.byHour = static_cast<uint8_t>(time.wHour);
    block.byMinute = static_cast<uint8_t>(time.wMinute);
    block.bySecond = static_cast<uint8_t>(time.wSecond);
    return block;
}

// One reading of the computer's clock serves both the pickers and the device, so the two agree.
// m_time is not touched and keeps the last block it held.
void CPageNormalSetDlg::OnSyncTime()
{
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    DevTimeBlock block = MakeTimeBlock(now);
    SetPickers(now);
    if (m_pHost)
        m_pHost->SetDevParam(kCmdSetTime, &block, sizeof(block));
}

BOOL CPageNormalSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_NORMAL_SYNC && HIWORD(wParam) == BN_CLICKED) {
        OnSyncTime();
        return TRUE;
    }
    return CConfigPage::OnCommand(wParam, lParam);
}
