/*
 * Keeps a fixed number of texts in a vector whose size is set by the constructor; an empty text
 * marks a free place. ReadList and WriteList move the whole vector from and to one profile
 * section, so a change made by Add or Remove is not saved until WriteList runs.
 */
#include "crecentfilelist.h"
#include "cwinapp.h"

CRecentFileList::CRecentFileList(UINT start, LPCWSTR section, LPCWSTR entryFormat, int size, int maxDisplayLength)
    : m_arrNames(size > 0 ? static_cast<size_t>(size) : 0), m_strSectionName(section), m_strEntryFormat(entryFormat),
      m_nStart(start), m_nMaxDisplayLength(maxDisplayLength)
{
}

CRecentFileList::~CRecentFileList() {}

CString CRecentFileList::operator[](int index) const
{
    if (index < 0 || index >= GetSize())
        return CString();
    return m_arrNames[static_cast<size_t>(index)];
}

CString CRecentFileList::EntryName(int index) const
{
    CString name;
    name.Format(m_strEntryFormat, static_cast<int>(m_nStart) + index);
    return name;
}

void CRecentFileList::Add(LPCWSTR name)
{
    if (!name || m_arrNames.empty())
        return;
    // Copied before the shift, so name may point into an entry of this very list.
    CString text(name);
    // The place to shift into: the equal entry, else the last one (which falls out).
    size_t last = m_arrNames.size() - 1;
    for (size_t i = 0; i < m_arrNames.size(); ++i) {
        if (!m_arrNames[i].IsEmpty() && m_arrNames[i].CompareNoCase(text) == 0) {
            last = i;
            break;
        }
    }
    // Adding B to A, B, C gives last = 1: A moves to place 1, B goes to place 0 and C stays.
    for (size_t i = last; i > 0; --i)
        m_arrNames[i] = m_arrNames[i - 1];
    m_arrNames[0] = text;
}

void CRecentFileList::Remove(int index)
{
    if (index < 0 || index >= GetSize())
        return;
    m_arrNames.erase(m_arrNames.begin() + index);
    // Refills the freed place, because the vector's size is the capacity that GetSize reports.
    m_arrNames.push_back(CString());
}

void CRecentFileList::ReadList()
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return;
    for (int i = 0; i < GetSize(); ++i)
        m_arrNames[static_cast<size_t>(i)] = pApp->GetProfileString(m_strSectionName, EntryName(i), L"");
}

void CRecentFileList::WriteList()
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return;
    // Deleting first also drops the entries of places that are empty now, which the loop skips.
    pApp->DeleteProfileSection(m_strSectionName);
    for (int i = 0; i < GetSize(); ++i) {
        const CString& name = m_arrNames[static_cast<size_t>(i)];
        if (!name.IsEmpty())
            pApp->WriteProfileString(m_strSectionName, EntryName(i), name);
    }
}
