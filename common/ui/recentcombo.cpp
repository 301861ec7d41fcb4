/*
 * Gives a combo box a list of recent entries that is kept under a settings section. A
 * CRecentFileList holds the names; it takes section, entry format and size when it is made, so a
 * change to one of them means building a new list and carrying the names over. Section and format
 * must both be set before anything can be loaded, added or saved. The combo's own items change
 * only in RefillFromHistory.
 */
#include "recentcombo.h"
#include <vector>
#include "crecentfilelist.h"

namespace {
// One "%d" and no other conversion: the format is filled with the entry number alone.
bool IsEntryFormat(const CString& text)
{
    // "File%d" passes, and so does "%%%d", since a doubled percent sign is plain text. "%5d",
    // "%d%d" and a lone percent sign at the end are refused.
    int numbers = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] != L'%')
            continue;
        if (i + 1 < text.GetLength() && text[i + 1] == L'%')
            ++i;
        else if (i + 1 < text.GetLength() && text[i + 1] == L'd')
            ++numbers, ++i;
        else
            return false;
    }
    return numbers == 1;
}
}  // namespace

CRecentCombo::CRecentCombo()
    : m_pHistory(nullptr), m_nMaxHistory(10), m_bSaveOnDestroy(TRUE), m_bSaveAfterAdd(FALSE), m_bRefillAfterAdd(FALSE),
      m_bRebuildNeeded(FALSE)
{
}

CRecentCombo::~CRecentCombo()
{
    // Saving needs the list, so it comes before the delete; with no list or no settings it does
    // nothing.
    if (m_bSaveOnDestroy)
        SaveHistory();
    delete m_pHistory;
}

bool CRecentCombo::IsConfigured() const
{
    return m_nMaxHistory > 0 && IsEntryFormat(m_strEntryFormat) && !m_strSection.IsEmpty();
}

bool CRecentCombo::RebuildHistory()
{
    if (!IsConfigured())
        return false;
    std::vector<CString> names;
    if (m_pHistory) {
        // A smaller maximum keeps the names at the front, the newest ones.
        int keep = m_pHistory->GetSize() < m_nMaxHistory ? m_pHistory->GetSize() : m_nMaxHistory;
        for (int i = 0; i < keep; ++i)
            names.push_back((*m_pHistory)[i]);
        delete m_pHistory;
        m_pHistory = nullptr;
    }
    m_pHistory = new CRecentFileList(1, m_strSection, m_strEntryFormat, m_nMaxHistory, 30);
    // Add puts a name at the front, so the names go in from oldest to newest: a, b, c is added as
    // c, b, a and reads a, b, c again.
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        if (!it->IsEmpty())
            m_pHistory->Add(*it);
    m_bRebuildNeeded = FALSE;
    return true;
}

void CRecentCombo::SetHistorySection(LPCWSTR section)
{
    m_strSection = section ? section : L"";
    m_bRebuildNeeded = TRUE;
}

void CRecentCombo::SetHistoryEntryFormat(LPCWSTR format)
{
    CString text = format ? format : L"";
    if (!IsEntryFormat(text))
        return;
    m_strEntryFormat = text;
    m_bRebuildNeeded = TRUE;
}

// Returns the former maximum, 0 when there was no list yet, or -1 on failure. Without a section
// and format it returns -1 too, but the new maximum is kept for the list made later.
int CRecentCombo::SetMaxHistory(int count)
{
    if (count <= 0)
        return -1;
    bool existed = m_pHistory != nullptr;
    int previous = m_nMaxHistory;
    m_nMaxHistory = count;
    if (!RebuildHistory())
        return -1;
    return existed ? previous : 0;
}

BOOL CRecentCombo::SetAutoSave(BOOL save)
{
    BOOL old = m_bSaveAfterAdd;
    m_bSaveAfterAdd = save;
    return old;
}

BOOL CRecentCombo::SetRefillOnAdd(BOOL refill)
{
    BOOL old = m_bRefillAfterAdd;
    m_bRefillAfterAdd = refill;
    return old;
}

BOOL CRecentCombo::LoadHistory()
{
    if (!RebuildHistory())
        return FALSE;
    m_pHistory->ReadList();
    return TRUE;
}

BOOL CRecentCombo::SaveHistory()
{
    if (!m_pHistory || !IsConfigured())
        return FALSE;
    // A section or format changed since the list was made takes effect here, so the names are
    // written under the new settings.
    if (m_bRebuildNeeded && !RebuildHistory())
        return FALSE;
    m_pHistory->WriteList();
    return TRUE;
}

BOOL CRecentCombo::AddToHistory(LPCWSTR text)
{
    if (!m_pHistory && !RebuildHistory())
        return FALSE;
    m_pHistory->Add(text ? text : L"");
    if (m_bRefillAfterAdd)
        RefillFromHistory();
    if (m_bSaveAfterAdd)
        SaveHistory();
    return TRUE;
}

void CRecentCombo::ClearHistory()
{
    if (!m_pHistory)
        return;
    // Going from the end down, a removal does not shift the entries still to be visited. The
    // stored history stays until the next save.
    for (int i = m_pHistory->GetSize() - 1; i >= 0; --i)
        m_pHistory->Remove(i);
}

void CRecentCombo::RefillFromHistory()
{
    if (!IsWindow())
        return;
    CString kept;
    // CB_RESETCONTENT also empties the edit part, so its text is saved here and put back at the
    // end.
    GetWindowText(kept);
    SendMessage(CB_RESETCONTENT);
    if (m_pHistory) {
        for (int i = 0; i < m_pHistory->GetSize(); ++i) {
            CString name = (*m_pHistory)[i];
            if (name.IsEmpty())
                continue;
            // Only the part after the last backslash is shown: "C:\rec\a.avi" appears as "a.avi",
            // while the history keeps the whole name.
            int slash = name.ReverseFind(L'\\');
            CString shown = slash >= 0 ? name.Mid(slash + 1) : name;
            if (SendMessage(CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(shown.GetString())) ==
                CB_ERR)
                SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.GetString()));
        }
    }
    SetWindowText(kept);
}
