#pragma once
#include <cstdint>
#include <string>

// The settings file (section DISKCONFIG) that every part of the library reads and writes. Without a
// path (before VAULTKEEP_Initialize) reads give the defaults and writes do nothing. Any thread.
class CDiskConfig {
public:
    static constexpr const wchar_t* kSection = L"DISKCONFIG";

    static void SetPath(const std::wstring& path);
    static std::wstring GetPath();

    // The file used when the caller gives none: the user's application-data folder, then appFolder
    // (as given, with its backslashes) and "vaultkeep\", or "\tarnwick\vaultkeep\" without one,
    // then "vaultkeep.ini". The folder is made when missing. Empty without an application-data folder.
    static std::wstring BuildPath(const wchar_t* appFolder);

    // "DISK_D" and the like: the prefix and the upper-case letter.
    static std::wstring LetterKey(const wchar_t* prefix, wchar_t letter);

    // The key is in the file, whatever its value.
    static bool HasKey(const std::wstring& key);
    static int ReadInt(const std::wstring& key, int fallback);
    // The value as written, signed and unbounded ("-1" is -1); the fallback when missing or not a number.
    static int64_t ReadNumber(const std::wstring& key, int64_t fallback);
    // At most `limit` characters; empty when missing.
    static std::wstring ReadText(const std::wstring& key, size_t limit);
    static bool WriteText(const std::wstring& key, const std::wstring& value);
    static bool WriteInt(const std::wstring& key, int value);
};
