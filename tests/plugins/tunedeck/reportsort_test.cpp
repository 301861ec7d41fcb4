// The report list's ordering of texts and its row filters, without a window.
#include <gtest/gtest.h>
#include <vector>
#include "reportctrl.h"
#include "reportsort.h"

namespace {

// Feeds plain vectors of texts and state masks to static functions and compares the results with
// fixed tables. Order returns source indexes in their new sequence, Ranges the stretches between
// separator rows, and ItemMatches whether a row's states pass a filter. The locale is fixed so
// that dates read month first and the point is the decimal sign on any machine.
const LCID kUnitedStates = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);

std::vector<CString> Texts(std::initializer_list<const wchar_t*> list)
{
    std::vector<CString> texts;
    for (const wchar_t* t : list)
        texts.push_back(t);
    return texts;
}

TEST(ReportSort, ValueAwareOrders)
{
    struct Case {
        const char* name;
        std::vector<CString> texts;
        bool ascending;
        // Entry i is the source index of the text that lands at place i. For "10", "9", "A", worth
        // 16, 9 and 10, ascending gives 1, 2, 0. The percentages would come out differently as
        // texts, with "12%" ahead of "3%".
        std::vector<int> order;
    } cases[] = {
        {"hexadecimal", Texts({L"10", L"9", L"A"}), true, {1, 2, 0}},
        {"hexadecimal descending", Texts({L"10", L"9", L"A"}), false, {0, 2, 1}},
        {"percentages", Texts({L"1.5%", L"12%", L"3%"}), true, {0, 2, 1}},
        {"reals", Texts({L"-2.5", L"0.25", L"-10"}), true, {2, 0, 1}},
        {"dates", Texts({L"12/1/2019", L"1/2/2020", L"3/15/2018"}), true, {2, 0, 1}},
        {"texts by byte", Texts({L"bus", L"Bus", L"apple", L"Apple"}), true, {3, 1, 2, 0}},
        {"number beside text", Texts({L"zeta", L"10"}), true, {1, 0}},
        {"empty first", Texts({L"x", L""}), true, {1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.order, CReportSort::Order(c.texts, nullptr, c.ascending, kUnitedStates)) << c.name;
}

TEST(ReportSort, CompareTextsSigns)
{
    EXPECT_LT(CReportSort::CompareTexts(L"9", L"A", kUnitedStates), 0);
    EXPECT_GT(CReportSort::CompareTexts(L"10", L"A", kUnitedStates), 0);
    // A trailing percent sign does not count, so both texts have the value 3.
    EXPECT_EQ(0, CReportSort::CompareTexts(L"3%", L"3", kUnitedStates));
    // A percent sign in the middle is no number: "12%x" and "3%x" compare as texts.
    EXPECT_LT(CReportSort::CompareTexts(L"12%x", L"3%x", kUnitedStates), 0);
}

TEST(ReportSort, SeparatorRanges)
{
    CString separator(L"--");
    // Each pair is a first index and an end index that is not included: separators at 1 and 4 of
    // six rows leave 0 to 1, 2 to 4 and 5 to 6.
    typedef std::vector<std::pair<int, int>> Ranges;
    EXPECT_EQ((Ranges{{0, 1}, {2, 4}, {5, 6}}),
              CReportSort::Ranges(Texts({L"a", L"--", L"b", L"c", L"--", L"d"}), &separator));
    EXPECT_EQ((Ranges{{0, 6}}), CReportSort::Ranges(Texts({L"a", L"--", L"b", L"c", L"--", L"d"}), nullptr));
    // Separators at either end must not produce empty ranges.
    EXPECT_EQ((Ranges{{1, 2}}), CReportSort::Ranges(Texts({L"--", L"x", L"--"}), &separator));
    EXPECT_TRUE(CReportSort::Ranges(Texts({}), &separator).empty());
    // Each range sorts on its own; the separator rows keep their places.
    EXPECT_EQ((std::vector<int>{1, 0, 2, 4, 3}),
              CReportSort::Order(Texts({L"3", L"1", L"--", L"9", L"2"}), &separator, true, kUnitedStates));
}

TEST(ReportSort, ItemMatches)
{
    // Each mask takes one side of the three pairs selected, checked and focused, so a filter can
    // ask for either side.
    const DWORD selectedFocused = RC_ITEM_SELECTED | RC_ITEM_UNCHECKED | RC_ITEM_FOCUSED;
    const DWORD selectedOnly = RC_ITEM_SELECTED | RC_ITEM_CHECKED | RC_ITEM_UNFOCUSED;
    const DWORD plain = RC_ITEM_UNSELECTED | RC_ITEM_UNCHECKED | RC_ITEM_UNFOCUSED;
    // A filter of 0 matches no row, so it does not mean "no restriction"; RC_ITEM_ALL is the value
    // that lets even the plain row through.
    struct Case {
        DWORD states, filter;
        bool matches;
    } cases[] = {
        {selectedFocused, 0x22, true},
        {selectedOnly, 0x22, false},
        {plain, 0x22, false},
        {plain, 0, false},
        {selectedFocused, 0, false},
        {plain, RC_ITEM_ALL, true},
        {selectedOnly, 0x08, true},
        {selectedFocused, 0x08, false},
        {plain, 0x54, true},
        {plain, 0x01 | 0x02, true},
        {selectedOnly, 0x02 | 0x10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, CReportCtrl::ItemMatches(c.states, c.filter)) << std::hex << c.states << " " << c.filter;
}

}  // namespace
