#pragma once
#include <cstddef>

// MD5 (RFC 1321) of a text as 32 hexadecimal digits into `digest` (at least 33 bytes); an empty or
// missing text gives an empty digest. Digests are secrets: never log them.
void Md5HexDigest(const char* text, char* digest, size_t size, bool upperCase);
// The same for any text, the empty one included; false (digest empty) when `size` < 33 or the
// system's hash is not available.
bool Md5HexOfText(const char* text, char* digest, size_t size, bool upperCase);
