/*
 * Runs the system's open or save dialog from one OPENFILENAMEW, which the constructor fills and
 * DoModal passes on. That structure points into the object's own buffers, so they must stay in
 * place while it is in use; the chosen path is read back from the same buffer. With a template,
 * set before DoModal, HookProc attaches the object to the child window, and the user's
 * confirmation then arrives in OnNotify.
 */
#include "cfiledialog.h"
#include <commdlg.h>
#include "cwinapp.h"
#include "dispatcherror.h"

CFileDialog::CFileDialog(BOOL openDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         CWnd* pParent, DWORD structSize)
    : m_ofn(), m_bOpenFileDialog(openDialog), m_strDefExt(defaultExtension), m_filter(ConvertFilter(filter)),
      m_szFile(32768, L'\0'), m_nTemplateId(0)
{
    // A longer name is cut to 32767 characters plus the closing zero.
    if (fileName)
        lstrcpynW(m_szFile.data(), fileName, static_cast<int>(m_szFile.size()));
    m_ofn.lStructSize = structSize ? structSize : sizeof(m_ofn);
    m_ofn.hwndOwner = pParent ? pParent->m_hWnd : nullptr;
    // ConvertFilter returns just its two zeros for a null or empty filter, so a size of 2 means no
    // filter.
    m_ofn.lpstrFilter = m_filter.size() > 2 ? m_filter.data() : nullptr;
    m_ofn.lpstrFile = m_szFile.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_szFile.size());
    m_ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : m_strDefExt.GetString();
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
}

// "Text|*.txt" and "Text|*.txt||" both give 12 characters: Text, a zero, *.txt and two zeros.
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

void CFileDialog::SetTemplate(LPCWSTR templateName)
{
    // A numbered template travels as the number itself.
    m_nTemplateId = IS_INTRESOURCE(templateName) ? reinterpret_cast<ULONG_PTR>(templateName) : 0;
    m_strTemplate = m_nTemplateId ? CString() : CString(templateName);
}

INT_PTR CFileDialog::DoModal()
{
    // The focus may be on a control, so its top-level window becomes the owner.
    if (!m_ofn.hwndOwner) {
        if (CWnd* pMain = CWnd::GetFocus())
            m_ofn.hwndOwner = ::GetAncestor(pMain->m_hWnd, GA_ROOT);
    }
    if (m_nTemplateId || !m_strTemplate.IsEmpty()) {
        m_ofn.hInstance = AfxGetResourceHandle();
        m_ofn.lpTemplateName = m_nTemplateId ? MAKEINTRESOURCEW(m_nTemplateId) : m_strTemplate.GetString();
        m_ofn.lpfnHook = HookProc;
        // The static HookProc finds its object through this field.
        m_ofn.lCustData = reinterpret_cast<LPARAM>(this);
        m_ofn.Flags |= OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
    }
    // A dialog that fails to open also ends as IDCANCEL.
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    // A child the system did not destroy (a failed start) must not keep this object.
    if (m_hWnd)
        UnsubclassWindow();
    return ok ? IDOK : IDCANCEL;
}

UINT_PTR CALLBACK CFileDialog::HookProc(HWND hChild, UINT message, WPARAM, LPARAM lParam)
{
    // Only the first message comes this way: from then on the child's messages reach the object
    // through its window procedure, before the system's own handling.
    if (message != WM_INITDIALOG || !lParam)
        return 0;
    // With WM_INITDIALOG, lParam points to the OPENFILENAMEW given to the system.
    auto* pThis = reinterpret_cast<CFileDialog*>(reinterpret_cast<const OPENFILENAMEW*>(lParam)->lCustData);
    if (!pThis || !pThis->SubclassWindow(hChild))
        return 0;
    BOOL result = TRUE;
    // An exception must not pass through the system's frames that called the hook; after one,
    // result is still TRUE.
    try {
        result = pThis->OnInitDialog();
    } catch (...) {
        CDispatchError::ReportCurrent(L"file dialog initialisation", hChild, message);
    }
    return static_cast<UINT_PTR>(result);
}

BOOL CFileDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == CDN_FILEOK) {
        // Non-zero keeps the dialog open; the system reads it from the dialog's result slot.
        LRESULT refuse = OnFileNameOK() ? 1 : 0;
        ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, refuse);
        *pResult = refuse;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

CString CFileDialog::GetFileName() const
{
    CString path = GetPathName();
    // In C:\docs\a.txt the last backslash is at 7, so the name starts at 8; without one the whole
    // path is the name.
    int slash = path.ReverseFind(L'\\');
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const
{
    // Searching the name alone keeps a dot in a folder out: C:\v1.2\readme has no extension, and
    // a.tar.gz gives gz.
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}
