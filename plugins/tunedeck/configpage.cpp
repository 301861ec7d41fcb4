#include "configpage.h"
#include <string.h>
#include "configmanage.h"
#include "tunedeckres.h"

CConfigPage::CConfigPage(UINT idd, int index) : CDialog(idd), m_pManage(nullptr), m_nIndex(index), m_bShownOnce(false)
{
    memset(m_szTitle, 0, sizeof(m_szTitle));
}

void CConfigPage::Translate()
{
    memset(m_szTitle, 0, sizeof(m_szTitle));
    TranslateDialog(m_hWnd, static_cast<int>(m_nIDTemplate), m_szTitle);
}

void CConfigPage::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (show && !m_bShownOnce && m_pManage) {
        m_bShownOnce = true;
        OnFirstShow();
        m_pManage->RefreshPage(m_nIndex, 1);
    }
}

std::string CConfigPage::FieldText(const char* field, size_t size)
{
    size_t length = 0;
    while (length < size && field[length])
        ++length;
    return std::string(field, length);
}

void CConfigPage::PutFieldText(char* field, size_t size, const char* text)
{
    if (size == 0)
        return;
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
    int got = ::GetWindowTextA(control, &text[0], length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

void CConfigPage::FillList(int id, const std::string* texts, int count)
{
    ::SendDlgItemMessageW(m_hWnd, id, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        ::SendDlgItemMessageA(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i].c_str()));
}

std::wstring CConfigPage::TableTextW(int id)
{
    const wchar_t* text = nullptr;
    int length = ::LoadStringW(AfxGetResourceHandle(), static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

std::wstring CConfigPage::AnsiToWide(const std::string& text)
{
    std::wstring wide(text.size() + 1, L'\0');
    int length = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &wide[0],
                                       static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return wide;
}

void CConfigPage::ShowPrompt(const std::wstring& text)
{
    // The caption is the family's own Chinese text, which the ANSI code page may lack.
    ::MessageBoxW(m_hWnd, text.c_str(), TableTextW(IDS_PROMPT_CAPTION).c_str(), MB_OK);
}

void CConfigPage::FillNumberedList(int id, int langKey, int count)
{
    ::SendDlgItemMessageW(m_hWnd, id, CB_RESETCONTENT, 0, 0);
    const std::string word = GetLangText(langKey);
    for (int n = 1; n <= count; ++n) {
        const std::string item = word + " " + std::to_string(n);
        ::SendDlgItemMessageA(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    if (count > 0)
        ::SendDlgItemMessageW(m_hWnd, id, CB_SETCURSEL, 0, 0);
}

int CConfigPage::SelectedEntry(int id, int limit) const
{
    const int count = static_cast<int>(::SendDlgItemMessageW(m_hWnd, id, CB_GETCOUNT, 0, 0));
    if (count <= 0)
        return -1;
    const int selected = static_cast<int>(::SendDlgItemMessageW(m_hWnd, id, CB_GETCURSEL, 0, 0));
    return selected >= 0 && selected < limit ? selected : 0;
}
