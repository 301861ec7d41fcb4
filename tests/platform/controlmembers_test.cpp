// The list, tree, slider and window members the client's windows call.
#include <gtest/gtest.h>
#include <set>
#include <vector>
#include "cdc.h"
#include "cimagelist.h"
#include "clistctrl.h"
#include "csliderctrl.h"
#include "ctreectrl.h"
#include "layerres.h"

namespace {

class Members : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The parent must be visible itself, or child windows would not count as visible even with
        // WS_VISIBLE.
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"members", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    }
    CWnd m_parent;
};

// Returns a three-way order by comparison, since subtracting pointer-sized values and narrowing to
// int could lose the sign. The third argument is the caller's sort parameter: 0 keeps the order
// ascending, anything else reverses it.
int CALLBACK ByData(LPARAM a, LPARAM b, LPARAM descending)
{
    int order = a < b ? -1 : a > b ? 1 : 0;
    return descending ? -order : order;
}

class ReportList : public Members {
protected:
    void SetUp() override
    {
        Members::SetUp();
        ASSERT_TRUE(m_list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &m_parent, 1));
        m_list.InsertColumn(0, L"Device", LVCFMT_LEFT, 200);
        wchar_t text[16];
        for (int i = 0; i < 30; ++i) {
            _snwprintf(text, 16, L"bus %02d", i);
            m_list.InsertItem(i, text);
            // The data falls as the row number rises: bus 00 holds 100 and bus 29 holds 71. An
            // ascending sort by data therefore has to reverse the rows.
            m_list.SetItemData(i, static_cast<DWORD_PTR>(100 - i));
        }
    }
    // Declared in the derived fixture, so it is destroyed before m_parent, the window it lies in.
    CListCtrl m_list;
};

TEST_F(ReportList, SortsByItemData)
{
    // ByData gets the item data, not row numbers: 71 is the smallest, so bus 29 comes first.
    EXPECT_TRUE(m_list.SortItems(ByData, 0));
    EXPECT_EQ(CString(L"bus 29"), m_list.GetItemText(0, 0));
    EXPECT_EQ(CString(L"bus 00"), m_list.GetItemText(29, 0));
    EXPECT_TRUE(m_list.SortItems(ByData, 1));
    EXPECT_EQ(CString(L"bus 00"), m_list.GetItemText(0, 0));
}

TEST_F(ReportList, HitTestMatchesItemRectsAndTheVisibleRows)
{
    CRect row;
    ASSERT_TRUE(m_list.GetItemRect(3, &row, LVIR_BOUNDS));
    EXPECT_GT(row.Height(), 0);
    UINT flags = 0;
    EXPECT_EQ(3, m_list.HitTest(CPoint(row.left + 5, row.top + row.Height() / 2), &flags));
    EXPECT_TRUE(flags & LVHT_ONITEM);
    // x = 290 is still inside the 300 wide list but past the 200 wide column, and without full-row
    // selection that area belongs to no item.
    EXPECT_EQ(-1, m_list.HitTest(CPoint(290, row.top + 2), &flags));  // right of the only column

    int perPage = m_list.GetCountPerPage();
    EXPECT_EQ(0, m_list.GetTopIndex());
    // The bounds make sure that the list shows more than row 3, used above, yet has to scroll to
    // reach row 29.
    EXPECT_GT(perPage, 3);
    EXPECT_LT(perPage, 30);
    EXPECT_TRUE(m_list.IsItemVisible(0));
    EXPECT_FALSE(m_list.IsItemVisible(29));
    m_list.EnsureVisible(29, FALSE);
    // The list scrolls just far enough to make row 29 the last full one: with 10 rows a page the
    // top row would be 20.
    EXPECT_EQ(30 - perPage, m_list.GetTopIndex());
    EXPECT_TRUE(m_list.IsItemVisible(29));
    EXPECT_FALSE(m_list.IsItemVisible(0));
    // Hits follow the scrolled rows.
    CRect top;
    m_list.GetItemRect(m_list.GetTopIndex(), &top, LVIR_BOUNDS);
    EXPECT_EQ(m_list.GetTopIndex(), m_list.HitTest(CPoint(top.left + 5, top.top + 1)));
}

