// The status list's row order by one column, without windows: each case's order is the same
// from every start order, and the column widths' archive.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "statuslistsort.h"
#include "uiarchive.h"

namespace {

// Keeps the order of the input, so an index that StatusSortOrder returns for these texts is also
// an index into raw.
std::vector<CString> Texts(const std::vector<const wchar_t*>& raw)
{
    std::vector<CString> texts;
    for (const wchar_t* t : raw)
        texts.push_back(t);
    return texts;
}

// StatusSortOrder returns row indices, and these change with the start order even when the sorted
// column is the same. Looking each index up in texts gives a result that can be compared between
// start orders.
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

// Each row is listed in its expected ascending order. In "mixed column", 10 stands after 9
// although it would come before 2 as text, and 5a falls between 2 and 9.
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
        // Sorts the pointers by address, not the texts by content. next_permutation needs the
        // lowest arrangement to begin with, otherwise it would return false before it had gone
        // through the other orders.
        std::sort(start.begin(), start.end());
        // Caps the loop at 150 start orders per case. Three cells give 6 orders and four give 24,
        // so these are tried in full. The seven mixed cells have 5040, of which the first 150 are
        // tried; their first start cell stays in place throughout.
        int permutations = 0;
        do {
            std::vector<CString> texts = Texts(start);
            EXPECT_EQ(expected, Sorted(texts, true)) << c.name;
            // Descending must be the exact mirror of ascending, so the expected texts are read
            // backwards instead of being listed a second time.
            std::vector<std::wstring> reversed(expected.rbegin(), expected.rend());
            EXPECT_EQ(reversed, Sorted(texts, false)) << c.name;
        } while (std::next_permutation(start.begin(), start.end()) && ++permutations < 150);
    }
}

TEST(StatusSort, CellsAreClassifiedByTheirWholeText)
{
    // One changed character is enough to move a cell to another kind: a second point, a leading
    // minus, a one-digit second or slashes in the date all make it Text. An empty cell and a lone
    // point still count as Number.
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
    // The fields run from year to second, and the year stays as its two digits, 14.
    const int fields[6] = {14, 3, 7, 6, 34, 12};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fields[i], dt.fields[i]);
}

