// The Excel-style tab control: tabs, pages, notices to the parent and the drawn strip.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "memorydc.h"
#include "uitabctrl.h"

namespace {

const UINT kTabsId = 1002;

// Records the tab notices; can refuse a change.
class TabParent : public CWnd {
public:
    // Codes of the notices in order of arrival; selectionSeen has one entry for each of them at
    // the same index.
    std::vector<UINT> codes;
    // The selection the control reported while the notice was being handled, which shows whether
    // it was sent before or after the change.
    std::vector<int> selectionSeen;
    // While set, TCN_SELCHANGING is answered with a nonzero result, which forbids the change.
    // TCN_SELCHANGE is answered with 0 either way.
    bool refuse = false;
    // Has to be set before the first tab notice, because OnNotify reads the selection through it.
    CUiTabCtrl* pTabs = nullptr;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        // Notices from other controls, such as the second tab control with id 7, are left
        // unhandled and not recorded.
        if (wParam != kTabsId || pHdr->idFrom != kTabsId)
            return FALSE;
        codes.push_back(pHdr->code);
        selectionSeen.push_back(pTabs->GetCurSel());
        *pResult = pHdr->code == static_cast<UINT>(TCN_SELCHANGING) && refuse;
        return TRUE;
    }
};

// A visible parent with four pages and a tab control that are all its children. Members are
// destroyed in reverse order, so the control goes first, then the pages, and the parent last.
class Tabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The parent must be visible because IsWindowVisible also looks at the ancestors; under a
        // hidden parent no page would ever count as shown.
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"grid", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
        m_parent.pTabs = &m_tabs;
        for (int i = 0; i < 4; ++i) {
            m_pages.emplace_back(new CWnd);
            // The pages start hidden and 10 by 10, so a page that is later visible and fills the
            // page area got there through the control.
            ASSERT_TRUE(m_pages.back()->Create(nullptr, L"", WS_CLIPSIBLINGS, CRect(0, 0, 10, 10), &m_parent, 100 + i));
        }
        ASSERT_TRUE(m_tabs.Create(WS_VISIBLE | CUiTabCtrl::kStyleBottom, CRect(0, 0, 400, 300), &m_parent, kTabsId));
        const wchar_t* captions[] = {L"1", L"2", L"3", L"4"};
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(i, m_tabs.AddItem(captions[i], m_pages[static_cast<size_t>(i)].get()));
    }
    // Clicks the middle of a tab through window messages. SendMessage returns after the control
    // has handled them, so the notices are already recorded when this returns. A failed ASSERT in
    // here leaves only this helper, not the calling test.
    void Click(int index)
    {
        CRect rc;
        ASSERT_TRUE(m_tabs.GetItemRect(index, &rc));
        CPoint p = rc.CenterPoint();
        m_tabs.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        m_tabs.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
    void ExpectOnlyPageShown(int index)
    {
        // IsWindowVisible returns a BOOL, so it is turned into a bool before it is compared with
        // the other bool.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(i == index, m_pages[static_cast<size_t>(i)]->IsWindowVisible() != FALSE) << i;
    }
    TabParent m_parent;
    std::vector<std::unique_ptr<CWnd>> m_pages;
    CUiTabCtrl m_tabs;
};

TEST_F(Tabs, FirstTabIsSelectedAndItsPageFillsThePageArea)
{
    EXPECT_EQ(4, m_tabs.GetItemCount());
    EXPECT_EQ(0, m_tabs.GetCurSel());
    ExpectOnlyPageShown(0);
    CRect page, shown;
    m_tabs.GetPageRect(&page);
    EXPECT_EQ(CRect(0, 0, 400, 300 - CUiTabCtrl::kStripHeight), page);
    m_pages[0]->GetWindowRect(&shown);
    // GetPageRect answers in the control's client coordinates. The control lies at (0, 0) of the
    // parent, so the page's place in the parent can be compared with it directly.
    m_parent.ScreenToClient(&shown);
    EXPECT_EQ(page, shown);
    // Adding the first tab selects it without any notice to the parent.
    EXPECT_TRUE(m_parent.codes.empty());

    // The tabs run left to right along the bottom, each wider than its caption.
    CRect previous;
    for (int i = 0; i < 4; ++i) {
        CRect rc;
        ASSERT_TRUE(m_tabs.GetItemRect(i, &rc));
        EXPECT_EQ(300 - CUiTabCtrl::kStripHeight, rc.top);
        EXPECT_GT(rc.Width(), 2 * CUiTabCtrl::kSlant);
        if (i > 0) {
            // Neighbours overlap by one slant plus the shared border column. The right edge of a
            // rectangle is exclusive, hence the extra 1.
            EXPECT_EQ(previous.right - 1 - CUiTabCtrl::kSlant, rc.left);
        }
        previous = rc;
    }
    // Only indices 0 to 3 exist, so 4 is refused.
    EXPECT_FALSE(m_tabs.GetItemRect(4, &previous));

    // Resizing the control must also resize the selected page, although that page is a child of
    // the parent and not of the control.
    m_tabs.MoveWindow(0, 0, 300, 200);
    m_pages[0]->GetWindowRect(&shown);
    EXPECT_EQ(CSize(300, 200 - CUiTabCtrl::kStripHeight), shown.Size());
}

