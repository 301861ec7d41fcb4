#include <gtest/gtest.h>
#include <string>
#include "textformat.h"

namespace {
std::wstring F(LPCWSTR format, std::initializer_list<CFormatArg> args)
{
    return std::wstring(FormatLanguageText(format, args).GetString());
}
}  // namespace

// Language texts are files the operator can edit: their conversions are checked against the
// arguments, and whatever does not fit is shown as written.
TEST(FormatLanguageText, ConversionsMatchingTheirArgumentsAreFilled)
{
    struct Case {
        LPCWSTR format;
        std::initializer_list<CFormatArg> args;
        LPCWSTR expected;
    } cases[] = {
        {L"Recording started: %s, channel %d", {L"Bus 7", 3}, L"Recording started: Bus 7, channel 3"},
        {L"%dh%02dm%02ds", {1, 2, 5}, L"1h02m05s"},
        {L"%-4d|%5s|%.1f|%x|%%", {7, L"ab", 2.26, 255}, L"7   |   ab|2.3|ff|%"},
        {L"%ld %ls %lf", {4, L"w", 0.5}, L"4 w 0.500000"},
        {L"no conversions", {1, L"x"}, L"no conversions"},
        {L"", {1}, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.expected), F(c.format, c.args)) << c.format;
}

TEST(FormatLanguageText, AnythingElseIsShownAsWritten)
{
    struct Case {
        LPCWSTR format;
        std::initializer_list<CFormatArg> args;
        LPCWSTR expected;
    } cases[] = {
        {L"%s%s%s%s%n", {1, 2}, L"%s%s%s%s%n"},                // texts asked for, numbers given
        {L"%d %d %d %d", {2, 5}, L"2 5 %d %d"},                // more conversions than arguments
        {L"%d and %s", {L"x", 3}, L"%d and %s"},               // kinds swapped
        {L"%*d %n %p %lld", {3, 4, 5, 6}, L"%*d %n %p %lld"},  // star width, write-back, pointer, 64 bits
        {L"%99999d", {1}, L"%99999d"},                         // a width beyond any buffer
        {L"50%", {1}, L"50%"},
        {L"%f", {7}, L"%f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.expected), F(c.format, c.args)) << c.format;
    EXPECT_EQ(L"", F(nullptr, {1}));
    std::wstring longText(3000, L'x');
    EXPECT_EQ(L"<" + longText + L">", F(L"<%s>", {longText.c_str()}));
}
