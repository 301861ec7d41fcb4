#pragma once
#include <windows.h>
#include "cedit.h"

// An edit for numbers: only digits, backspace and (when allowed) one decimal point get in, by
// typing or by pasting. With a range in force (maximum above minimum) a change that leaves it is
// undone. Losing the focus tidies the text: 007.500 becomes 7.5, .5 becomes 0.5.
class CNumberEdit : public CEdit {
public:
    CNumberEdit();

    void AllowDecimalPoint(BOOL allow) { m_bAllowPoint = allow; }

    // Leading zeros removed unless the text is all zeros.
    static CString StripLeadingZeros(const CString& text);
    // The text as losing the focus leaves it.
    static CString TidyText(const CString& text);

    CString m_strBefore;
    BOOL m_bAllowPoint;
    CString m_strSecond;
    float m_fMin;
    float m_fMax;

    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPaste();
    // Whether the character may go in after `text`.
    bool Accepts(wchar_t ch, const CString& text) const;
};
