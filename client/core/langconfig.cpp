/*
 * Finds the client's language through two INI files: the combo's entries come from the program's
 * copy, the chosen index and its file name from the user's. Init must run first, since it sets the
 * paths the other methods use. ResolveLanguageFile then stores the name that GetPluginLanguagePath
 * builds on; SetLanguageIndex writes the file and leaves that name alone.
 */
#include "core/langconfig.h"
#include "ccombobox.h"
#include "paths.h"

namespace {
const DWORD kTextChars = 260;

CString ReadText(LPCWSTR section, LPCWSTR key, LPCWSTR file)
{
    wchar_t text[kTextChars] = {};
    GetPrivateProfileStringW(section, key, L"", text, kTextChars, file);
    text[kTextChars - 1] = 0;
    return text;
}
}

CLangConfig& CLangConfig::GetInstance()
{
    static CLangConfig config;
    return config;
}

void CLangConfig::Init(LPCWSTR userDataFolder, LPCWSTR programFolder)
{
    m_strProgramFolder = programFolder;
    m_strUserIni = CString(userDataFolder) + L"\\Lang.ini";
    m_strProgramIni = m_strProgramFolder + L"Lang.ini";
    // TRUE makes the copy fail rather than overwrite an existing user file.
    if (!FileExists(m_strUserIni))
        CopyFileW(m_strProgramIni, m_strUserIni, TRUE);
}

CString CLangConfig::ResolveLanguageFile()
{
    // This switch of the program's file wins over the user's stored index.
    if (GetPrivateProfileIntW(L"CONFIG", L"OnlyEnglish", 0, m_strProgramIni) != 0) {
        m_strName = L"english";
    } else {
        wchar_t key[24];
        _snwprintf(key, 24, L"FILE%d", GetLanguageIndex());
        key[23] = 0;
        m_strName = ReadText(L"FILE_NAME", key, m_strUserIni);
    }
    return m_strProgramFolder + L"Language\\" + m_strName;
}

int CLangConfig::GetLanguageIndex()
{
    return static_cast<int>(GetPrivateProfileIntW(L"LANGUAGE", L"CUR_LANG", 0, m_strUserIni));
}

void CLangConfig::SetLanguageIndex(int index)
{
    wchar_t text[16];
    _snwprintf(text, 16, L"%d", index);
    text[15] = 0;
    WritePrivateProfileStringW(L"LANGUAGE", L"CUR_LANG", text, m_strUserIni);
}

void CLangConfig::FillLanguageCombo(CComboBox& combo)
{
    combo.ResetContent();
    int current = GetLanguageIndex();
    int count = static_cast<int>(GetPrivateProfileIntW(L"LANGUAGE", L"COUNT", 1, m_strProgramIni));
    // Names are shown in the current language: index 2 reads NAME0, NAME1 and so on from [LANG2].
    wchar_t section[24];
    _snwprintf(section, 24, L"LANG%d", current);
    section[23] = 0;
    for (int i = 0; i < count; ++i) {
        wchar_t key[24];
        _snwprintf(key, 24, L"NAME%d", i);
        key[23] = 0;
        combo.AddString(ReadText(section, key, m_strProgramIni));
    }
    // Positions serve as language indexes, so the entries must stay in the order they were added.
    combo.SetCurSel(current);
}

CString CLangConfig::GetPluginLanguagePath(LPCWSTR subFolder)
{
    CString path;
    path.Format(L"%s%s%s\\%s", static_cast<LPCWSTR>(m_strProgramFolder), L"MDVRConfig\\", subFolder,
                static_cast<LPCWSTR>(m_strName));
    return path;
}
