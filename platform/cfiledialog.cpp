#include "cfiledialog.h"
#include <commdlg.h>

CFileDialog::CFileDialog(BOOL openDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         CWnd* pParent)
    : m_ofn(), m_bOpen(openDialog), m_strDefExt(defaultExtension), m_filter(ConvertFilter(filter)),
      m_szFile(32768, L'\0')
{
    if (fileName)
        lstrcpynW(m_szFile.data(), fileName, static_cast<int>(m_szFile.size()));
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.hwndOwner = pParent ? pParent->m_hWnd : nullptr;
    m_ofn.lpstrFilter = m_filter.size() > 2 ? m_filter.data() : nullptr;
    m_ofn.lpstrFile = m_szFile.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_szFile.size());
    m_ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : m_strDefExt.GetString();
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
}

std::vector<wchar_t> CFileDialog::ConvertFilter(LPCWSTR filter)
{
    std::vector<wchar_t> out;
    if (filter)
        for (const wchar_t* p = filter; *p; ++p)
            out.push_back(*p == L'|' ? L'\0' : *p);
    // Two terminating zeros whatever the given text ended with.
    while (out.size() >= 1 && out.back() == L'\0')
        out.pop_back();
    out.push_back(L'\0');
    out.push_back(L'\0');
    return out;
}

INT_PTR CFileDialog::DoModal()
{
    if (!m_ofn.hwndOwner) {
        if (CWnd* pMain = CWnd::GetFocus())
            m_ofn.hwndOwner = ::GetAncestor(pMain->m_hWnd, GA_ROOT);
    }
    BOOL ok = m_bOpen ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetFileName() const
{
    CString path = GetPathName();
    int slash = path.ReverseFind(L'\\');
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}
