#pragma once
#include <windows.h>
#include "cedit.h"

// The in-place editor of one list cell. It reports the end of the edit to the list's parent as
// LVN_ENDLABELEDIT from the list (so the list's own handling runs) and deletes itself.
// Enter ends the edit with the text, Esc without; the dialog never sees Enter, Esc, Delete or
// Ctrl keys while it has the focus.
class CSkinEdit : public CEdit {
public:
    enum { kControlId = 4660 };
    CSkinEdit(int item, int subItem, const CString& initialText);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    int m_nItem;
    int m_nSubItem;
    CString m_strInitText;
    BOOL m_bEscape;

protected:
    int OnCreate(LPCREATESTRUCTW cs) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void PostNcDestroy() override;
};
