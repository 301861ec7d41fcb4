/*
 * Looks texts up by number in an ini file whose path is shared between threads under a lock.
 * SetLanguage accepts a bare file name and builds the path; Text asks for the current path on each
 * call, so a new language applies from the next lookup.
 */
#include "geotexts.h"
#include <windows.h>
#include "geomodule.h"
#include "lock.h"

namespace {
CLock g_lock;
std::wstring g_file;
}  // namespace

bool GeoTexts::SetLanguage(const std::wstring& name)
{
    if (name.empty() || name.size() > 64 || name.find(L"..") != std::wstring::npos ||
        name.find_first_of(L"\\/:") != std::wstring::npos)
        return false;
    for (wchar_t c : name)
        if (c < 32)
            return false;
    const std::wstring folder = GeoboardFolder();
    if (folder.empty())
        return false;
    SetLanguageFile(folder + L"Language\\" + name);
    return true;
}

void GeoTexts::SetLanguageFile(const std::wstring& path)
{
    CAutoLock guard(&g_lock);
    g_file = path;
}

std::wstring GeoTexts::Text(int id, const wchar_t* fallback)
{
    std::wstring file;
    {
        // The path is copied so that the file is read without holding the lock.
        CAutoLock guard(&g_lock);
        file = g_file;
    }
    if (!file.empty()) {
        wchar_t key[16], text[256] = {};
        _snwprintf(key, 16, L"%d", id);
        key[15] = 0;
        // An entry that is present but empty also returns 0 and gets the fallback.
        if (GetPrivateProfileStringW(L"STRING", key, L"", text, 256, file.c_str()) > 0)
            return text;
    }
    return fallback ? fallback : L"";
}