TEST_F(Tabs, PagesMayAlsoBeChildrenOfTheControl)
{
    CUiTabCtrl top;
    // Without kStyleBottom the strip is at the top, so the page area of this 200 by 100 control
    // begins at kStripHeight.
    ASSERT_TRUE(top.Create(WS_VISIBLE, CRect(10, 10, 210, 110), &m_parent, 7));
    CWnd inner;
    ASSERT_TRUE(inner.Create(nullptr, L"", 0, CRect(0, 0, 5, 5), &top, 1));
    top.AddItem(L"only", &inner);
    CRect page, shown;
    top.GetPageRect(&page);
    EXPECT_EQ(CRect(0, CUiTabCtrl::kStripHeight, 200, 100), page);  // tabs along the top
    inner.GetWindowRect(&shown);
    // Here the page is a child of the control, so its rectangle is converted to the control's
    // client area instead of the parent's.
    top.ScreenToClient(&shown);
    EXPECT_EQ(page, shown);
    EXPECT_TRUE(inner.IsWindowVisible());
}

TEST_F(Tabs, AClickSelectsAndNotifiesTheParentUnlessItRefuses)
{
    Click(2);
    EXPECT_EQ(2, m_tabs.GetCurSel());
    ExpectOnlyPageShown(2);
    ASSERT_EQ(2u, m_parent.codes.size());
    EXPECT_EQ(static_cast<UINT>(TCN_SELCHANGING), m_parent.codes[0]);
    EXPECT_EQ(static_cast<UINT>(TCN_SELCHANGE), m_parent.codes[1]);
    EXPECT_EQ(0, m_parent.selectionSeen[0]);  // still the old tab while changing
    EXPECT_EQ(2, m_parent.selectionSeen[1]);

    Click(2);  // the selected tab again: nothing
    EXPECT_EQ(2u, m_parent.codes.size());
    m_parent.refuse = true;
    Click(3);
    EXPECT_EQ(2, m_tabs.GetCurSel());
    ExpectOnlyPageShown(2);
    // A refused change adds TCN_SELCHANGING alone, which takes the count from 2 to 3; no
    // TCN_SELCHANGE follows.
    EXPECT_EQ(3u, m_parent.codes.size());

    // Outside every tab: nothing.
    m_parent.refuse = false;
    // The first point lies in the strip to the right of the last tab, the second in the page area.
    m_tabs.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(390, 295));
    m_tabs.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    EXPECT_EQ(2, m_tabs.GetCurSel());
    EXPECT_EQ(3u, m_parent.codes.size());

    // SetCurSel selects quietly.
    EXPECT_EQ(2, m_tabs.SetCurSel(1));
    // SetCurSel returns the previous index. For an index that does not exist it returns -1 and
    // keeps the selection, so page 1 is still the one shown.
    EXPECT_EQ(-1, m_tabs.SetCurSel(7));
    ExpectOnlyPageShown(1);
    EXPECT_EQ(3u, m_parent.codes.size());
}

TEST_F(Tabs, HitTestPrefersTheSelectedTabWhereTabsOverlap)
{
    CRect first, second;
    m_tabs.GetItemRect(0, &first);
    m_tabs.GetItemRect(1, &second);
    // Along the page edge the neighbours overlap by one slant.
    CPoint shared((second.left + first.right) / 2, first.top + 1);
    EXPECT_EQ(0, m_tabs.HitTest(shared));
    m_tabs.SetCurSel(1);
    EXPECT_EQ(1, m_tabs.HitTest(shared));
    // Away from the page the tabs narrow: the lower corners are outside.
    EXPECT_EQ(-1, m_tabs.HitTest(CPoint(first.left + 1, first.bottom - 2)));
    EXPECT_EQ(-1, m_tabs.HitTest(CPoint(first.left, first.top - 1)));
}

