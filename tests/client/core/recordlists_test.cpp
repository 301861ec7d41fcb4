// The record helpers' list functions on a real report list.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include "clistctrl.h"
#include "cwnd.h"
#include "core/recordhelpers.h"
#include "vxcommctrl.h"

namespace {

class RecordListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list view class must be registered before a test can create the list.
        EnsureCommonControls();
        ASSERT_TRUE(
            m_parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 20, 20, 300, 200, nullptr, nullptr));
    }
    CWnd m_parent;
};

TEST_F(RecordListsTest, ListHelpersFitTheLastColumnAndFindTheSelection)
{
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 250, 100), &m_parent, 61));
    list.InsertColumn(0, L"a", LVCFMT_LEFT, 60);
    list.InsertColumn(1, L"b", LVCFMT_LEFT, 40);
    RECT client;
    // The width to be filled is read from the control, since borders may make the client area
    // narrower than the 250 pixels asked for.
    list.GetClientRect(&client);
    EXPECT_NE(0, FitLastListColumn(list.m_hWnd, 1));
    // Column 0 takes 60 pixels, so column 1 gets all that is left of the client width.
    EXPECT_EQ(client.right - 60, ::SendMessageW(list.m_hWnd, LVM_GETCOLUMNWIDTH, 1, 0));
    ::SendMessageW(list.m_hWnd, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(500, 0));
    EXPECT_EQ(500, FitLastListColumn(list.m_hWnd, 1)) << "already wide enough: its width";

    // The list is still empty here, so there is nothing that could be selected.
    EXPECT_EQ(-1, GetSelectedListItem(list.m_hWnd));
    for (int i = 0; i < 3; ++i)
        list.InsertItem(i, L"x");
    LVITEMW item = {};
    // The control changes only the state bits named in the mask; without it the selection below
    // would have no effect.
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    ::SendMessageW(list.m_hWnd, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(2, GetSelectedListItem(list.m_hWnd));
}

}  // namespace
