/*
 * Orders row indices by the texts of one column. Order splits the texts into runs with Ranges and
 * quicksorts each run through CompareTexts, so separator rows keep their positions. Each pair is
 * compared as the first kind that both texts fit. The texts are never moved: only the index vector
 * changes.
 */
#include "reportsort.h"
#include <oleauto.h>
#include <stdlib.h>
#include <string.h>
#include <wctype.h>
#include <string>

namespace {

// Takes bare digits without a 0x prefix: "1F" gives 1 * 16 + 15 = 31. The c > 0x7F test matters
// because the arithmetic holds for ASCII digits only.
bool ReadHex(const CString& text, unsigned long long& value)
{
    int n = text.GetLength();
    // More than 16 digits would not fit; such a text is no number to us.
    if (n == 0 || n > 16)
        return false;
    value = 0;
    for (int i = 0; i < n; ++i) {
        wchar_t c = text[i];
        if (!iswxdigit(c) || c > 0x7F)
            return false;
        value = value * 16 + static_cast<unsigned>(c <= L'9' ? c - L'0' : (c | 0x20) - L'a' + 10);
    }
    return true;
}

// The whole text must be used up: "12.5%" gives 12.5, while "5 dB" and "5%%" fail.
bool ReadReal(const CString& text, double& value)
{
    std::wstring s(text.GetString());
    if (!s.empty() && s.back() == L'%')
        s.pop_back();
    // wcstod would skip leading blanks; a blank text is no number.
    if (s.empty() || iswspace(s[0]))
        return false;
    wchar_t* end = nullptr;
    value = wcstod(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

bool ReadDate(const CString& text, LCID locale, double& value)
{
    if (text.GetLength() == 0)
        return false;
    DATE date = 0;
    if (FAILED(::VarDateFromStr(const_cast<LPOLESTR>(text.GetString()), locale, 0, &date)))
        return false;
    value = date;
    return true;
}

std::string Ansi(const CString& text)
{
    // With an explicit length no terminator is counted or written; an empty text gives n = 0 and
    // so an empty string.
    int n = ::WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n : 0, '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), &s[0], n, nullptr, nullptr);
    return s;
}

template <typename T>
int Sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int CReportSort::CompareTexts(const CString& a, const CString& b, LCID locale)
{
    // The kind is chosen per pair, hexadecimal first: "10" against "9" is 16 against 9, but "10"
    // against "9.5" is compared as real numbers.
    unsigned long long ha = 0, hb = 0;
    if (ReadHex(a, ha) && ReadHex(b, hb))
        return Sign(ha, hb);
    double ra = 0, rb = 0;
    if (ReadReal(a, ra) && ReadReal(b, rb))
        return Sign(ra, rb);
    if (ReadDate(a, locale, ra) && ReadDate(b, locale, rb))
        return Sign(ra, rb);
    // Unsigned bytes, so that double-byte characters sort after plain ones.
    std::string sa = Ansi(a), sb = Ansi(b);
    int c = strcmp(sa.c_str(), sb.c_str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::vector<std::pair<int, int>> CReportSort::Ranges(const std::vector<CString>& texts, const CString* separator)
{
    std::vector<std::pair<int, int>> ranges;
    int n = static_cast<int>(texts.size());
    int start = 0;
    // The extra step at i == n closes the last run. Texts b, a, -, c with separator - give (0, 2)
    // and (3, 4).
    for (int i = 0; i <= n; ++i) {
        if (i == n || (separator && texts[i].Compare(*separator) == 0)) {
            if (i > start)
                ranges.emplace_back(start, i);
            start = i + 1;
        }
    }
    return ranges;
}

std::vector<int> CReportSort::Order(const std::vector<CString>& texts, const CString* separator, bool ascending,
                                    LCID locale)
{
    std::vector<int> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    auto compare = [&](int x, int y) {
        int c = CompareTexts(texts[x], texts[y], locale);
        return ascending ? c : -c;
    };
    for (const auto& range : Ranges(texts, separator))
        QuickSort(order, range.first, range.second - 1, compare);
    return order;
}

void CReportSort::QuickSort(std::vector<int>& rows, int low, int high, const std::function<int(int, int)>& compare)
{
    if (low >= high)
        return;
    // Held by value, since the swaps may move the pivot's row. The scans need no bounds test: they
    // stop at the pivot or at a row already swapped. Equal rows may change places.
    int pivot = rows[low + (high - low) / 2];
    int i = low, j = high;
    while (i <= j) {
        while (compare(rows[i], pivot) < 0)
            ++i;
        while (compare(rows[j], pivot) > 0)
            --j;
        if (i <= j) {
            std::swap(rows[i], rows[j]);
            ++i;
            --j;
        }
    }
    QuickSort(rows, low, j, compare);
    QuickSort(rows, i, high, compare);
}
