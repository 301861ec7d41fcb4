// The report window's logic without windows: the layout at three widths, the list order, the check
// rule of the chooser's tree and the one owner of a query's id array.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <vector>
#include "checkpropagation.h"
#include "queryidarray.h"
#include "reportlayout.h"
#include "xlistctrl.h"

namespace {

// RECT has no operator== for EXPECT_EQ to use, so the four edges are compared here. A failure
// names the case, not the edge that differs.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ReportLayout, AtThreeWidthsAndTwoHeights)
{
    // The list fills the height above the paging row, 430 high at the least.
    const struct {
        // The list runs from 250 to 5 short of the window's width, and base, from which the paging
        // row is placed, is half the list's width rounded down: 745 / 2 = 372 at 1000, 145 / 2 =
        // 72 at 400.
        int width, height;
        RECT list;
        int base;
        int even5, even3;
    } cases[] = {
        {1000, 600, {250, 5, 995, 560}, 372, 139, 238},
        {801, 600, {250, 5, 796, 560}, 273, 99, 172},
        {400, 400, {250, 5, 395, 435}, 72, 19, 38},
    };
    for (const auto& c : cases) {
        const CReportLayout layout = CReportLayout::Compute(c.width, c.height);
        EXPECT_TRUE(SameRect(layout.rcList, c.list)) << c.width;
        const int y = c.list.bottom + 10;
        const RECT paging[7] = {{c.base + 53, y, c.base + 93, y + 18},   {c.base + 98, y, c.base + 148, y + 18},
                                {c.base + 153, y, c.base + 193, y + 18}, {c.base + 198, y, c.base + 238, y + 18},
                                {c.base + 243, y, c.base + 363, y + 18}, {c.base + 368, y - 3, c.base + 408, y + 19},
                                {c.base + 413, y - 3, c.base + 453, y + 19}};
        for (int i = 0; i < 7; ++i)
            EXPECT_TRUE(SameRect(layout.rcPaging[i], paging[i])) << c.width << " control " << i;
        // The notice: from the list's left edge to the paging row, under the list (nothing left of a
        // narrow row).
        const RECT notice = {250, c.list.bottom + 2, std::max(250, c.base + 45), c.list.bottom + 38};
        // At 400 wide, base + 45 is 117, left of the list's edge, so the expected right side is
        // held at 250 and the notice has no width.
        EXPECT_TRUE(SameRect(layout.rcNotice, notice)) << c.width;
        // Each expected width is an even share of the list, rounded down, less 10: at 1000, 745 /
        // 5 - 10 = 139 and 745 / 3 - 10 = 238.
        EXPECT_EQ(CReportLayout::EvenWidths(c.width - 255, 5), std::vector<int>(5, c.even5)) << c.width;
        EXPECT_EQ(CReportLayout::EvenWidths(c.width - 255, 3), std::vector<int>(3, c.even3)) << c.width;
    }
    EXPECT_EQ(CReportLayout::TransparentWidths(600), (std::vector<int>{100, 150, 350}));
}

// RowOrder gives indexes into texts, not texts. Reading them back lets a test compare contents,
// and a row left out or repeated shows up as a difference.
std::vector<CString> Sorted(const std::vector<CString>& texts, bool ascending)
{
    std::vector<CString> out;
    for (int index : CXListCtrl::RowOrder(texts, ascending))
        out.push_back(texts[index]);
    return out;
}

TEST(ReportListOrder, Cases)
{
    // Plain text order would put "10" before "9" and "11" before "2.5", so these cases hold only
    // if numbers compare by value. An empty text comes first when ascending.
    const struct {
        std::vector<CString> texts;
        bool ascending;
        std::vector<CString> sorted;
    } cases[] = {
        {{L"10", L"9"}, true, {L"9", L"10"}},
        {{L"9", L"10"}, false, {L"10", L"9"}},
        {{L"2.5", L"", L"11"}, true, {L"", L"2.5", L"11"}},
        // Two-digit years, field by field.
        {{L"26-12-15 08:00:00", L"26-01-02 09:00:00", L"25-12-31 23:59:59"},
         true,
         {L"25-12-31 23:59:59", L"26-01-02 09:00:00", L"26-12-15 08:00:00"}},
        // Four-digit years sort as text, which keeps them in time order.
        {{L"2026-12-15 08:00:00", L"2026-01-02 09:00:00", L"2025-12-31 23:59:59"},
         true,
         {L"2025-12-31 23:59:59", L"2026-01-02 09:00:00", L"2026-12-15 08:00:00"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sorted(c.texts, c.ascending), c.sorted);
}

TEST(ReportListOrder, AMixedColumnGivesOneOrderWhateverItsStart)
{
    // Comparing each pair by its own rule could run in a circle: 9 < 10 as numbers, but "10" <
    // "5a" < "9" as text. The result would then depend on the starting order, so the same five
    // texts are given forwards and backwards.
    const std::vector<CString> one = {L"10", L"5a", L"9", L"abc", L"26-01-02 09:00:00"};
    const std::vector<CString> two = {L"26-01-02 09:00:00", L"abc", L"9", L"5a", L"10"};
    for (bool ascending : {true, false})
        EXPECT_EQ(Sorted(one, ascending), Sorted(two, ascending));
}

// A tree of plain numbers: 0 is no item.
struct CFakeTree {
    std::map<int, int> parent;
    std::map<int, std::vector<int>> children;
    std::map<int, bool> checked;
    void Add(int item, int under)
    {
        parent[item] = under;
        children[under].push_back(item);
    }
    int Child(int item) { return children[item].empty() ? 0 : children[item].front(); }
    // Finds the item in its parent's row and moves by one place; past either end the answer is 0.
    // With the row {2, 3, 4}, Step(3, -1) gives 2 and Step(4, 1) gives 0.
    int Step(int item, int by)
    {
        const std::vector<int>& row = children[parent[item]];
        for (size_t i = 0; i < row.size(); ++i)
            if (row[i] == item) {
                // Signed, so that stepping back from the first item gives -1 instead of wrapping
                // round.
                const long next = static_cast<long>(i) + by;
                return next >= 0 && next < static_cast<long>(row.size()) ? row[next] : 0;
            }
        return 0;
    }
    int Next(int item) { return Step(item, 1); }
    int Prev(int item) { return Step(item, -1); }
    int Parent(int item) { return parent.count(item) ? parent[item] : 0; }
    // An item never set reads as unchecked, since the map adds it as false.
    bool GetCheck(int item) { return checked[item]; }
    void SetCheck(int item, bool value) { checked[item] = value; }
};

TEST(ChooserChecks, PropagationOnAnAbstractTree)
{
    // 1 is the root; 2, 3, 4 its children; 5, 6 under 3.
    CFakeTree tree;
    tree.Add(1, 0);
    for (int item : {2, 3, 4})
        tree.Add(item, 1);
    tree.Add(5, 3);
    tree.Add(6, 3);
    // Add stored 0 as the root's parent. With the entry gone, Parent(1) still answers 0, now
    // because none is recorded.
    tree.parent.erase(1);

    PropagateCheck(tree, 1, true);
    for (int item : {1, 2, 3, 4, 5, 6})
        EXPECT_TRUE(tree.GetCheck(item)) << item;
    PropagateCheck(tree, 2, false);
    EXPECT_TRUE(tree.GetCheck(1)) << "siblings after it are still checked";
    PropagateCheck(tree, 4, false);
    EXPECT_TRUE(tree.GetCheck(1)) << "a sibling before it is still checked";
    // 3 was the last checked child of 1, so clearing it clears the root above as well as 5 and 6
    // below.
    PropagateCheck(tree, 3, false);
    for (int item : {1, 3, 5, 6})
        EXPECT_FALSE(tree.GetCheck(item)) << item;
    PropagateCheck(tree, 6, true);
    EXPECT_TRUE(tree.GetCheck(3));
    EXPECT_FALSE(tree.GetCheck(1)) << "only the item's own parent follows";
    // 5 is still unchecked from before, so 3 has no checked child left and is cleared too.
    PropagateCheck(tree, 6, false);
    EXPECT_FALSE(tree.GetCheck(3));
}

TEST(QueryIdArray, ReleasedExactlyOnceByTwoThreads)
{
    for (int round = 0; round < 200; ++round) {
        CQueryIdArray ids;
        ids.Put(std::vector<uint8_t>(64, 7));
        std::atomic<int> released(0);
        std::atomic<bool> go(false);
        // Both threads spin until go is set, so their Release calls fall as close together as
        // possible; the many rounds give a race more chances to show.
        auto release = [&] {
            while (!go.load()) {
            }
            if (ids.Release())
                released.fetch_add(1);
        };
        std::thread a(release), b(release);
        go = true;
        a.join();
        b.join();
        // Checked only after both joins: a fatal assertion returns at once, and destroying a
        // thread not yet joined would end the process.
        ASSERT_EQ(released.load(), 1) << round;
        EXPECT_FALSE(ids.IsHeld());
    }
}

TEST(QueryIdArray, AnEmptyListStillGivesAnAddress)
{
    CQueryIdArray ids;
    // An empty list counts as held, so the first Release succeeds and only the second finds
    // nothing to free.
    EXPECT_NE(ids.Put({}), nullptr);
    EXPECT_TRUE(ids.Release());
    EXPECT_FALSE(ids.Release());
}
}  // namespace
