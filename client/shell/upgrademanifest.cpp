#include "upgrademanifest.h"
#include <windows.h>
#include <cstdlib>
#include <vector>

namespace {
std::string ReadText(const std::string& path, const char* section, const char* key, DWORD size)
{
    std::vector<char> text(size + 1, 0);
    GetPrivateProfileStringA(section, key, "", text.data(), size + 1, path.c_str());
    return std::string(text.data());
}

std::string WideToAnsiPath(const std::wstring& path)
{
    int bytes = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(bytes > 0 ? bytes : 1, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, &ansi[0], bytes, nullptr, nullptr);
    ansi.resize(strlen(ansi.c_str()));
    return ansi;
}
}

void CUpgradeManifest::Load(const wchar_t* folder)
{
    m_strFolder = folder ? folder : L"";
    m_strPath = m_strFolder + L"upgrade.ini";
    m_modules.clear();
    std::string path = WideToAnsiPath(m_strPath);
    m_strVersion = ReadText(path, "PRODUCT", "VERSION", 31);
    m_strSha1 = ReadText(path, "PRODUCT", "SHA1", 127);
    m_strKeyModule = ReadText(path, "PRODUCT", "KEY_MODULE", 31);

    // The list fills the buffer when the profile function answers size - 2: grow and read again.
    std::vector<char> names;
    DWORD size = 4096, got = 0;
    for (;;) {
        names.assign(size, 0);
        got = GetPrivateProfileSectionNamesA(names.data(), size, path.c_str());
        if (got != size - 2)
            break;
        size += 4096;
    }
    for (const char* p = names.data(); p < names.data() + got && *p; p += strlen(p) + 1) {
        std::string name(p, strnlen(p, 31));
        if (name == "PRODUCT" || m_modules.count(name))
            continue;
        Module module;
        module.strName = name;
        module.strVersion = ReadText(path, name.c_str(), "VERSION", 127);
        module.strPath = ReadText(path, name.c_str(), "PATH", 127);
        module.strSha1 = ReadText(path, name.c_str(), "SHA1", 127);
        module.nFileLength = static_cast<int>(GetPrivateProfileIntA(name.c_str(), "FILE_LENGTH", 0, path.c_str()));
        m_modules.emplace(name, module);
    }
}

int CUpgradeManifest::GetVersion() const
{
    if (m_strVersion.empty() || m_strVersion[0] < '0' || m_strVersion[0] > '9')
        return 0;
    return static_cast<int>(strtol(m_strVersion.c_str(), nullptr, 10));
}
