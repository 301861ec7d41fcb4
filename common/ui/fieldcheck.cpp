/*
 * Reads a dialog control's trimmed text, tests it and, on failure, selects the field so that the
 * operator can retype it. The number checks share IsNumberIn, and CheckOrFocus turns a failed test
 * into the focus change while passing the result through. A null dialog reads as empty text and
 * therefore fails these checks without any focus change.
 */
#include "fieldcheck.h"
#include "tcphelpers.h"
#include "textconv.h"

namespace {
const wchar_t kWhiteSpace[] = L" \t\r\n";

// The decimal value of a digits-only text, saturated so that long texts stay out of every range.
long long DigitsValue(const CString& text)
{
    // Stops at 4294967296, above any int maximum, so a text of a hundred digits neither overflows
    // nor wraps back into a range.
    long long value = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value > 0xFFFFFFFFLL)
            return 0xFFFFFFFFLL + 1;
    }
    return value;
}

bool IsNumberIn(const CString& text, long long minimum, long long maximum)
{
    if (text.IsEmpty() || !IsAllDigits(text))
        return false;
    // For a port, 70000 is parsed in full and then fails against 65535.
    long long value = DigitsValue(text);
    return minimum <= value && value <= maximum;
}

bool CheckOrFocus(CWnd* pDialog, int controlId, bool ok)
{
    if (!ok)
        SelectAndFocusField(pDialog, controlId);
    return ok;
}
}  // namespace

CString GetDlgItemTrimmedText(CWnd* pDialog, int controlId)
{
    CString text;
    if (pDialog)
        pDialog->GetDlgItemText(controlId, text);
    text.Trim(kWhiteSpace);
    return text;
}

void SelectAndFocusField(CWnd* pDialog, int controlId)
{
    if (!pDialog)
        return;
    HWND hField = ::GetDlgItem(pDialog->m_hWnd, controlId);
    if (!hField)
        return;
    // The selection runs from the end back to 0, which leaves the caret at the start, so scrolling
    // to the caret shows the beginning of a long text.
    int length = ::GetWindowTextLengthW(hField);
    ::SendMessageW(hField, EM_SETSEL, static_cast<WPARAM>(length), 0);
    ::SendMessageW(hField, EM_SCROLLCARET, 0, 0);
    ::SetFocus(hField);
}

bool ValidateDigitsField(CWnd* pDialog, int controlId)
{
    CString text = GetDlgItemTrimmedText(pDialog, controlId);
    return CheckOrFocus(pDialog, controlId, !text.IsEmpty() && IsAllDigits(text));
}

bool ValidatePortField(CWnd* pDialog, int controlId)
{
    return CheckOrFocus(pDialog, controlId, IsNumberIn(GetDlgItemTrimmedText(pDialog, controlId), 1, 65535));
}

bool ValidateNumberRange(CWnd* pDialog, int controlId, int minimum, int maximum)
{
    return CheckOrFocus(pDialog, controlId, IsNumberIn(GetDlgItemTrimmedText(pDialog, controlId), minimum, maximum));
}

bool ValidateHostField(CWnd* pDialog, int controlId)
{
    CString text = GetDlgItemTrimmedText(pDialog, controlId);
    return CheckOrFocus(pDialog, controlId, !text.IsEmpty() && IsResolvableHost(text));
}

bool IsResolvableHost(LPCWSTR text)
{
    if (!text || !text[0])
        return false;
    char name[260] = {};
    if (WideToAnsi(text, name, sizeof(name)) == 0)
        return false;
    name[sizeof(name) - 1] = 0;
    if (!name[0])
        return false;
    uint32_t address = 0;
    return ResolveHostAddress(name, address) == 0 && address != 0;
}

// The result runs opposite to the Validate functions: true is the case that moves the focus.
bool IsFieldEmpty(CWnd* pDialog, int controlId)
{
    if (!GetDlgItemTrimmedText(pDialog, controlId).IsEmpty())
        return false;
    SelectAndFocusField(pDialog, controlId);
    return true;
}
