/*
 * Filters what enters a numeric edit and keeps its value inside a range. Typing and pasting first
 * save the present text in m_strBefore, then put their characters through the same test. The
 * change notice that follows strips leading zeros and compares the value with the range, putting
 * the saved text back when it falls outside. Losing the focus rewrites the text in its tidy form.
 */
#include "numberedit.h"
#include <cwchar>
#include <string>

// Equal limits mean that no range is in force, so a new control checks characters only.
CNumberEdit::CNumberEdit() : m_bAllowPoint(FALSE), m_fMin(0), m_fMax(0) {}

bool CNumberEdit::Accepts(wchar_t ch, const CString& text) const
{
    if ((ch >= L'0' && ch <= L'9') || ch == VK_BACK)
        return true;
    return ch == L'.' && m_bAllowPoint && text.Find(L'.') < 0;
}

void CNumberEdit::OnChar(UINT ch, UINT repeat, UINT flags)
{
    GetWindowText(m_strBefore);
    if (Accepts(static_cast<wchar_t>(ch), m_strBefore))
        CEdit::OnChar(ch, repeat, flags);
}

// A paste goes through the same filter as typing, character by character.
void CNumberEdit::OnPaste()
{
    GetWindowText(m_strBefore);
    if (!OpenClipboard(m_hWnd))
        return;
    std::wstring pasted;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            pasted = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    int start = 0, end = 0;
    GetSel(start, end);
    // The selection is about to be replaced, so a point inside it does not count: with ".5"
    // selected in "1.5", pasting ".75" is tested against "1" and gives "1.75".
    CString kept = m_strBefore.Left(start) + m_strBefore.Mid(end);
    std::wstring accepted;
    for (wchar_t ch : pasted) {
        // Accepts lets backspace through for typing; from a paste it would go in as a character.
        if (ch == VK_BACK)
            continue;
        if (Accepts(ch, kept + CString(accepted.c_str())))
            accepted.push_back(ch);
    }
    if (!accepted.empty())
        ReplaceSel(accepted.c_str(), TRUE);
}

LRESULT CNumberEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The base class must not see this message, as it would insert the clipboard text unfiltered.
    if (message == WM_PASTE) {
        OnPaste();
        return 0;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

CString CNumberEdit::StripLeadingZeros(const CString& text)
{
    std::wstring s(static_cast<LPCWSTR>(text));
    size_t zeros = s.find_first_not_of(L'0');
    if (zeros == std::wstring::npos)
        return text;  // all zeros (or empty)
    return CString(s.substr(zeros).c_str());
}

CString CNumberEdit::TidyText(const CString& text)
{
    std::wstring s(static_cast<LPCWSTR>(text));
    if (s.empty())
        return text;
    if (s.find_first_not_of(L'0') == std::wstring::npos)
        return CString(L"0");
    s = static_cast<LPCWSTR>(StripLeadingZeros(text));
    // Trailing zeros mean nothing only after a point: "5.0" becomes "5", while "100" stays as it
    // is.
    if (s.find(L'.') != std::wstring::npos) {
        while (!s.empty() && s.back() == L'0')
            s.pop_back();
        if (!s.empty() && s.back() == L'.')
            s.pop_back();
        if (!s.empty() && s.front() == L'.')
            s.insert(s.begin(), L'0');
        if (s.empty())
            s = L"0";  // "0.0" and the like are zero, not nothing
    }
    return CString(s.c_str());
}

BOOL CNumberEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_COMMAND || HIWORD(wParam) != EN_CHANGE)
        return CEdit::OnChildNotify(message, wParam, lParam, pResult);
    *pResult = 0;
    if (m_fMax <= m_fMin)
        return TRUE;
    CString current;
    GetWindowText(current);
    CString stripped = StripLeadingZeros(current);
    double value = wcstod(stripped, nullptr);
    // With a range of 0 to 255, typing 6 after "25" gives 256, and "25" comes back.
    CString wanted = (value >= m_fMin && value <= m_fMax) ? stripped : m_strBefore;
    // Setting the same text again would end here anyway; setting a different one comes back once.
    if (wanted != current)
        SetWindowText(wanted);
    return TRUE;
}

void CNumberEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    CString current;
    GetWindowText(current);
    if (current.IsEmpty())
        return;
    SetWindowText(TidyText(current));
}
