/*
 * Loads, stores and checks the network drive settings kept per drive letter in the disk
 * configuration. Read and Write share the same four keys and length limits, and the password
 * passes through the protect and unprotect helpers on its way. Neither runs the checks: IsSafe is
 * a separate call on the loaded fields, and RemoteName joins address and share as they are.
 */
#include "netdiskentry.h"
#include <cwctype>
#include "diskconfig.h"
#include "protectedtext.h"

namespace {
const size_t kUserChars = 31;
const size_t kPasswordChars = 31;
const size_t kAddressChars = 15;
const size_t kShareChars = 31;
// A protected password is far longer than a plain one may be.
const size_t kProtectedChars = 4096;
}  // namespace

bool NetDiskEntry::Read(wchar_t letter)
{
    user = CDiskConfig::ReadText(CDiskConfig::LetterKey(L"DISKNETUSER_", letter), kUserChars);
    address = CDiskConfig::ReadText(CDiskConfig::LetterKey(L"DISKNETIP_", letter), kAddressChars);
    share = CDiskConfig::ReadText(CDiskConfig::LetterKey(L"DISKNETNAME_", letter), kShareChars);
    std::wstring stored = CDiskConfig::ReadText(CDiskConfig::LetterKey(L"DISKNETPSW_", letter), kProtectedChars);
    password.clear();
    if (!UnprotectHexText(stored, password)) {
        // An older file holds the password itself.
        password = stored.substr(0, kPasswordChars);
        std::wstring hex;
        // An empty password is not written back. If protection fails, the stored text stays as it
        // was and the password still serves this read.
        if (!password.empty() && ProtectTextToHex(password, hex))
            CDiskConfig::WriteText(CDiskConfig::LetterKey(L"DISKNETPSW_", letter), hex);
    }
    return !user.empty() && !password.empty() && !address.empty() && !share.empty();
}

bool NetDiskEntry::Write(wchar_t letter) const
{
    // Stays empty for an empty password, so that key is written as empty text. A failed protection
    // returns before any key is touched.
    std::wstring hex;
    if (!password.empty() && !ProtectTextToHex(password.substr(0, kPasswordChars), hex))
        return false;
    bool written = CDiskConfig::WriteText(CDiskConfig::LetterKey(L"DISKNETUSER_", letter), user.substr(0, kUserChars));
    // &= and not &&, so one failed write does not keep the later keys from being tried.
    written &= CDiskConfig::WriteText(CDiskConfig::LetterKey(L"DISKNETPSW_", letter), hex);
    written &= CDiskConfig::WriteText(CDiskConfig::LetterKey(L"DISKNETIP_", letter), address.substr(0, kAddressChars));
    written &= CDiskConfig::WriteText(CDiskConfig::LetterKey(L"DISKNETNAME_", letter), share.substr(0, kShareChars));
    return written;
}

bool NetDiskEntry::IsSafe() const { return IsHostOrIPv4(address) && IsPlainShare(share); }

bool NetDiskEntry::IsHostOrIPv4(const std::wstring& address)
{
    if (address.empty() || address.front() == L'.' || address.back() == L'.' || address.front() == L'-')
        return false;
    bool allDigitsAndDots = true;
    // Characters since the last dot; zero at a dot means two dots in a row, as in "a..b".
    size_t label = 0;
    for (size_t i = 0; i < address.size(); ++i) {
        wchar_t c = address[i];
        if (c == L'.') {
            if (label == 0)
                return false;
            label = 0;
            continue;
        }
        // iswalnum depends on the locale and may accept accented letters, so the range is tested
        // as well.
        bool ascii = c < 128;
        if (!ascii || !(std::iswalnum(c) || c == L'-'))
            return false;
        if (!std::iswdigit(c))
            allDigitsAndDots = false;
        ++label;
    }
    if (!allDigitsAndDots)
        return true;
    // Only digits: it must be a whole IPv4 text.
    int parts = 0;
    size_t start = 0;
    for (;;) {
        size_t end = address.find(L'.', start);
        std::wstring part = address.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (part.empty() || part.size() > 3 || std::stoi(part) > 255)
            return false;
        ++parts;
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return parts == 4;
}

bool NetDiskEntry::IsPlainShare(const std::wstring& share)
{
    if (share.empty() || share.find_first_of(L"\\/:") != std::wstring::npos || share.find(L"..") != std::wstring::npos)
        return false;
    for (wchar_t c : share)
        if (c < 32)
            return false;
    return true;
}
