/*
 * Does the conversion, searching, cutting, editing and formatting of a text held in one
 * std::wstring. Positions are int for the caller and size_t inside, so they are checked or clamped
 * before the cast, and a failed search comes back as -1. Left, Right, Mid and Tokenize return new
 * strings, while the Make, Trim, Replace and Format methods change this object. After writing
 * through GetBuffer the caller has to call ReleaseBuffer, which sets the length again.
 */
#include "cstring.h"
#include <cstdarg>
#include <cwchar>
#include <algorithm>
#include "cwinapp.h"

CString::CString(const char* text)
{
    if (!text || !*text)
        return;
    // A source length of -1 makes the count include the terminator: "ab" gives n = 3. The string
    // is sized for all three, then cut to 2.
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 1)
        return;
    m_str.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, text, -1, &m_str[0], n);
    m_str.resize(static_cast<size_t>(n - 1));
}

int CString::Compare(LPCWSTR text) const { return wcscmp(m_str.c_str(), text ? text : L""); }

int CString::CompareNoCase(LPCWSTR text) const
{
    // The call returns 1, 2 or 3 for less, equal and greater, so taking off CSTR_EQUAL (2) leaves
    // -1, 0 or 1. The order does not depend on the user's language.
    int r = CompareStringOrdinal(m_str.c_str(), -1, text ? text : L"", -1, TRUE);
    return r - CSTR_EQUAL;
}

