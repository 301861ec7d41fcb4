/*
 * Derives a type and a name of at most 31 characters from a file's own name, its size and its
 * first 92 bytes. IdentifyUpgradeFile zeroes the result, gathers the three and passes them to
 * ApplyRules, where the first matching rule ends the search and the last takes what is left. A
 * file that cannot be opened goes the same way with no head and size zero, so the result is filled
 * even when the answer is false.
 */
#include "upgradefile.h"
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
const size_t kHeadBytes = 92;
const size_t kNameChars = 31;

std::string OwnName(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return std::string();
    // The first call measures and the second converts. With the length given explicitly, no
    // closing zero is counted.
    const int n = WideCharToMultiByte(CP_ACP, 0, name.c_str(), static_cast<int>(name.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, name.c_str(), static_cast<int>(name.size()), &text[0], n, nullptr, nullptr);
    return text;
}

void SetName(UpgradeFileInfo& info, const std::string& name)
{
    memset(info.szName, 0, sizeof info.szName);
    memcpy(info.szName, name.data(), name.size() < kNameChars ? name.size() : kNameChars);
}

// The own name cut to 31 characters, its last four (the extension) replaced by "_" and the size.
// The size keeps every digit: a stem too long for both is shortened instead.
std::string NameWithSize(const std::string& own, uint32_t size)
{
    std::string name = own.substr(0, kNameChars);
    name.resize(name.size() > 4 ? name.size() - 4 : 0);
    const std::string tail = "_" + std::to_string(size);
    // With a size of 12345678 the tail has 9 characters; a stem of 27 would make 36, so it is cut
    // to 22 and the name is exactly 31.
    if (name.size() + tail.size() > kNameChars)
        name.resize(kNameChars - tail.size());
    return name + tail;
}

bool EqualsNoCase(const std::string& a, const char* b) { return a.size() == strlen(b) && _stricmp(a.c_str(), b) == 0; }

// The rules in order; the first that applies fills the information (a name alone may pass one).
void ApplyRules(const std::string& own, const uint8_t* head, DWORD read, uint32_t size, UpgradeFileInfo& info)
{
    uint32_t magic = 0;
    // Read in the machine's byte order: on little-endian Windows, 0x20120905 matches the file
    // bytes 05 09 12 20.
    if (read >= 4)
        memcpy(&magic, head, sizeof magic);
    info.nFileSize = size;

    if (read == kHeadBytes && (magic == 0xc9b3bed6u || magic == 0x20120905u)) {
        info.nFileType = 1;
        SetName(info, NameWithSize(own, size));
        return;
    }
    if (read >= 4 && magic == 0xaabbccddu) {
        info.nFileType = 1;
        size_t n = 0;
        // The name starts at byte 4 and ends at a zero, at 31 characters or at the end of what was
        // read.
        while (n < kNameChars && 4 + n < read && head[4 + n])
            ++n;
        SetName(info, std::string(reinterpret_cast<const char*>(head + 4), n));
        return;
    }
    if (own.size() == 55 && EqualsNoCase(own.substr(0, 8), "KVR3618_") && EqualsNoCase(own.substr(52), ".up")) {
        info.nFileType = 1;
        // Characters 42 to 51 stand just before ".up"; a size of 1000 adds "_1000" to those ten.
        SetName(info, own.substr(42, 10) + "_" + std::to_string(size));
        return;
    }
    if (read >= 8 && ((head[5] == '3' && head[4] == 0x59) || (head[5] == '5' && head[4] == 0x15))) {
        info.nFileType = 3;
        // Eight bytes give 16 digits, and the last sprintf puts its closing zero in the
        // seventeenth place.
        char hex[17];
        for (int i = 0; i < 8; ++i)
            sprintf(hex + 2 * i, "%02x", head[i]);
        SetName(info, std::string(hex, 16));
        return;
    }
    info.nFileType = 3;
    SetName(info, NameWithSize(own, size));
}
}  // namespace

bool IdentifyUpgradeFile(const std::wstring& path, UpgradeFileInfo& info)
{
    memset(&info, 0, sizeof info);
    const std::string own = OwnName(path);
    uint8_t head[kHeadBytes] = {0};
    DWORD read = 0;
    uint32_t size = 0;
    HANDLE file = path.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER length;
        // The size field has 32 bits, so a larger file is reported as 0xFFFFFFFF instead of
        // wrapping to a small number.
        if (GetFileSizeEx(file, &length))
            size = length.QuadPart > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(length.QuadPart);
        if (!ReadFile(file, head, sizeof head, &read, nullptr))
            read = 0;
        CloseHandle(file);
    }
    ApplyRules(own, head, read, size, info);
    // Names pass some rules whatever the file holds: an empty or missing file is never firmware,
    // whichever rule took it.
    return size != 0;
}
