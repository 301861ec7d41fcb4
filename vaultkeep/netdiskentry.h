#pragma once
#include <string>

// The stored network drive of one letter (the DISKNET keys) and the checks that keep stored texts
// from naming anything but \\<host or IPv4>\<share>.
struct NetDiskEntry {
    std::wstring user;
    std::wstring password;  // plain, never logged
    std::wstring address;
    std::wstring share;

    // Reads the four keys of the letter; a password stored in the clear is written back protected.
    // False when any key is empty.
    bool Read(wchar_t letter);
    // Writes the four keys, the password protected; false when the file refused or protection failed.
    bool Write(wchar_t letter) const;
    // A host name or IPv4 text, and a share name without separators, colons or "..".
    bool IsSafe() const;
    std::wstring RemoteName() const { return L"\\\\" + address + L"\\" + share; }

    static bool IsHostOrIPv4(const std::wstring& address);
    static bool IsPlainShare(const std::wstring& share);
};
