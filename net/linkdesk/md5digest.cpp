/*
 * Turns a text into its 32-digit MD5 hex string through CryptoAPI; Md5HexDigest filters out
 * missing text and leaves the hashing to Md5HexOfText.
 */
#include "md5digest.h"
#include <windows.h>
#include <wincrypt.h>
#include <cstring>

void Md5HexDigest(const char* text, char* digest, size_t size, bool upperCase)
{
    if (!digest || size == 0)
        return;
    digest[0] = '\0';
    // A null or empty text gives an empty digest here, whereas Md5HexOfText would hash it. 33 is
    // 32 digits plus the terminator.
    if (!text || !*text || size < 33)
        return;
    Md5HexOfText(text, digest, size, upperCase);
}

bool Md5HexOfText(const char* text, char* digest, size_t size, bool upperCase)
{
    if (!digest || size < 33)
        return false;
    digest[0] = '\0';
    if (!text)
        text = "";
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    BYTE value[16];
    DWORD length = sizeof value;
    // Each step runs only if the one before it succeeded, so a handle still 0 below was never
    // created.
    bool ok = CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) &&
              CryptCreateHash(provider, CALG_MD5, 0, 0, &hash) &&
              CryptHashData(hash, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(strlen(text)), 0) &&
              CryptGetHashParam(hash, HP_HASHVAL, value, &length, 0) && length == sizeof value;
    if (hash)
        CryptDestroyHash(hash);
    if (provider)
        CryptReleaseContext(provider, 0);
    if (!ok)
        return false;
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // High half first: a byte 0x3A becomes "3a".
        digest[2 * i] = digits[value[i] >> 4];
        digest[2 * i + 1] = digits[value[i] & 15];
    }
    digest[32] = '\0';
    SecureZeroMemory(value, sizeof value);
    return true;
}
