#pragma once
#include <cstdint>

// Standard alphabet, '=' padding, no line breaks. A new[] zero-terminated text (free with delete[]);
// null for a null input, an empty text for zero bytes.
char* Base64Encode(const void* bytes, uint32_t length);