CString CString::Left(int count) const
{
    count = std::max(0, std::min(count, GetLength()));
    return CString(m_str.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    count = std::max(0, std::min(count, GetLength()));
    return CString(m_str.substr(m_str.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    // Moving a negative first to 0 leaves count as it is: Mid(-1, 2) of "abcd" is "ab".
    first = std::max(0, first);
    if (first >= GetLength() || count <= 0)
        return CString();
    // Subtracting instead of adding first and count keeps a huge count from overflowing.
    count = std::min(count, GetLength() - first);
    return CString(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Find(wchar_t ch, int start) const
{
    if (start < 0 || start > GetLength())
        return -1;
    size_t p = m_str.find(ch, static_cast<size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Find(LPCWSTR text, int start) const
{
    if (!text || start < 0 || start > GetLength())
        return -1;
    // An empty text is found at start itself, even when start is the length.
    size_t p = m_str.find(text, static_cast<size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(wchar_t ch) const
{
    size_t p = m_str.rfind(ch);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(LPCWSTR chars) const
{
    if (!chars)
        return -1;
    size_t p = m_str.find_first_of(chars);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

// Runs of separators yield no empty pieces. For "a,,b" split at commas, the first call returns "a"
// and sets start to 2, the second returns "b" and sets it to 4, the length. Only the third finds
// nothing and sets -1, so a caller tests start after each call, before using the piece.
CString CString::Tokenize(LPCWSTR separators, int& start) const
{
    if (start < 0 || !separators) {
        start = -1;
        return CString();
    }
    size_t from = m_str.find_first_not_of(separators, static_cast<size_t>(start));
    if (from == std::wstring::npos) {
        start = -1;
        return CString();
    }
    size_t to = m_str.find_first_of(separators, from);
    if (to == std::wstring::npos)
        to = m_str.size();
    start = static_cast<int>(std::min(to + 1, m_str.size()));
    return CString(m_str.substr(from, to - from));
}

CString& CString::MakeUpper()
{
    if (!m_str.empty())
        CharUpperBuffW(&m_str[0], static_cast<DWORD>(m_str.size()));
    return *this;
}

CString& CString::MakeLower()
{
    if (!m_str.empty())
        CharLowerBuffW(&m_str[0], static_cast<DWORD>(m_str.size()));
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

CString& CString::Trim()
{
    TrimRight();
    return TrimLeft();
}
CString& CString::Trim(LPCWSTR chars)
{
    TrimRight(chars);
    return TrimLeft(chars);
}

CString& CString::TrimLeft(LPCWSTR chars)
{
    size_t p = m_str.find_first_not_of(chars ? chars : L"");
    // Finding no other character means the whole text goes. Null chars trims nothing.
    m_str.erase(0, p == std::wstring::npos ? m_str.size() : p);
    return *this;
}

CString& CString::TrimRight(LPCWSTR chars)
{
    size_t p = m_str.find_last_not_of(chars ? chars : L"");
    m_str.erase(p == std::wstring::npos ? 0 : p + 1);
    return *this;
}

int CString::Replace(wchar_t from, wchar_t to)
{
    int n = 0;
    for (auto& c : m_str)
        if (c == from) {
            c = to;
            ++n;
        }
    return n;
}

int CString::Replace(LPCWSTR from, LPCWSTR to)
{
    if (!from || !*from)
        return 0;
    std::wstring f(from), t(to ? to : L"");
    int n = 0;
    size_t p = 0;
    while ((p = m_str.find(f, p)) != std::wstring::npos) {
        m_str.replace(p, f.size(), t);
        // Going on behind the inserted text keeps it from being searched again: "a" to "aa" turns
        // "aba" into "aabaa" and returns 2.
        p += t.size();
        ++n;
    }
    return n;
}

int CString::Remove(wchar_t ch)
{
    size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int index, LPCWSTR text)
{
    // An index out of range is clamped, so a large one appends and a negative one inserts at the
    // front.
    index = std::max(0, std::min(index, GetLength()));
    if (text)
        m_str.insert(static_cast<size_t>(index), text);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index >= 0 && index < GetLength() && count > 0)
        m_str.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

void CString::FormatV(LPCWSTR format, va_list args)
{
    if (!format) {
        m_str.clear();
        return;
    }
    std::wstring buffer(256, L'\0');
    for (;;) {
        va_list copy;
        // Each try needs its own copy, since a va_list cannot be read twice.
        va_copy(copy, args);
        int n = _vsnwprintf(&buffer[0], buffer.size() - 1, format, copy);
        va_end(copy);
        // A negative n means the text did not fit or the format failed; both lead to a retry with
        // a buffer twice as large, from 256 to 512 and on.
        if (n >= 0 && static_cast<size_t>(n) < buffer.size() - 1) {
            buffer.resize(static_cast<size_t>(n));
            // Swapped in only after formatting, so an argument may point to this string's own old
            // text.
            m_str.swap(buffer);
            return;
        }
        // Ends the doubling for a format that fails at every size; the text is then empty.
        if (buffer.size() > (1u << 24)) {
            m_str.clear();
            return;
        }
        buffer.assign(buffer.size() * 2, L'\0');
    }
}

void CString::Format(LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(LPCWSTR format, ...)
{
    CString more;
    va_list args;
    va_start(args, format);
    more.FormatV(format, args);
    va_end(args);
    m_str += more.m_str;
}

LPWSTR CString::GetBuffer(int minChars)
{
    if (minChars > GetLength())
        m_str.resize(static_cast<size_t>(minChars));
    // The terminator slot stays writable: std::wstring keeps one past size().
    return &m_str[0];
}

LPWSTR CString::GetBufferSetLength(int length)
{
    m_str.resize(static_cast<size_t>(std::max(0, length)));
    return &m_str[0];
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0) {
        // The search for the terminator stops at the current size, so a buffer filled to the end
        // keeps its full length.
        size_t n = wcsnlen(m_str.c_str(), m_str.size());
        m_str.resize(n);
    } else if (static_cast<size_t>(newLength) <= m_str.size()) {
        m_str.resize(static_cast<size_t>(newLength));
    }
}

BOOL CString::LoadString(UINT id) { return LoadString(AfxGetResourceHandle(), id); }

BOOL CString::LoadString(HINSTANCE instance, UINT id)
{
    const wchar_t* p = nullptr;
    // With a size of 0 the call stores a pointer to the resource itself. That text need not be
    // terminated, so exactly n characters are copied.
    int n = ::LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&p), 0);
    if (n <= 0 || !p) {
        m_str.clear();
        return FALSE;
    }
    m_str.assign(p, static_cast<size_t>(n));
    return TRUE;
}
