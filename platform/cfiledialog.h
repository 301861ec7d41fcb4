#pragma once
#include <vector>
#include "cwnd.h"
#include <commdlg.h>

// Open or save dialog over GetOpenFileName/GetSaveFileName. The filter uses '|' between its
// pieces ("Text (*.txt)|*.txt|All (*.*)|*.*||").
//
// With a child template (SetTemplate) the template's controls join the system's dialog and the
// object becomes the window of that child for the dialog's length: OnInitDialog runs once the
// child exists, and every later message of the child reaches the usual handlers (OnSize,
// OnCommand, OnNotify...); GetParent() is then the system's dialog. Without a template no hook is
// installed and the system's dialog is left as it is.
class CFileDialog : public CWnd {
public:
    // structSize 0: the size of this platform's OPENFILENAMEW.
    CFileDialog(BOOL openDialog, LPCWSTR defaultExtension = nullptr, LPCWSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr, CWnd* pParent = nullptr,
                DWORD structSize = 0);
    ~CFileDialog() override {}

    // IDOK or IDCANCEL.
    virtual INT_PTR DoModal();
    CString GetPathName() const { return CString(m_szFile.data()); }
    CString GetFileName() const;
    CString GetFileExt() const;
    // The filter in the form the system reads: pieces separated by zeros, two zeros at the end.
    static std::vector<wchar_t> ConvertFilter(LPCWSTR filter);

    // A child dialog template of the resource handle (a DS_CONTROL | WS_CHILD dialog), by name or
    // MAKEINTRESOURCE number.
    void SetTemplate(LPCWSTR templateName);

    // The child exists; TRUE lets the system set the focus.
    virtual BOOL OnInitDialog() { return TRUE; }
    // The user confirmed a name (GetPathName holds it): 0 accepts it, non-zero keeps the dialog open.
    virtual BOOL OnFileNameOK() { return 0; }

    OPENFILENAMEW m_ofn;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL m_bOpenFileDialog;

private:
    static UINT_PTR CALLBACK HookProc(HWND hChild, UINT message, WPARAM wParam, LPARAM lParam);

    CString m_strDefExt;
    CString m_strTemplate;
    std::vector<wchar_t> m_filter;
    std::vector<wchar_t> m_szFile;
    ULONG_PTR m_nTemplateId;
};
