#pragma once
#include <windows.h>
#include <functional>
#include <utility>
#include <vector>
#include "cstring.h"

// The report list's ordering of rows by the texts of one column, kept apart from the window so that
// it can be checked on plain texts.
class CReportSort {
public:
    // Negative, 0 or positive as a sorts before, with or after b: both hexadecimal, both real numbers
    // (one trailing percent sign allowed), both dates or times of the locale, else byte by byte in the
    // ANSI code page.
    static int CompareTexts(const CString& a, const CString& b, LCID locale = LOCALE_USER_DEFAULT);
    // The runs of rows between rows whose text is the separator (those stay in place), each as its
    // first row and one past its last. No separator: one run of every row.
    static std::vector<std::pair<int, int>> Ranges(const std::vector<CString>& texts, const CString* separator);
    // The new order of the rows (old row index per new position).
    static std::vector<int> Order(const std::vector<CString>& texts, const CString* separator, bool ascending,
                                  LCID locale = LOCALE_USER_DEFAULT);

private:
    static void QuickSort(std::vector<int>& rows, int low, int high, const std::function<int(int, int)>& compare);
};
