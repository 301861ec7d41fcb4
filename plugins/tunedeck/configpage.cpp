#include "configpage.h"
#include <string.h>
#include "configmanage.h"
#include "pagefields.h"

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

std::string CConfigPage::GetItemTextA(int id) const { return DlgItemTextA(m_hWnd, id); }

void CConfigPage::FillList(int id, const std::string* texts, int count)
{
    ::SendDlgItemMessageW(m_hWnd, id, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        ::SendDlgItemMessageA(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i].c_str()));
}
