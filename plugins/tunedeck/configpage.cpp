/*
 * Carries values between a page's parameter blocks and its dialog controls, and starts the page's
 * first read. When shown, a page prepares itself once and then asks its host to refresh it.
 * ShowText and ShowAddress put fixed-size fields into controls; TakeText and TakeAddress bring
 * them back, leaving the field alone for an untouched text or a blank address. The list helpers
 * work on combo boxes by control id, and the static parsers report bad input through their return
 * value, without a prompt.
 */
#include "configpage.h"
#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "pagehost.h"
#include "langtext.h"
#include "cwinapp.h"
#include "tunedeckres.h"


CConfigPage::CConfigPage(UINT idd, int index) : CDialog(idd), m_pHost(nullptr), m_nIndex(index), m_bShownOnce(false), m_bRead(false)
{
    memset(m_szTitle, 0, sizeof(m_szTitle));
}

std::wstring CConfigPage::TableTextW(int id) { return LangTextW(id); }

// The dialog window must exist by now, since its controls are reached through m_hWnd.
void CConfigPage::Translate()
{
    memset(m_szTitle, 0, sizeof(m_szTitle));
    TranslateDialog(m_hWnd, static_cast<int>(m_nIDTemplate), m_szTitle);
}

void CConfigPage::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    // Leaving here keeps both flags as they are, so a show without a host does not use up the
    // page's first show.
    if (!show || !m_pHost)
        return;
    if (!m_bShownOnce) {
        m_bShownOnce = true;
        OnFirstShow();
    }
    if (!m_bRead) {
        // Set before the call, so a nested show during the exchange starts no second refresh, and
        // a ForgetRead made meanwhile still counts at the next show. The result is ignored: a
        // failed read is not repeated by showing the page again unless ForgetRead has run.
        m_bRead = true;
        m_pHost->RefreshPage(m_nIndex, 1);
    }
}

std::string CConfigPage::FieldText(const char* field, size_t size)
{
    size_t length = 0;
    // The bound is tested before the byte, so a field without a zero gives all its size characters
    // and nothing past them is read.
    while (length < size && field[length])
        ++length;
    return std::string(field, length);
}

void CConfigPage::PutFieldText(char* field, size_t size, const char* text)
{
    if (size == 0)
        return;
    // The cut is made in a local buffer because only the resulting characters and their zero may
    // reach the field. A 32-byte field takes at most 31 characters; fields above 1024 bytes are
    // held to 1023.
    char cut[1024];
    CopyCutText(cut, size < sizeof(cut) ? size : sizeof(cut), text);
    memcpy(field, cut, strlen(cut) + 1);
}

void CConfigPage::SetItemTextA(int id, const std::string& text)
{
    if (HWND control = ::GetDlgItem(m_hWnd, id))
        ::SetWindowTextA(control, text.c_str());
}

