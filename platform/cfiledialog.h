#pragma once
#include <vector>
#include "cwnd.h"
#include <commdlg.h>

// Open or save dialog over GetOpenFileName/GetSaveFileName. The filter uses '|' between its
// pieces ("Text (*.txt)|*.txt|All (*.*)|*.*||").
class CFileDialog {
public:
    CFileDialog(BOOL openDialog, LPCWSTR defaultExtension = nullptr, LPCWSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
                CWnd* pParent = nullptr);
    virtual ~CFileDialog() {}

    // IDOK or IDCANCEL.
    virtual INT_PTR DoModal();
    CString GetPathName() const { return CString(m_szFile.data()); }
    CString GetFileName() const;
    CString GetFileExt() const;
    // The filter in the form the system reads: pieces separated by zeros, two zeros at the end.
    static std::vector<wchar_t> ConvertFilter(LPCWSTR filter);

    OPENFILENAMEW m_ofn;

private:
    BOOL m_bOpen;
    CString m_strDefExt;
    std::vector<wchar_t> m_filter;
    std::vector<wchar_t> m_szFile;
};
