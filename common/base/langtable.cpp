/*
 * Answers text lookups by id from one profile file at a time, remembering found texts in m_cache.
 * SetLanguageFile must have accepted a path before Lookup can find anything, and m_lock covers the
 * path together with both containers, so a lookup never mixes two files.
 */
#include "langtable.h"
#include <windows.h>
#include <cstdio>
#include "logwriter.h"

namespace {
CLangTable* g_pTable = nullptr;
const std::wstring kSection = L"STRING";
}

CLangTable* CLangTable::GetInstance()
{
    if (!g_pTable)
        g_pTable = new CLangTable();
    return g_pTable;
}

void CLangTable::ReleaseInstance()
{
    delete g_pTable;
    g_pTable = nullptr;
}

bool CLangTable::SetLanguageFile(const wchar_t* path)
{
    if (!path)
        return false;
    CAutoLock guard(&m_lock);
    if (m_path == path)
        return false;
    // Opened only to prove that it can be read; the lookups go through the profile call.
    HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(f);
    m_path = path;
    // Both belong to the old file: kept, they would return its texts and silence the log for the
    // new one.
    m_cache.clear();
    m_missing.clear();
    return true;
}

bool CLangTable::Lookup(int id, std::wstring& text)
{
    std::wstring missingFrom;
    {
        CAutoLock guard(&m_lock);
        auto it = m_cache.find(id);
        if (it != m_cache.end()) {
            text = it->second;
            return true;
        }
        if (m_path.empty())
            return false;
        wchar_t key[16];
        _snwprintf(key, 16, L"%d", id);
        key[15] = 0;
        wchar_t value[260] = {};
        // The profile read keeps at most 258 characters of a longer value.
        GetPrivateProfileStringW(kSection.c_str(), key, L"", value, 259, m_path.c_str());
        value[258] = 0;
        if (value[0]) {
            text = value;
            m_cache.emplace(id, text);
            return true;
        }
        // insert reports true only the first time, so a second miss on id 12 logs nothing, yet the
        // file is read again.
        if (m_missing.insert(id).second)
            missingFrom = m_path;
    }
    // Outside the table lock: the writer takes its own.
    if (!missingFrom.empty())
        CLogWriter::GetInstance()->Write(kMissingLogLevel, L"no language text %d in %s", id, missingFrom.c_str());
    return false;
}

std::wstring CLangTable::GetString(int id)
{
    std::wstring text;
    Lookup(id, text);
    return text;
}

std::wstring CLangTable::GetLanguageFile()
{
    CAutoLock guard(&m_lock);
    return m_path;
}