TEST_F(Tabs, RemovingTabsMovesTheSelectionAndHidesThePage)
{
    m_tabs.SetCurSel(2);
    EXPECT_TRUE(m_tabs.DeleteItem(0));
    // The selection stays with its tab: when the tab before it goes, the index drops from 2 to 1
    // while the caption is still "3".
    EXPECT_EQ(1, m_tabs.GetCurSel());
    EXPECT_EQ(CString(L"3"), m_tabs.GetItemText(1));
    EXPECT_TRUE(m_tabs.DeleteItem(1));  // the selected one: its successor takes over
    EXPECT_EQ(1, m_tabs.GetCurSel());
    EXPECT_EQ(CString(L"4"), m_tabs.GetItemText(1));
    ExpectOnlyPageShown(3);
    EXPECT_TRUE(m_tabs.DeleteItem(1));  // the last one: its predecessor
    EXPECT_EQ(0, m_tabs.GetCurSel());
    // m_pages keeps its numbering while tab indices shift. After the tabs "1", "3" and "4" are
    // gone, tab 0 is the one added with page 1.
    EXPECT_EQ(m_pages[1].get(), m_tabs.GetItemPage(0));
    ExpectOnlyPageShown(1);
    EXPECT_FALSE(m_tabs.DeleteItem(5));
    m_tabs.DeleteAllItems();
    EXPECT_EQ(0, m_tabs.GetItemCount());
    EXPECT_EQ(-1, m_tabs.GetCurSel());
    EXPECT_EQ(nullptr, m_tabs.GetItemPage(0));
    // A tab may be added without a page, and the first tab in an emptied control is selected
    // again.
    EXPECT_EQ(0, m_tabs.AddItem(L"again"));
    EXPECT_EQ(0, m_tabs.GetCurSel());
}

TEST_F(Tabs, DrawsTheStripInItsColours)
{
    // Five different colours, so a sampled pixel tells which part was painted there.
    CUiTabCtrl::Colors colors = {RGB(10, 10, 10), RGB(100, 100, 100), RGB(250, 250, 250), RGB(0, 0, 255), RGB(0, 0, 0)};
    m_tabs.SetColors(colors);
    m_tabs.SetCurSel(1);
    // The bitmap starts out green, which is none of the five colours, so a pixel the control fails
    // to paint is noticed.
    MemoryDC m(400, 300, RGB(0, 255, 0));
    // WM_PRINTCLIENT makes the control draw into the given device context, so the result does not
    // depend on what is visible on the screen.
    m_tabs.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m.dc()), PRF_CLIENT);
    CRect page;
    m_tabs.GetPageRect(&page);
    EXPECT_EQ(colors.back, m.Pixel(200, 100));
    EXPECT_EQ(colors.back, m.Pixel(395, 295));  // strip right of the tabs
    // The bottom of the page rectangle is exclusive, so this row is the first one of the strip,
    // where the border runs.
    EXPECT_EQ(colors.border, m.Pixel(395, page.bottom));
    for (int i = 0; i < 4; ++i) {
        CRect rc;
        m_tabs.GetItemRect(i, &rc);
        // Inside the tab beside its caption, one row below the page edge.
        CPoint inside(rc.left + CUiTabCtrl::kSlant + 2, rc.top + 3);
        EXPECT_EQ(i == 1 ? colors.selectedTab : colors.tab, m.Pixel(inside.x, inside.y)) << i;
    }
    // The selected tab opens into the page; the others are closed off by the border.
    CRect selected, other;
    m_tabs.GetItemRect(1, &selected);
    m_tabs.GetItemRect(3, &other);
    EXPECT_EQ(colors.selectedTab, m.Pixel(selected.CenterPoint().x, selected.top));
    EXPECT_EQ(colors.border, m.Pixel(other.CenterPoint().x, other.top));
    // Captions are drawn.
    int dark = 0;
    for (int y = selected.top + 2; y < selected.bottom - 2; ++y) {
        // The margins keep the slanted sides and the border rows out of the count. A pixel counts
        // as dark when all three channels are below 120, which a pure blue pixel is not.
        for (int x = selected.left + CUiTabCtrl::kSlant + 1; x < selected.right - CUiTabCtrl::kSlant - 1; ++x) {
            COLORREF c = m.Pixel(x, y);
            dark += GetRValue(c) < 120 && GetGValue(c) < 120 && GetBValue(c) < 120;
        }
    }
    EXPECT_GT(dark, 3);

    MemoryDC themed(400, 300, RGB(0, 255, 0));
    m_tabs.SetColors(CUiTabCtrl::GetThemeColors());
    m_tabs.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(themed.dc()), PRF_CLIENT);
    EXPECT_EQ(CUiTabCtrl::GetThemeColors().back, themed.Pixel(200, 100));
}

}  // namespace
