/*
 * Reads the saved logins out of the recent list into a vector, lets the SavedLogins functions
 * search or change that copy, and writes it back as a whole when needed. The order of the entries
 * matters, because a search takes the first match.
 */
#include "shell/savedloginlist.h"
#include "crecentfilelist.h"
#include "recentcombo.h"
#include "shell/savedlogins.h"

namespace {
void WipeAll(std::vector<CString>& entries)
{
    for (CString& entry : entries)
        SavedLogins::Wipe(entry);
}
}

std::vector<CString> CSavedLoginList::Entries() const
{
    std::vector<CString> entries;
    if (const CRecentFileList* list = m_list.GetHistory()) {
        for (int i = 0; i < list->GetSize(); ++i) {
            CString entry = (*list)[i];
            if (!entry.IsEmpty())
                entries.push_back(entry);
        }
    }
    return entries;
}

void CSavedLoginList::Put(const std::vector<CString>& entries)
{
    m_list.ClearHistory();
    // The list puts each addition first: add the last one first to keep the order.
    BOOL save = m_list.SetAutoSave(FALSE);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        m_list.AddToHistory(*it);
    // Automatic saving was off during the loop, so the rebuilt list is saved once, when complete.
    m_list.SetAutoSave(save);
    m_list.SaveHistory();
}

void CSavedLoginList::ProtectPlainEntries()
{
    std::vector<CString> saved = Entries();
    // When nothing was plain, the stored list is not rewritten.
    if (SavedLogins::ProtectPlain(saved))
        Put(saved);
    WipeAll(saved);
}

bool CSavedLoginList::Find(LPCWSTR user, LPCWSTR server, CString& password, CString& foundServer) const
{
    std::vector<CString> entries = Entries();
    const bool found = SavedLogins::Find(entries, user, server, password, foundServer);
    WipeAll(entries);
    return found;
}

void CSavedLoginList::Update(LPCWSTR user, LPCWSTR password, LPCWSTR server, bool remember)
{
    std::vector<CString> entries = SavedLogins::RemoveFor(Entries(), user, server);
    CString entry;
    // The old entry is already out at this point, so a login that is not remembered, or whose
    // password cannot be protected, ends up with no entry.
    if (remember && SavedLogins::Make(user, password, server, entry))
        entries.insert(entries.begin(), entry);
    Put(entries);
    WipeAll(entries);
}
