/*
 * Reads and writes profile values in one file, treating an empty path as no file at all. WriteInt
 * formats its number and goes through WriteText, which holds the path check for both.
 */
#include "core/configfile.h"
#include <string>

int CConfigFile::ReadInt(LPCWSTR section, LPCWSTR key, int defaultValue) const
{
    if (m_strPath.IsEmpty())
        return defaultValue;
    return static_cast<int>(GetPrivateProfileIntW(section, key, defaultValue, m_strPath));
}

void CConfigFile::WriteInt(LPCWSTR section, LPCWSTR key, int value)
{
    wchar_t text[16];
    _snwprintf(text, 16, L"%d", value);
    text[15] = 0;
    WriteText(section, key, text);
}

CString CConfigFile::ReadText(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, DWORD chars) const
{
    if (m_strPath.IsEmpty())
        return defaultValue;
    // chars must be at least 1, because the last element is written below.
    std::wstring text(chars, L'\0');
    GetPrivateProfileStringW(section, key, defaultValue, &text[0], chars, m_strPath);
    text[chars - 1] = 0;
    return CString(text.c_str());
}

void CConfigFile::WriteText(LPCWSTR section, LPCWSTR key, LPCWSTR value)
{
    // A null value becomes empty text, since WritePrivateProfileStringW deletes the key when given
    // null.
    if (!m_strPath.IsEmpty())
        WritePrivateProfileStringW(section, key, value ? value : L"", m_strPath);
}