TEST(StatusSort, ArchiveReadsBackWhatWasStoredAndFailsPastTheEnd)
{
    CArchive out(CArchive::store);
    // Three 32-bit values make the 12 bytes checked next. The -1 is stored signed and read back
    // unsigned, so it returns as 0xFFFFFFFF with the same bits.
    out << static_cast<UINT32>(2) << static_cast<UINT32>(120) << static_cast<INT32>(-1);
    ASSERT_EQ(12u, out.GetBytes().size());
    CArchive in(CArchive::load, out.GetBytes());
    // d starts at 7 so that the 0 found after the read past the end shows that a failing read
    // overwrites its target.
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

// Texts that compare equal share a rank; others rank in the ascending order.
TEST(StatusSort, RanksFollowTheOrderAndEqualTextsShareOne)
{
    // Rows 0 and 3 hold the same text. Ascending, the empty cell (row 5) comes first, then 9 (row
    // 4), then 10 (row 1), which the last checks rely on.
    const std::vector<CString> texts = Texts({L"b", L"10", L"a", L"b", L"9", L"", L"09-12-31 23:59:59"});
    const std::vector<int> ranks = StatusSortRanks(texts);
    ASSERT_EQ(texts.size(), ranks.size());
    const std::vector<int> order = StatusSortOrder(texts, true);
    // ranks is indexed by row and order by position, so each neighbour is looked up through order.
    // The check is "less or equal" because the two equal rows stand next to each other with one
    // rank.
    for (size_t k = 1; k < order.size(); ++k)
        EXPECT_LE(ranks[order[k - 1]], ranks[order[k]]) << k;
    EXPECT_EQ(ranks[0], ranks[3]);
    EXPECT_NE(ranks[0], ranks[2]);
    EXPECT_LT(ranks[4], ranks[1]);
    EXPECT_LT(ranks[5], ranks[4]);
}

namespace {
// lstrcmpW is relied on for its sign only. The result of CTextOrderKeys::Compare is used without
// this step, so it has to be exactly -1, 0 or 1.
int Sign(int v) { return (v > 0) - (v < 0); }

// Makes wide texts printable in failure messages; a character beyond ASCII becomes a question
// mark.
std::string Narrow(const wchar_t* text)
{
    std::string out;
    for (; *text; ++text)
        out += *text < 128 ? static_cast<char>(*text) : '?';
    return out;
}

// Builds one key per text and compares the keys, never the texts. It uses EXPECT because the
// ASSERT macros return without a value and cannot stand in a function that returns int.
int KeyOrder(const CTextOrderKeys& keys, const std::wstring& a, const std::wstring& b, bool* equal)
{
    std::string ka, kb;
    EXPECT_TRUE(keys.Append(a.data(), a.size(), ka));
    EXPECT_TRUE(keys.Append(b.data(), b.size(), kb));
    const int c = CTextOrderKeys::Compare(ka.data(), ka.size(), kb.data(), kb.size());
    *equal = c == 0;
    return c;
}
}  // namespace

// The characters' weights order ASCII texts as the list's comparison does wherever their keys differ;
// texts that differ in case or hyphens only have equal keys and are left to the comparison. Narrow
// and wide texts give the same keys; a character beyond ASCII makes no key.
TEST(StatusSort, TextOrderKeysOrderAsTheListComparesThem)
{
    const CTextOrderKeys keys;
    struct Pair {
        const wchar_t* a;
        const wchar_t* b;
        bool equalKeys;
    };
    const Pair pairs[] = {{L"a", L"B", false},          {L"10.000MB", L"9.000MB", false}, {L"1.500MB", L"10.000MB", false},
                          {L"a.b", L"a_b", false},      {L"x y", L"xy", false},           {L"/rec/b", L"/REC/a", false},
                          {L"12:00:00", L"12:00:00 - 13:00:00", false}, {L"~", L"a", false},
                          {L"co-op", L"coop", true},    {L"a", L"A", true},               {L"it's", L"its", true}};
    for (const Pair& p : pairs) {
        bool equal = false;
        const int c = KeyOrder(keys, p.a, p.b, &equal);
        EXPECT_EQ(p.equalKeys, equal) << Narrow(p.a) << " / " << Narrow(p.b);
        // Equal keys leave the order open, so the sign is compared only when the keys differ. For
        // "co-op" and "coop" the check ends with the keys being equal.
        if (!equal) {
            EXPECT_EQ(Sign(lstrcmpW(p.a, p.b)), c) << Narrow(p.a) << " / " << Narrow(p.b);
        }
    }
    // Texts of every ASCII character, the second often beginning as the first.
    unsigned seed = 12345;
    // A fixed seed gives the same texts in each run, so a failing round can be repeated. The upper
    // 16 bits are used because the low bits of such a generator repeat after short periods.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    int differing = 0;
    for (int round = 0; round < 20000; ++round) {
        std::wstring a, b;
        const unsigned la = next() % 8, lb = next() % 8;
        // Characters run from 1 to 127. Zero is left out because lstrcmpW would end the text there
        // while the key covers the whole length.
        for (unsigned i = 0; i < la; ++i)
            a += static_cast<wchar_t>(1 + next() % 127);
        // b takes a shorter beginning of a and is then filled up to lb. With la 5, a draw of 3 and
        // lb 6 it shares three characters and gets three of its own. The test of la avoids a
        // remainder by zero, and a beginning longer than lb is kept as it is.
        b = a.substr(0, la ? next() % la : 0);
        while (b.size() < lb)
            b += static_cast<wchar_t>(1 + next() % 127);
        bool equal = false;
        const int c = KeyOrder(keys, a, b, &equal);
        if (equal)
            continue;
        ++differing;
        ASSERT_EQ(Sign(lstrcmpW(a.c_str(), b.c_str())), c) << round;
    }
    // Rounds with equal keys are skipped, so this makes sure that more than half of the 20000
    // rounds really compared an order.
    EXPECT_GT(differing, 10000);
    std::string narrow, wide;
    EXPECT_TRUE(keys.Append("/rec/Ab-c.grec", 14, narrow));
    EXPECT_TRUE(keys.Append(L"/rec/Ab-c.grec", 14, wide));
    EXPECT_EQ(narrow, wide);
    std::string none;
    EXPECT_FALSE(keys.Append(L"/rec/\x00e9t\x00e9", 9, none));
    EXPECT_FALSE(keys.Append("/rec/\xe9", 6, none));
}

// Texts, numbers and date-times told apart without a CString, as ClassifyStatusCell does.
TEST(StatusSort, TextCellsAreToldApartFromNumbersAndDateTimes)
{
    for (const wchar_t* text : {L"", L"12", L"1.5", L"14-03-07 06:34:12", L"abc", L"1.2.3", L"14-03-07 06:34:1x",
                                L"/rec/1.grec", L"2014-03-07 06:34:02"}) {
        const std::wstring w(text);
        // Copies character by character, which loses nothing because the texts in this list are
        // all ASCII.
        const std::string n(w.begin(), w.end());
        // The expected answer comes from ClassifyStatusCell itself, so the two functions are held
        // to each other for both character widths.
        const bool isText = ClassifyStatusCell(text).kind == CStatusSortCell::Text;
        EXPECT_EQ(isText, IsStatusTextCell(w.data(), w.size())) << n;
        EXPECT_EQ(isText, IsStatusTextCell(n.data(), n.size())) << n;
    }
}
