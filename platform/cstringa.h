#pragma once
#include <windows.h>
#include <string>

// Narrow text in the ANSI code page, for the boundary to the libraries and the wire.
class CStringA {
public:
    CStringA() {}
    CStringA(const char* text) : m_str(text ? text : "") {}
    // From UTF-16, converted to the ANSI code page.
    explicit CStringA(LPCWSTR text);

    operator const char*() const { return m_str.c_str(); }
    const char* GetString() const { return m_str.c_str(); }
    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    CStringA& operator=(const char* text)
    {
        m_str = text ? text : "";
        return *this;
    }
    CStringA& operator+=(const char* text)
    {
        if (text)
            m_str += text;
        return *this;
    }
    friend bool operator==(const CStringA& a, const char* b) { return a.m_str == (b ? b : ""); }
    void Format(const char* format, ...);

private:
    std::string m_str;
};
