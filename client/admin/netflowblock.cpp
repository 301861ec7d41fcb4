/*
 * Supplies calendar and text arithmetic for traffic limits: days left until a settlement day,
 * checking a typed correction, and turning limits into field text and back. LimitFromField depends
 * on LimitText producing exactly the text the field was filled with.
 */
#include "admin/netflowblock.h"
#include <cstdio>
#include <cstdlib>

bool CNetFlowRules::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int CNetFlowRules::DaysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 30;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Both days are counted in: the 10th to a settlement on the 15th gives 6. Past it, the count runs
// into the next month: the 20th to the 5th in a 30-day month gives 10 + 5 + 1 = 16. On the day
// itself the whole month's length is returned.
int CNetFlowRules::DaysUntilSettlement(int today, int settleDay, int year, int month)
{
    const int n = DaysInMonth(year, month);
    if (today < settleDay)
        return settleDay - today + 1;
    if (today > settleDay)
        return n - today + settleDay + 1;
    return n;
}

bool CNetFlowRules::ParseCorrection(const CString& text, double& value)
{
    const int length = text.GetLength();
    int point = -1;
    if (length == 0 || length > 16)
        return false;
    // Signs, blanks and exponents, which wcstod would accept, are refused here first; so are ".5"
    // and "5.".
    for (int i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (c == L'.') {
            if (point >= 0 || i == 0 || i == length - 1)
                return false;
            point = i;
        } else if (c < L'0' || c > L'9') {
            return false;
        }
    }
    value = wcstod(text, nullptr);
    return value >= 0 && value <= kMaxCorrection;
}

CString CNetFlowRules::FormatMb(double value)
{
    wchar_t text[64] = {};
    _snwprintf(text, 63, L"%0.2f", value);
    return text;
}

CString CNetFlowRules::LimitText(float value)
{
    wchar_t text[32] = {};
    _snwprintf(text, 31, L"%d", static_cast<int>(value));
    return text;
}

float CNetFlowRules::LimitFromField(const CString& field, float asRead)
{
    // The field shows the limit truncated: unchanged, it must not cut 100.5 down to 100.
    if (field == LimitText(asRead))
        return asRead;
    return static_cast<float>(_wtoi(field));
}
