#pragma once
#include <windows.h>
#include "cstring.h"

// config.ini of the user data folder, read and written through the UTF-16 profile functions. Before
// a path is set every read gives its default and every write is dropped.
class CConfigFile {
public:
    void SetPath(const CString& path) { m_strPath = path; }
    const CString& GetPath() const { return m_strPath; }

    int ReadInt(LPCWSTR section, LPCWSTR key, int defaultValue) const;
    void WriteInt(LPCWSTR section, LPCWSTR key, int value);
    // Texts are read into chars characters, terminator included.
    CString ReadText(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue = L"", DWORD chars = 260) const;
    void WriteText(LPCWSTR section, LPCWSTR key, LPCWSTR value);

private:
    CString m_strPath;
};
