#pragma once
#include <map>
#include <string>

// upgrade.ini of the program folder (ANSI profile functions), as the installer and the Upgrade
// program keep it. The client acts on the product version only; the rest is kept as read.
class CUpgradeManifest {
public:
    struct Module {
        std::string strName;
        std::string strVersion;
        std::string strPath;
        std::string strSha1;
        int nFileLength = 0;
    };

    // The folder ends with a backslash. A missing file gives an empty manifest.
    void Load(const wchar_t* folder);
    // [PRODUCT] VERSION as a decimal number: its leading digits, 0 without any.
    int GetVersion() const;
    const std::string& GetVersionText() const { return m_strVersion; }
    const std::string& GetSha1() const { return m_strSha1; }
    const std::string& GetKeyModule() const { return m_strKeyModule; }
    const std::map<std::string, Module>& GetModules() const { return m_modules; }

private:
    std::string m_strVersion;
    std::string m_strSha1;
    std::string m_strKeyModule;
    std::wstring m_strFolder;
    std::wstring m_strPath;
    std::map<std::string, Module> m_modules;
};
