#pragma once
#include <windows.h>
#include "cstring.h"

class CComboBox;

// Which language the client speaks: Lang.ini of the program (the offered languages) and the user's
// copy (the choice). The name is resolved once at start-up; a new choice applies at the next start.
class CLangConfig {
public:
    CLangConfig() = default;

    static CLangConfig& GetInstance();

    // Both folders: the user data folder without, the program folder with a trailing backslash.
    // The user's Lang.ini is seeded from the program's when missing.
    void Init(LPCWSTR userDataFolder, LPCWSTR programFolder);
    // Keeps the name and gives the language file: program folder + "Language\" + name.
    CString ResolveLanguageFile();
    CString GetLanguageName() const { return m_strName; }
    int GetLanguageIndex();
    void SetLanguageIndex(int index);
    void FillLanguageCombo(CComboBox& combo);
    // program folder + "MDVRConfig\" + sub folder + "\" + language name.
    CString GetPluginLanguagePath(LPCWSTR subFolder);
    CString GetUserLangIniPath() const { return m_strUserIni; }

private:
    CString m_strUserIni;
    CString m_strName;
    CString m_strProgramIni;
    CString m_strProgramFolder;
};
