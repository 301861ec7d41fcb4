#pragma once
#include <cstddef>

// Narrow text with a shared, reference-counted buffer. GetString never returns null.
class CAnsiString {
public:
    CAnsiString();
    CAnsiString(const char* text);
    CAnsiString(const CAnsiString& other);
    CAnsiString& operator=(const CAnsiString& other);
    ~CAnsiString();

    // printf-style; the buffer is made as large as the result, so nothing is cut.
    void Format(const char* format, ...);
    const char* GetString() const { return m_pText; }
    size_t GetLength() const;
    // Replaces every occurrence of one character by another, unsharing the buffer first.
    void Replace(char from, char to);
    // Frees the buffer and leaves the text empty.
    void Release();

private:
    struct Buffer;
    void Assign(const char* text, size_t length);
    char* m_pText;
    Buffer* m_pBuffer;
};
