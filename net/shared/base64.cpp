/*
 * Encodes bytes as Base64 text, turning each three bytes into four characters and padding a
 * shorter tail to a full group.
 */
#include "base64.h"
#include <new>

char* Base64Encode(const void* bytes, uint32_t length)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (!bytes)
        return nullptr;
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters. The 64-bit sum
    // cannot wrap for a large length.
    const uint64_t chars = (static_cast<uint64_t>(length) + 2) / 3 * 4;
    char* out = new (std::nothrow) char[chars + 1];
    if (!out)
        return nullptr;
    char* o = out;
    uint32_t i = 0;
    for (; i + 3 <= length; i += 3) {
        uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    if (length - i == 1) {
        // Eight bits fill two characters, the second completed with zero bits: 0x4D becomes TQ==.
        uint32_t v = in[i] << 16;
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = '=';
        *o++ = '=';
    } else if (length - i == 2) {
        // Sixteen bits fill three characters: 0x4D 0x61 becomes TWE=.
        uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = '=';
    }
    *o = 0;
    return out;
}
