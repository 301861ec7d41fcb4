/*
 * Keeps text in a malloc'd block that copies share by counting references, so copying costs one
 * atomic add. Assign and Format fill a new block before they release the old one, Replace first
 * takes a block of its own if others share it, and a null m_pBuffer means the text is g_empty.
 */
#include "ansistring.h"
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// The one element of text holds the terminator, so sizeof(Buffer) + length suffices: length 5
// writes text[0] to text[5].
struct CAnsiString::Buffer {
    std::atomic<long> refs;
    size_t length;
    char text[1];
};

// Shared by all objects without a block, so nothing may write to it; Replace returns early for
// them.
static char g_empty[1] = {0};

CAnsiString::CAnsiString() : m_pText(g_empty), m_pBuffer(nullptr) {}

CAnsiString::CAnsiString(const char* text) : CAnsiString()
{
    if (text)
        Assign(text, strlen(text));
}

CAnsiString::CAnsiString(const CAnsiString& other) : m_pText(other.m_pText), m_pBuffer(other.m_pBuffer)
{
    if (m_pBuffer)
        m_pBuffer->refs.fetch_add(1);
}

CAnsiString& CAnsiString::operator=(const CAnsiString& other)
{
    if (this != &other) {
        if (other.m_pBuffer)
            other.m_pBuffer->refs.fetch_add(1);
        Release();
        m_pBuffer = other.m_pBuffer;
        m_pText = other.m_pText;
    }
    return *this;
}

CAnsiString::~CAnsiString() { Release(); }

size_t CAnsiString::GetLength() const { return m_pBuffer ? m_pBuffer->length : 0; }

void CAnsiString::Release()
{
    if (m_pBuffer && m_pBuffer->refs.fetch_sub(1) == 1)
        free(m_pBuffer);
    m_pBuffer = nullptr;
    m_pText = g_empty;
}

void CAnsiString::Assign(const char* text, size_t length)
{
    Buffer* b = static_cast<Buffer*>(malloc(sizeof(Buffer) + length));
    if (!b)
        throw std::bad_alloc();
    new (&b->refs) std::atomic<long>(1);
    b->length = length;
    memcpy(b->text, text, length);
    b->text[length] = 0;
    Release();
    m_pBuffer = b;
    m_pText = b->text;
}

void CAnsiString::Format(const char* format, ...)
{
    if (!format) {
        Release();
        return;
    }
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int need = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (need < 0) {
        va_end(args);
        Release();
        return;
    }
    Buffer* b = static_cast<Buffer*>(malloc(sizeof(Buffer) + static_cast<size_t>(need)));
    if (!b) {
        va_end(args);
        throw std::bad_alloc();
    }
    new (&b->refs) std::atomic<long>(1);
    vsnprintf(b->text, static_cast<size_t>(need) + 1, format, args);
    va_end(args);
    b->length = static_cast<size_t>(need);
    // Released only after the second formatting pass, because an argument may point into this
    // object's own text.
    Release();
    m_pBuffer = b;
    m_pText = b->text;
}

void CAnsiString::Replace(char from, char to)
{
    if (from == to || !m_pBuffer)
        return;
    // Assign copies the characters before it drops the shared block, so the source stays readable.
    if (m_pBuffer->refs.load() > 1)
        Assign(m_pBuffer->text, m_pBuffer->length);
    for (size_t i = 0; i < m_pBuffer->length; ++i)
        if (m_pBuffer->text[i] == from)
            m_pBuffer->text[i] = to;
}
