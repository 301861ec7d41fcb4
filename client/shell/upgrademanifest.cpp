/*
 * Loads upgrade.ini from a given folder into the product's version, hash and key module, plus a
 * map of modules keyed by section name. Load fills all of it and clears the earlier modules first,
 * so one object can be loaded again. GetVersion works on the text that Load stored and does not
 * touch the disk.
 */
#include "shell/upgrademanifest.h"
#include <windows.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
std::wstring Wide(const char* text)
{
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(size > 0 ? static_cast<size_t>(size) : 1, L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], size);
    // The converted size counts the terminating null, so the string is cut back to its text.
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

std::string Ansi(const wchar_t* text)
{
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(bytes > 0 ? static_cast<size_t>(bytes) : 1, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, text, -1, &ansi[0], bytes, nullptr, nullptr);
    ansi.resize(strlen(ansi.c_str()));
    return ansi;
}

// The manifest is read through the wide profile calls: the program folder's name may hold letters the
// ANSI code page lacks. Its texts are kept in the ANSI code page, as the upgrade exchanges them.
std::string ReadText(const std::wstring& path, const char* section, const char* key, DWORD size)
{
    // The limit counts wide characters, so the ANSI result can have more bytes than size in a
    // double-byte code page.
    std::vector<wchar_t> text(size + 1, 0);
    GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), L"", text.data(), size + 1, path.c_str());
    return Ansi(text.data());
}
}

// The folder must be a full path ending in a separator, because the file name is appended as is
// and the profile calls look for a bare name in the Windows directory.
void CUpgradeManifest::Load(const wchar_t* folder)
{
    m_strFolder = folder ? folder : L"";
    m_strPath = m_strFolder + L"upgrade.ini";
    m_modules.clear();
    const std::wstring& path = m_strPath;
    m_strVersion = ReadText(path, "PRODUCT", "VERSION", 31);
    m_strSha1 = ReadText(path, "PRODUCT", "SHA1", 127);
    m_strKeyModule = ReadText(path, "PRODUCT", "KEY_MODULE", 31);

    // The list fills the buffer when the profile function answers size - 2: grow and read again.
    std::vector<wchar_t> names;
    DWORD size = 4096, got = 0;
    for (;;) {
        names.assign(size, 0);
        got = GetPrivateProfileSectionNamesW(names.data(), size, path.c_str());
        if (got != size - 2)
            break;
        size += 4096;
    }
    for (const wchar_t* p = names.data(); p < names.data() + got && *p; p += wcslen(p) + 1) {
        const std::string full = Ansi(p);
        std::string name(full.c_str(), strnlen(full.c_str(), 31));
        // Of sections whose names agree in their first 31 bytes, the first one is kept.
        if (name == "PRODUCT" || m_modules.count(name))
            continue;
        Module module;
        module.strName = name;
        module.strVersion = ReadText(path, name.c_str(), "VERSION", 127);
        module.strPath = ReadText(path, name.c_str(), "PATH", 127);
        module.strSha1 = ReadText(path, name.c_str(), "SHA1", 127);
        module.nFileLength =
            static_cast<int>(GetPrivateProfileIntW(Wide(name.c_str()).c_str(), L"FILE_LENGTH", 0, path.c_str()));
        m_modules.emplace(name, module);
    }
}

int CUpgradeManifest::GetVersion() const
{
    // Rejects the leading blanks and signs strtol would accept: "12.3" gives 12, "-5" gives 0.
    if (m_strVersion.empty() || m_strVersion[0] < '0' || m_strVersion[0] > '9')
        return 0;
    return static_cast<int>(strtol(m_strVersion.c_str(), nullptr, 10));
}
