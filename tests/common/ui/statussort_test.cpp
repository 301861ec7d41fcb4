// The status list's row order by one column, without windows: each case's order is the same
// from every start order, and the column widths' archive.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "statuslistsort.h"
#include "uiarchive.h"

namespace {

std::vector<CString> Texts(const std::vector<const wchar_t*>& raw)
{
    std::vector<CString> texts;
    for (const wchar_t* t : raw)
        texts.push_back(t);
    return texts;
}

std::vector<std::wstring> Sorted(const std::vector<CString>& texts, bool ascending)
{
    std::vector<std::wstring> out;
    for (int i : StatusSortOrder(texts, ascending))
        out.push_back(texts[i].GetString());
    return out;
}

struct SortCase {
    const char* name;
    std::vector<const wchar_t*> expected;  // ascending
};

const SortCase kCases[] = {
    {"9 before 10", {L"2", L"9", L"10", L"100.5"}},
    {"two points are text", {L"1.2.3", L"1.5", L"2"}},
    {"empty is the number 0", {L"", L"0.5", L"3"}},
    {"date-times by field", {L"09-12-31 23:59:59", L"14-03-07 06:34:02", L"14-03-07 06:34:12", L"14-11-01 00:00:00"}},
    {"four-digit years are text", {L"14-03-07 06:34:12", L"2014-03-07 06:34:02", L"2015-01-01 00:00:00"}},
    // Numbers keep their order among themselves (2, 9, 10); the other cells merge in by lstrcmpW.
    {"mixed column", {L"14-03-07 06:34:12", L"2", L"5a", L"9", L"10", L"Offline", L"Online"}},
};

TEST(StatusSort, EveryStartOrderGivesTheSameOrderAndDescendingReversesIt)
{
    for (const SortCase& c : kCases) {
        std::vector<std::wstring> expected(c.expected.begin(), c.expected.end());
        std::vector<const wchar_t*> start = c.expected;
        std::sort(start.begin(), start.end());
        int permutations = 0;
        do {
            std::vector<CString> texts = Texts(start);
            EXPECT_EQ(expected, Sorted(texts, true)) << c.name;
            std::vector<std::wstring> reversed(expected.rbegin(), expected.rend());
            EXPECT_EQ(reversed, Sorted(texts, false)) << c.name;
        } while (std::next_permutation(start.begin(), start.end()) && ++permutations < 150);
    }
}

TEST(StatusSort, CellsAreClassifiedByTheirWholeText)
{
    struct Case {
        const wchar_t* text;
        CStatusSortCell::Kind kind;
    } const cases[] = {
        {L"", CStatusSortCell::Number},
        {L"12.5", CStatusSortCell::Number},
        {L".", CStatusSortCell::Number},
        {L"1.2.3", CStatusSortCell::Text},
        {L"-3", CStatusSortCell::Text},
        {L"14-03-07 06:34:12", CStatusSortCell::DateTime},
        {L"14-03-07 06:34:1", CStatusSortCell::Text},
        {L"14/03/07 06:34:12", CStatusSortCell::Text},
        {L"2014-03-07 06:34", CStatusSortCell::Text},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kind, ClassifyStatusCell(c.text).kind) << c.text;
    CStatusSortCell dt = ClassifyStatusCell(L"14-03-07 06:34:12");
    const int fields[6] = {14, 3, 7, 6, 34, 12};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fields[i], dt.fields[i]);
}

TEST(StatusSort, ArchiveReadsBackWhatWasStoredAndFailsPastTheEnd)
{
    CArchive out(CArchive::store);
    out << static_cast<UINT32>(2) << static_cast<UINT32>(120) << static_cast<INT32>(-1);
    ASSERT_EQ(12u, out.GetBytes().size());
    CArchive in(CArchive::load, out.GetBytes());
    UINT32 a = 0, b = 0, c = 0, d = 7;
    in >> a >> b >> c;
    EXPECT_EQ(2u, a);
    EXPECT_EQ(120u, b);
    EXPECT_EQ(0xFFFFFFFFu, c);
    EXPECT_FALSE(in.Failed());
    in >> d;
    EXPECT_EQ(0u, d);
    EXPECT_TRUE(in.Failed());
}

}  // namespace