TEST_F(ReportList, WalksTheSelectionAndMakesADragImage)
{
    // Selected out of order on purpose: the walk must give rows by index, not by the time of
    // selection.
    for (int index : {7, 2, 5})
        m_list.SetItemState(index, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(3, m_list.GetSelectedCount());
    std::vector<int> seen;
    // GetNextSelectedItem returns the current row and moves pos on; pos becomes null after the
    // last one, which ends the loop.
    for (POSITION pos = m_list.GetFirstSelectedItemPosition(); pos;)
        seen.push_back(m_list.GetNextSelectedItem(pos));
    EXPECT_EQ((std::vector<int>{2, 5, 7}), seen);
    // Index -1 applies the change to all items at once.
    m_list.SetItemState(-1, 0, LVIS_SELECTED);
    EXPECT_EQ(nullptr, m_list.GetFirstSelectedItemPosition());

    // Starts at -1 so that the check below can tell a corner filled in by the call from an
    // untouched one.
    POINT corner = {-1, -1};
    CImageList* pDrag = m_list.CreateDragImage(4, &corner);
    ASSERT_NE(nullptr, pDrag);
    EXPECT_EQ(1, pDrag->GetImageCount());
    POINT position = {};
    m_list.GetItemPosition(4, &position);
    EXPECT_EQ(position.y, corner.y);
    // The image list is a new object that belongs to the caller.
    delete pDrag;
}

TEST_F(Members, TreeWalksVisibleItemsSortsAndHitTests)
{
    CTreeCtrl tree;
    ASSERT_TRUE(
        tree.Create(WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 200, 200), &m_parent, 2));
    CImageList images;
    ASSERT_TRUE(images.Create(IDB_STRIP, 16, 1, RGB(255, 0, 255)));
    tree.SetImageList(&images, TVSIL_NORMAL);
    // The handles are compared because the wrapper returned need not be the same object as images.
    EXPECT_EQ(images.m_hImageList, tree.GetImageList(TVSIL_NORMAL)->m_hImageList);

    HTREEITEM group = tree.InsertItem(L"group", 0, 0);
    HTREEITEM items[3];
    const wchar_t* names[] = {L"c", L"a", L"b"};
    // Inserted as c, a, b with data 3, 1, 2, so neither sort direction by data equals the order of
    // insertion by accident except descending by c first; each expected text below is distinct.
    const DWORD_PTR data[] = {3, 1, 2};
    for (int i = 0; i < 3; ++i) {
        items[i] = tree.InsertItem(names[i], 1, 1, group);
        tree.SetItemData(items[i], data[i]);
    }
    HTREEITEM second = tree.InsertItem(L"second");

    // Joins the texts in display order. Children of a collapsed item are not part of the walk, so
    // the result shows both order and expansion.
    auto visibleTexts = [&tree] {
        CString all;
        for (HTREEITEM h = tree.GetFirstVisibleItem(); h; h = tree.GetNextVisibleItem(h))
            all += tree.GetItemText(h) + L"|";
        return all;
    };
    EXPECT_EQ(CString(L"group|second|"), visibleTexts());
    CRect rc;
    EXPECT_FALSE(tree.GetItemRect(items[1], &rc, TRUE));  // under a collapsed parent
    tree.Expand(group, TVE_EXPAND);
    EXPECT_EQ(CString(L"group|c|a|b|second|"), visibleTexts());
    EXPECT_EQ(second, tree.GetLastVisibleItem());
    EXPECT_EQ(items[2], tree.GetPrevVisibleItem(second));
    EXPECT_GE(tree.GetVisibleCount(), 5u);

    TVSORTCB sort = {};
    sort.hParent = group;
    sort.lpfnCompare = ByData;
    // lParam is still 0, so the data 1, 2, 3 gives a, b, c. Only the children of hParent are
    // sorted; "second" keeps its place.
    EXPECT_TRUE(tree.SortChildrenCB(&sort));
    EXPECT_EQ(CString(L"group|a|b|c|second|"), visibleTexts());
    sort.lParam = 1;
    tree.SortChildrenCB(&sort);
    EXPECT_EQ(CString(L"group|c|b|a|second|"), visibleTexts());
    // Item handles survive sorting. The order is now c, b, a, which is items[0], items[2],
    // items[1], so the sibling after items[2] is items[1].
    EXPECT_EQ(items[0], tree.GetChildItem(group));
    EXPECT_EQ(items[1], tree.GetNextSiblingItem(items[2]));
    EXPECT_EQ(items[2], tree.GetPrevSiblingItem(items[1]));

    CRect label, row;
    // TRUE asks for the rectangle of the text alone, FALSE for the whole line, which starts
    // further left but at the same height.
    ASSERT_TRUE(tree.GetItemRect(items[1], &label, TRUE));
    ASSERT_TRUE(tree.GetItemRect(items[1], &row, FALSE));
    EXPECT_GT(label.left, row.left);
    EXPECT_EQ(label.top, row.top);
    UINT flags = 0;
    EXPECT_EQ(items[1], tree.HitTest(label.CenterPoint(), &flags));
    EXPECT_TRUE(flags & TVHT_ONITEMLABEL);
    TVHITTESTINFO info = {};
    // One pixel under the label of "a", the last child after the descending sort, lies the row of
    // the next top-level item.
    info.pt = CPoint(label.left + 1, label.bottom + 1);
    EXPECT_EQ(second, tree.HitTest(&info));  // the row below "a"

    EXPECT_TRUE(tree.SelectDropTarget(items[2]));
    EXPECT_EQ(items[2], tree.GetDropHilightItem());
    tree.SelectDropTarget(nullptr);
    // Wine's tree hands back an empty list where Windows holds one image: only its presence is checked.
    CImageList* pDrag = tree.CreateDragImage(items[1]);
    ASSERT_NE(nullptr, pDrag);
    delete pDrag;
    tree.DeleteAllItems();
    // images is declared after tree and so is destroyed first; detaching it here keeps the tree
    // from holding a dead handle.
    tree.SetImageList(static_cast<CImageList*>(nullptr), TVSIL_NORMAL);
}

