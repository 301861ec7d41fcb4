#include "textformat.h"
#include <cwchar>
#include <string>

namespace {
bool IsFlag(wchar_t c) { return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Digits of a width or precision, capped so that a huge number cannot ask for a huge buffer.
bool ReadNumber(LPCWSTR& p)
{
    int digits = 0;
    while (IsDigit(*p)) {
        ++p;
        if (++digits > 3)
            return false;
    }
    return true;
}

CFormatArg::Kind KindOf(wchar_t conversion)
{
    switch (conversion) {
    case L'd':
    case L'i':
    case L'u':
    case L'x':
    case L'X':
    case L'o':
    case L'c':
        return CFormatArg::Int;
    case L'f':
    case L'F':
    case L'e':
    case L'E':
    case L'g':
    case L'G':
        return CFormatArg::Double;
    default:
        return CFormatArg::Text;
    }
}

bool IsConversion(wchar_t c) { return c == L's' || c == L'S' || KindOf(c) != CFormatArg::Text; }

std::wstring Convert(const std::wstring& conversionText, const CFormatArg& arg)
{
    wchar_t buffer[512];
    int n = -1;
    switch (arg.GetKind()) {
    case CFormatArg::Int:
        n = _snwprintf(buffer, 511, conversionText.c_str(), arg.GetInt());
        break;
    case CFormatArg::Double:
        n = _snwprintf(buffer, 511, conversionText.c_str(), arg.GetDouble());
        break;
    case CFormatArg::Text: {
        // A text longer than the buffer is shown whole, without the conversion's padding or precision.
        std::wstring text = arg.GetText();
        if (text.size() > 400)
            return text;
        n = _snwprintf(buffer, 511, conversionText.c_str(), text.c_str());
        break;
    }
    }
    if (n < 0)
        return std::wstring();
    buffer[n < 511 ? n : 511] = 0;
    return buffer;
}
}

CString FormatLanguageText(LPCWSTR format, std::initializer_list<CFormatArg> args)
{
    std::wstring out;
    if (!format)
        return CString();
    const CFormatArg* next = args.begin();
    LPCWSTR p = format;
    while (*p) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        if (p[1] == L'%') {
            out += L'%';
            p += 2;
            continue;
        }
        LPCWSTR start = p;
        LPCWSTR q = p + 1;
        while (IsFlag(*q))
            ++q;
        bool ok = ReadNumber(q);
        if (ok && *q == L'.') {
            ++q;
            ok = ReadNumber(q);
        }
        // Only the plain sizes: 'l' before a floating or text conversion means the same as without it
        // for the wide printf; before an integer it stays 32 bits on this platform.
        if (ok && *q == L'l' && q[1] != L'l')
            ++q;
        wchar_t conversion = *q;
        if (!ok || !IsConversion(conversion) || next == args.end()) {
            // Copied as written, the percent sign included.
            out += *p++;
            continue;
        }
        const CFormatArg::Kind wanted = (conversion == L's' || conversion == L'S') ? CFormatArg::Text
                                                                                   : KindOf(conversion);
        if (next->GetKind() != wanted) {
            // The argument belongs to this conversion all the same: the later ones keep their own.
            ++next;
            out += *p++;
            continue;
        }
        std::wstring conversionText(start, q + 1 - start);
        // The wide printf reads %s as a wide text; %S would read a narrow one.
        conversionText.back() = (conversion == L'S') ? L's' : conversion;
        out += Convert(conversionText, *next);
        ++next;
        p = q + 1;
    }
    return CString(out.c_str());
}
