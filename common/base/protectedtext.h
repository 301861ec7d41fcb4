#pragma once
#include <string>

// Secrets kept in settings files: encrypted for the current Windows account (CryptProtectData) and
// written as upper-case hexadecimal text.
// Empty text stays empty; false when the system refuses.
bool ProtectTextToHex(const std::wstring& plain, std::wstring& hex);
// False, `plain` untouched, when the text is not hexadecimal or does not decrypt for this account.
bool UnprotectHexText(const std::wstring& hex, std::wstring& plain);
