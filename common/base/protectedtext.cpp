/*
 * Encrypts text with the Windows data protection calls and writes the result as hexadecimal
 * digits, and reverses both steps. The encrypted bytes are the UTF-16 units without a terminator,
 * so the text length comes back from the size of the decrypted block.
 */
#include "protectedtext.h"
#include <windows.h>
#include <wincrypt.h>
#include <vector>

namespace {
int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}
}

bool ProtectTextToHex(const std::wstring& plain, std::wstring& hex)
{
    hex.clear();
    // Empty text succeeds with empty hex, but UnprotectHexText returns false for empty hex, so a
    // caller has to treat an empty setting on its own.
    if (plain.empty())
        return true;
    DATA_BLOB in{static_cast<DWORD>(plain.size() * sizeof(wchar_t)),
                 reinterpret_cast<BYTE*>(const_cast<wchar_t*>(plain.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    hex.reserve(out.cbData * 2);
    for (DWORD i = 0; i < out.cbData; ++i) {
        // High half first: byte 0xAF becomes "AF", which UnprotectHexText turns back into 10 * 16
        // + 15 = 175.
        hex.push_back(kDigits[out.pbData[i] >> 4]);
        hex.push_back(kDigits[out.pbData[i] & 15]);
    }
    LocalFree(out.pbData);
    return true;
}

bool UnprotectHexText(const std::wstring& hex, std::wstring& plain)
{
    if (hex.empty() || hex.size() % 2)
        return false;
    std::vector<BYTE> bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = static_cast<BYTE>(hi * 16 + lo);
    }
    DATA_BLOB in{static_cast<DWORD>(bytes.size()), bytes.data()};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    plain.assign(reinterpret_cast<const wchar_t*>(out.pbData), out.cbData / sizeof(wchar_t));
    // Wipes the decrypted copy before its memory goes back to the system.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return true;
}
