#pragma once
#include <windows.h>
#include <initializer_list>
#include "cstring.h"

// One argument of a language text used as a format. The texts come from a file the operator can edit,
// so their conversions are matched against the arguments instead of being handed to printf.
class CFormatArg {
public:
    enum Kind { Int, Double, Text };
    CFormatArg(int value) : m_nKind(Int), m_nValue(value), m_dValue(0), m_pText(nullptr) {}
    CFormatArg(double value) : m_nKind(Double), m_nValue(0), m_dValue(value), m_pText(nullptr) {}
    CFormatArg(LPCWSTR text) : m_nKind(Text), m_nValue(0), m_dValue(0), m_pText(text ? text : L"") {}

    Kind GetKind() const { return m_nKind; }
    int GetInt() const { return m_nValue; }
    double GetDouble() const { return m_dValue; }
    LPCWSTR GetText() const { return m_pText; }

private:
    Kind m_nKind;
    int m_nValue;
    double m_dValue;
    LPCWSTR m_pText;
};

// Fills the conversions of `format` (%d %i %u %x %X %c for numbers, %f %e %g for doubles, %s for texts,
// with flags, width and precision; %% for a percent sign) from `args` in order. A conversion whose
// argument is missing or of another kind, a '*' width, a length modifier of another size or an unknown
// conversion is copied as written (one of another kind still uses up its argument); arguments left
// over are ignored.
CString FormatLanguageText(LPCWSTR format, std::initializer_list<CFormatArg> args);
