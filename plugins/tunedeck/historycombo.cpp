/*
 * Keeps a newest-first list of texts in m_entries and repeats each change in the combo box window
 * while there is one, so that both use the same indexes. LoadHistory has to come first: it stores
 * the section and key names that AddToHistory and SaveHistory depend on, and without a section
 * nothing is saved. Append, Insert, Remove, Select and ShowText are the places where list and
 * window change together, so other code should go through them. Reading and writing go through
 * Profile(), which is the caller's store or else the application's.
 */
#include "historycombo.h"
#include <algorithm>
#include "paths.h"

namespace {
// Keys read on loading and removed after saving stop at these counts.
const int kLoadKeys = 100;
const int kLastKey = 999;
}  // namespace

CHistoryCombo::CHistoryCombo(BOOL allowSort)
    : m_bSaveCurrent(TRUE), m_bAllowSort(allowSort), m_bCheckExists(FALSE), m_nMaxHistoryItems(100),
      m_nDroppedItems(10), m_pProfile(nullptr)
{
}

CHistoryProfile& CHistoryCombo::Profile() { return m_pProfile ? *m_pProfile : m_appProfile; }

// Pads the index to four digits: prefix "Path" and index 7 give "Path0007".
CString CHistoryCombo::KeyOf(int index) const
{
    CString key;
    key.Format(L"%s%04d", m_strKeyPrefix.GetString(), index);
    return key;
}

// Without a key name of its own the shown text is saved under the bare prefix, which cannot
// collide with the numbered keys because those carry digits after it.
CString CHistoryCombo::CurrentKey() const
{
    if (!m_strKeyCurValue.IsEmpty())
        return m_strKeyCurValue;
    return m_strKeyPrefix.IsEmpty() ? CString(L"Last") : m_strKeyPrefix;
}

CString CHistoryCombo::GetHistoryItem(int index) const
{
    return index >= 0 && index < GetHistoryCount() ? m_entries[static_cast<size_t>(index)] : CString();
}

// The window's text comes first because the user may have typed something that m_strShown does not
// have.
CString CHistoryCombo::GetShownText() const
{
    if (m_hWnd) {
        CString text;
        GetWindowText(text);
        return text;
    }
    return m_strShown;
}

void CHistoryCombo::Append(const CString& text)
{
    m_entries.push_back(text);
    if (m_hWnd)
        AddString(text);
}

// The index must lie between 0 and the current count; it is not checked here.
void CHistoryCombo::Insert(int index, const CString& text)
{
    m_entries.insert(m_entries.begin() + index, text);
    if (m_hWnd)
        InsertString(index, text);
}

void CHistoryCombo::Remove(int index)
{
    m_entries.erase(m_entries.begin() + index);
    if (m_hWnd)
        DeleteString(static_cast<UINT>(index));
}

void CHistoryCombo::Select(int index)
{
    m_strShown = GetHistoryItem(index);
    if (m_hWnd)
        SetCurSel(index);
}

void CHistoryCombo::ShowText(const CString& text)
{
    m_strShown = text;
    if (m_hWnd)
        SetWindowText(text);
}

CString CHistoryCombo::LoadHistory(LPCWSTR section, LPCWSTR keyPrefix, BOOL saveCurrent, LPCWSTR currentKey)
{
    m_strSection = section;
    m_strKeyPrefix = keyPrefix;
    m_strKeyCurValue = currentKey;
    m_bSaveCurrent = saveCurrent;
    if (m_strSection.IsEmpty() || m_strKeyPrefix.IsEmpty())
        return CString();
    // The first empty key ends the list, so saved numbers must run without a gap. An entry whose
    // file no longer exists is left out but does not end the reading.
    for (int n = 0; n < kLoadKeys; ++n) {
        CString value = Profile().GetString(m_strSection, KeyOf(n));
        if (value.IsEmpty())
            break;
        if (!m_bCheckExists || FileExists(value))
            Append(value);
    }
    if (!m_bSaveCurrent)
        return CString();
    CString current = Profile().GetString(m_strSection, CurrentKey());
    if (current.IsEmpty())
        return current;
    for (int i = 0; i < GetHistoryCount(); ++i) {
        if (m_entries[static_cast<size_t>(i)] == current) {
            Select(i);
            return current;
        }
    }
    // Drop-down kinds show a text of their own; a box without a window counts as one.
    if (!m_hWnd || (GetStyle() & CBS_DROPDOWN))
        ShowText(current);
    return current;
}

int CHistoryCombo::AddToHistory(const CString& text)
{
    if (m_strSection.IsEmpty() || m_strKeyPrefix.IsEmpty()) {
        Append(text);
        return GetHistoryCount() - 1;
    }
    CString entry = text;
    entry.Trim(L" ");
    if (entry.IsEmpty())
        return -1;
    Insert(0, entry);
    // The list holds a text once, so removing one older copy is enough: adding B to A, B, C gives
    // B, A, B, C and then B, A, C.
    for (int i = 1; i < GetHistoryCount(); ++i) {
        if (m_entries[static_cast<size_t>(i)] == entry) {
            Remove(i);
            break;
        }
    }
    while (GetHistoryCount() > m_nMaxHistoryItems && GetHistoryCount() > 0)
        Remove(GetHistoryCount() - 1);
    Select(0);
    return 0;
}

void CHistoryCombo::SaveHistory(BOOL addShown)
{
    if (m_strSection.IsEmpty())
        return;
    if (addShown) {
        CString shown = GetShownText();
        shown.Trim(L" ");
        if (!shown.IsEmpty())
            AddToHistory(shown);
    }
    const int written = std::min(GetHistoryCount(), m_nMaxHistoryItems + 1);
    for (int n = 0; n < written; ++n)
        Profile().WriteString(m_strSection, KeyOf(n), m_entries[static_cast<size_t>(n)]);
    // Entries of a longer list saved before.
    for (int n = written; n <= kLastKey; ++n) {
        // With three entries now and six saved before, keys 0 to 2 are rewritten, 3 to 5 are
        // removed and the empty key 6 ends the loop. Left in place, the old keys would be read
        // back as entries.
        if (Profile().GetString(m_strSection, KeyOf(n)).IsEmpty())
            break;
        Profile().WriteString(m_strSection, KeyOf(n), nullptr);
    }
    if (m_bSaveCurrent)
        Profile().WriteString(m_strSection, CurrentKey(), GetShownText());
}

BOOL CHistoryCombo::PreCreateWindow(CREATESTRUCTW& cs)
{
    // A sorted box would place strings by alphabet, and its indexes would no longer match those of
    // m_entries.
    if (!m_bAllowSort)
        cs.style &= ~static_cast<DWORD>(CBS_SORT);
    return CComboBox::PreCreateWindow(cs);
}

BOOL CHistoryCombo::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_DROPDOWN) {
        // Room for a number of items below the box itself.
        CRect rect;
        GetWindowRect(&rect);
        const int itemHeight = static_cast<int>(SendMessage(CB_GETITEMHEIGHT, 0));
        // The height set on a drop-down box includes its list. A box 24 high with a border of 1
        // and ten items of 16 becomes 24 + 2 + 160 = 186.
        const int height = rect.Height() + 2 * ::GetSystemMetrics(SM_CYBORDER) + m_nDroppedItems * itemHeight;
        SetWindowPos(nullptr, 0, 0, rect.Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return CComboBox::OnChildNotify(message, wParam, lParam, pResult);
}