std::string CConfigPage::GetItemTextA(int id) const
{
    HWND control = ::GetDlgItem(m_hWnd, id);
    if (!control)
        return std::string();
    int length = ::GetWindowTextLengthA(control);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    // The length asked for beforehand can be larger than what is copied, so the returned count
    // sets the final size and drops the zero.
    int got = ::GetWindowTextA(control, &text[0], length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

// Unlike FillNumberedList, this leaves no entry selected.
void CConfigPage::FillList(int id, const std::string* texts, int count)
{
    ::SendDlgItemMessageW(m_hWnd, id, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        ::SendDlgItemMessageA(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i].c_str()));
}

void CConfigPage::FillNumberedList(int id, int langKey, int count)
{
    ::SendDlgItemMessageW(m_hWnd, id, CB_RESETCONTENT, 0, 0);
    const std::string word = GetLangText(langKey);
    // Numbers start at 1 but entries at 0: with count 3, entry 2 reads "<word> 3".
    for (int n = 1; n <= count; ++n) {
        const std::string item = word + " " + std::to_string(n);
        ::SendDlgItemMessageA(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    if (count > 0)
        ::SendDlgItemMessageW(m_hWnd, id, CB_SETCURSEL, 0, 0);
}

void CConfigPage::FillChannels(int id, int count) { FillNumberedList(id, IDS_CHANNEL, count); }

int CConfigPage::SelectedEntry(int id, int limit) const
{
    const int count = static_cast<int>(::SendDlgItemMessageW(m_hWnd, id, CB_GETCOUNT, 0, 0));
    if (count <= 0)
        return -1;
    const int selected = static_cast<int>(::SendDlgItemMessageW(m_hWnd, id, CB_GETCURSEL, 0, 0));
    // A pick at or past limit also becomes 0, so with a positive limit the result can index an
    // array of that size: for limit 4, 3 stays 3 while 4 and -1 give 0.
    return selected >= 0 && selected < limit ? selected : 0;
}

void CConfigPage::SelectEntry(int id, long long index)
{
    // The comparison is made in long long, before any narrowing: 4294967296 cut to 32 bits would
    // wrongly select entry 0.
    const long long count = ::SendDlgItemMessageW(m_hWnd, id, CB_GETCOUNT, 0, 0);
    ::SendDlgItemMessageW(m_hWnd, id, CB_SETCURSEL,
                          index >= 0 && index < count ? static_cast<WPARAM>(index) : WPARAM(-1), 0);
}

int CConfigPage::Selection(int id) const
{
    return static_cast<int>(::SendDlgItemMessageW(m_hWnd, id, CB_GETCURSEL, 0, 0));
}

std::string CConfigPage::SelectedText(int id) const
{
    const int selected = Selection(id);
    if (selected < 0)
        return std::string();
    const LRESULT length = ::SendDlgItemMessageA(m_hWnd, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
    if (length <= 0)
        return std::string();
    // CB_GETLBTEXTLEN does not count the zero that CB_GETLBTEXT writes, and may overstate the
    // length, hence the extra byte here and the trim at the first zero below.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    ::SendDlgItemMessageA(m_hWnd, id, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(strlen(text.c_str()));
    return text;
}

bool CConfigPage::AddressFromText(const char* field, size_t size, DWORD* address)
{
    std::string text = FieldText(field, size);
    unsigned parts[4] = {};
    int used = 0;
    if (text.empty() || text.size() > 15 ||
        sscanf(text.c_str(), "%3u.%3u.%3u.%3u%n", &parts[0], &parts[1], &parts[2], &parts[3], &used) != 4 ||
        used != static_cast<int>(text.size()))
        return false;
    for (unsigned part : parts) {
        // Three digits still allow up to 999, which would spill into the neighbouring byte when
        // shifted.
        if (part > 255)
            return false;
    }
    // sscanf lets blanks and signs through; a dotted address has digits and dots only.
    if (text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    *address = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
    return true;
}

std::string CConfigPage::AddressText(DWORD address)
{
    // Exactly enough for four three-digit numbers, three dots and the zero.
    char text[16];
    snprintf(text, sizeof(text), "%u.%u.%u.%u", static_cast<unsigned>(address >> 24),
             static_cast<unsigned>((address >> 16) & 0xFF), static_cast<unsigned>((address >> 8) & 0xFF),
             static_cast<unsigned>(address & 0xFF));
    return text;
}

bool CConfigPage::ReadNumber(const std::string& text, long highest, int* value)
{
    // Nine digits stay within a 32-bit long, so strtol cannot overflow. Leading zeros count too:
    // "0000000001" is refused for its ten characters. A refused text leaves *value unchanged.
    if (text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    long number = text.empty() ? 0 : strtol(text.c_str(), nullptr, 10);
    if (number < 0 || number > highest)
        return false;
    *value = static_cast<int>(number);
    return true;
}

void CConfigPage::ShowText(TextField& text)
{
    // Kept as the reference TakeText compares with, so ShowText has to run before TakeText on the
    // same TextField.
    text.shown = FieldText(text.field, text.size);
    SetItemTextA(text.id, text.shown);
}

// A text the operator left as shown goes back with its field's bytes as the device sent them.
void CConfigPage::TakeText(const TextField& text)
{
    std::string typed = GetItemTextA(text.id);
    if (typed != text.shown)
        PutFieldText(text.field, text.size, typed.c_str());
}

void CConfigPage::ShowAddress(int id, const char* field, size_t size)
{
    DWORD address = 0;
    if (AddressFromText(field, size, &address))
        ::SendDlgItemMessageW(m_hWnd, id, IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
    else
        ::SendDlgItemMessageW(m_hWnd, id, IPM_CLEARADDRESS, 0, 0);
}

// An empty control leaves the field as read: an address the page could not show is not replaced.
void CConfigPage::TakeAddress(int id, char* field, size_t size)
{
    if (::SendDlgItemMessageW(m_hWnd, id, IPM_ISBLANK, 0, 0))
        return;
    DWORD address = 0;
    ::SendDlgItemMessageW(m_hWnd, id, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    // The control packs the first number into the highest byte, just as AddressText expects, so no
    // byte swap is needed. The field needs 16 bytes to hold every address uncut.
    PutFieldText(field, size, AddressText(address).c_str());
}

std::wstring CConfigPage::WideFromAnsi(const std::string& text) { return WideText(text); }

// The box is modal and dispatches messages while open, so other handlers can run before this
// returns.
void CConfigPage::ShowPrompt(int langKey)
{
    ::MessageBoxW(m_hWnd, WideFromAnsi(GetLangText(langKey)).c_str(), TableTextW(IDS_PROMPT_CAPTION).c_str(), MB_OK);
}

// The family's own Chinese texts, which the ANSI code page may lack.
void CConfigPage::ShowTablePrompt(int tableId)
{
    ::MessageBoxW(m_hWnd, TableTextW(tableId).c_str(), TableTextW(IDS_PROMPT_CAPTION).c_str(), MB_OK);
}