TEST_F(Members, SliderKeepsRangePageAndTics)
{
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE | TBS_HORZ | TBS_ENABLESELRANGE, CRect(0, 0, 200, 30), &m_parent, 3));
    slider.SetRange(0, 100);
    // Each call moves one end and must leave the other alone: 0 to 100 becomes 10 to 100, then 10
    // to 90.
    slider.SetRangeMin(10);
    slider.SetRangeMax(90);
    int lo = 0, hi = 0;
    slider.GetRange(lo, hi);
    EXPECT_EQ(10, lo);
    EXPECT_EQ(90, hi);
    slider.SetPageSize(15);
    slider.SetLineSize(3);
    EXPECT_EQ(15, slider.GetPageSize());
    EXPECT_EQ(3, slider.GetLineSize());

    // The count includes the two tics at the ends of the range, so it starts at 2 and becomes 4
    // after two are set.
    EXPECT_EQ(2u, slider.GetNumTics());
    EXPECT_TRUE(slider.SetTic(30));
    EXPECT_TRUE(slider.SetTic(60));
    EXPECT_FALSE(slider.SetTic(95));  // outside the range
    EXPECT_EQ(4u, slider.GetNumTics());
    // GetTic numbers only the tics that were set, not the ends, so 0 and 1 are valid and 2 gives
    // -1. The set makes the check independent of their order.
    std::set<int> tics = {slider.GetTic(0), slider.GetTic(1)};
    EXPECT_EQ((std::set<int>{30, 60}), tics);
    EXPECT_EQ(-1, slider.GetTic(2));
    EXPECT_GT(slider.GetTicPos(0), 0);
    slider.ClearTics(TRUE);
    // Clearing removes the added tics; those at the two ends remain.
    EXPECT_EQ(2u, slider.GetNumTics());

    slider.SetSelection(20, 40);
    slider.GetSelection(lo, hi);
    EXPECT_EQ(20, lo);
    EXPECT_EQ(40, hi);
    slider.ClearSel(TRUE);
    slider.GetSelection(lo, hi);
    // An empty selection is reported as two equal ends, so only their equality is checked, not a
    // position.
    EXPECT_EQ(lo, hi);

    CRect thumb, channel;
    // The thumb is measured at both ends of the range, 10 and 90, and must have moved right
    // between them.
    slider.SetPos(10);
    slider.GetThumbRect(&thumb);
    slider.GetChannelRect(&channel);
    EXPECT_GT(thumb.Width(), 0);
    EXPECT_GT(channel.Width(), thumb.Width());
    CRect left = thumb;
    slider.SetPos(90);
    slider.GetThumbRect(&thumb);
    EXPECT_GT(thumb.left, left.left);
}

