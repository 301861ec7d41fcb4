#pragma once
#include <vector>
#include "cstring.h"

// Most recent first, at most `size` texts, kept in a section of the application's profile
// (AfxGetApp()). Texts are stored exactly as given: no path rewriting and no length cut, because
// callers keep other texts than paths in it (server names, encrypted saved logins).
class CRecentFileList {
public:
    // entryFormat holds one %d, filled with start, start + 1, ... to name the profile entries.
    CRecentFileList(UINT start, LPCWSTR section, LPCWSTR entryFormat, int size, int maxDisplayLength = 30);
    virtual ~CRecentFileList();

    int GetSize() const { return static_cast<int>(m_arrNames.size()); }
    // Empty for a free place or an index out of range.
    CString operator[](int index) const;
    // An equal entry (ignoring case) is removed; the others move down; the oldest falls out when full.
    virtual void Add(LPCWSTR name);
    virtual void Remove(int index);
    // Every entry from the profile; an empty text where an entry is missing.
    virtual void ReadList();
    // Deletes the profile section, then writes each non-empty entry.
    virtual void WriteList();

protected:
    CString EntryName(int index) const;

    std::vector<CString> m_arrNames;
    CString m_strSectionName;
    CString m_strEntryFormat;
    UINT m_nStart;
    int m_nMaxDisplayLength;
};