// Counts an application message and remembers what GetCurrentMessage said inside the handler.
class Counter : public CWnd {
public:
    int count = 0;
    LPARAM seen = 0;
    BOOL OnAppMessage(UINT message, WPARAM, LPARAM, LRESULT* pResult) override
    {
        // FALSE marks other application messages as not handled here, so they do not disturb the
        // count.
        if (message != WM_APP + 7)
            return FALSE;
        ++count;
        seen = GetCurrentMessage()->lParam;
        *pResult = 1;
        return TRUE;
    }
};

TEST_F(Members, WindowMembersReachChildrenAndDCs)
{
    Counter child, grandchild, other;
    ASSERT_TRUE(child.Create(nullptr, L"", WS_VISIBLE, CRect(10, 20, 110, 120), &m_parent, 11));
    ASSERT_TRUE(grandchild.Create(nullptr, L"", WS_VISIBLE, CRect(5, 5, 50, 50), &child, 12));
    ASSERT_TRUE(other.Create(nullptr, L"", WS_VISIBLE, CRect(200, 20, 250, 70), &m_parent, 13));

    // By default the message goes to all levels, so the grandchild gets it too, with the lParam 99
    // that its handler saves.
    m_parent.SendMessageToDescendants(WM_APP + 7, 0, 99);
    EXPECT_EQ(1, child.count);
    EXPECT_EQ(1, grandchild.count);
    EXPECT_EQ(1, other.count);
    EXPECT_EQ(99, grandchild.seen);
    // FALSE limits the message to direct children: child rises to 2 while grandchild stays at 1.
    m_parent.SendMessageToDescendants(WM_APP + 7, 0, 0, FALSE);
    EXPECT_EQ(2, child.count);
    EXPECT_EQ(1, grandchild.count);

    EXPECT_TRUE(m_parent.IsChild(&grandchild));
    EXPECT_FALSE(other.IsChild(&grandchild));
    // The point (15, 25) also lies on the grandchild, but only direct children are considered. At
    // (150, 150) there is no child, which gives the parent itself.
    EXPECT_EQ(&child, m_parent.ChildWindowFromPoint(CPoint(15, 25)));
    EXPECT_EQ(&m_parent, m_parent.ChildWindowFromPoint(CPoint(150, 150)));
    CPoint p(0, 0);
    grandchild.MapWindowPoints(&m_parent, &p, 1);
    // The windows have no borders, so the offsets simply add up: (5, 5) inside child plus child's
    // (10, 20) gives (15, 25).
    EXPECT_EQ(CPoint(15, 25), p);
    other.SetDlgCtrlID(42);
    EXPECT_EQ(&other, m_parent.GetDlgItem(42));

    // While redrawing is off the window counts as hidden and is not painted; on again, it shows.
    child.SetRedraw(FALSE);
    EXPECT_FALSE(child.IsWindowVisible());
    child.SetRedraw(TRUE);
    EXPECT_TRUE(child.IsWindowVisible());

    CWnd radios[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(radios[i].Create(L"BUTTON", L"", WS_VISIBLE | BS_RADIOBUTTON, CRect(300, 20 * i, 350, 20 * i + 18),
                                     &m_parent, 50 + i));
    // 0 stands for no button checked, so the ids of a group must not include 0.
    EXPECT_EQ(0, m_parent.GetCheckedRadioButton(50, 52));
    m_parent.CheckRadioButton(50, 52, 51);
    EXPECT_EQ(51, m_parent.GetCheckedRadioButton(50, 52));
    // Moving the check must also clear the button that had it; the two BM_GETCHECK queries below
    // confirm both halves.
    m_parent.CheckRadioButton(50, 52, 52);
    EXPECT_EQ(52, m_parent.GetCheckedRadioButton(50, 52));
    EXPECT_EQ(static_cast<LRESULT>(BST_CHECKED), m_parent.SendDlgItemMessage(52, BM_GETCHECK));
    EXPECT_EQ(static_cast<LRESULT>(BST_UNCHECKED), m_parent.SendDlgItemMessage(51, BM_GETCHECK));

    CDC* pDC = child.GetDC();
    ASSERT_NE(nullptr, pDC);
    EXPECT_NE(nullptr, pDC->m_hDC);
    // The DC must go back to the window it came from; 1 means that it was released.
    EXPECT_EQ(1, child.ReleaseDC(pDC));
    CWnd::DeleteTempMap();
}

}  // namespace
