// The status list under Xvfb: sorting by clicked columns, row colours and stripes read back as
// pixels, header widths, the header's face and layout, 18-pixel rows (also from a template) and
// cell tips.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "cdialog.h"
#include "listpump.h"
#include "liststestres.h"
#include "memorydc.h"
#include "statuslistctrl.h"
#include "testpictures.h"

namespace {

// Fills a three-column report list, drives it with the messages and notifications a user would
// cause, and reads back cell texts, widths and pixels. A shared fixture builds the list under a
// plain parent; column clicks are sent to that parent and must find their way back to the list,
// which sorts itself and marks its header. Drawing is checked by printing into a memory DC, with
// sample points taken from the item rectangles. The last test attaches the class to a list that a
// dialog template has already created.
const UINT kListId = 77;

class StatusList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            m_parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 10, 10, 400, 300, nullptr, nullptr));
        ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 360, 240),
                                  &m_parent, kListId));
        m_list.AddColumn(0, L"Name", LVCFMT_LEFT, 100);
        m_list.AddColumn(1, L"Value", LVCFMT_LEFT, 120);
        m_list.AddColumn(2, L"State", LVCFMT_LEFT, 120);
        // No column holds ids here; column 2 holds the states. The columns add up to 340 pixels,
        // which leaves 20 of the list's width free on the right.
        m_list.SetIdAndStateColumns(-1, 2);
    }
    // Column 0 gets the value with an r in front, so a test can tell whether whole rows moved or
    // only the sorted cells.
    void Fill(const std::vector<const wchar_t*>& values)
    {
        m_list.DeleteAllItems();
        for (size_t i = 0; i < values.size(); ++i) {
            int row = m_list.InsertItem(static_cast<int>(i), (std::wstring(L"r") + values[i]).c_str());
            m_list.SetItemText(row, 1, values[i]);
        }
    }
    std::vector<std::wstring> Column(int column)
    {
        std::vector<std::wstring> out;
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            out.push_back(m_list.GetItemText(i, column).GetString());
        return out;
    }
    // Builds the notification a list view sends its parent for a header click; iItem is -1 because
    // no row is involved.
    void ClickColumn(int column)
    {
        NMLISTVIEW nm = {};
        nm.hdr.hwndFrom = m_list.m_hWnd;
        nm.hdr.idFrom = kListId;
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.iItem = -1;
        nm.iSubItem = column;
        m_parent.SendMessage(WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&nm));
    }
    CWnd m_parent;
    CStatusListCtrl m_list;
};

TEST_F(StatusList, ColumnClicksSortAscendingThenDescendingWhateverTheStartOrder)
{
    struct Case {
        std::vector<const wchar_t*> start;
        std::vector<std::wstring> ascending;
    };
    // Numbers compare as numbers and an empty cell comes first. Mixed texts are the hard case: 5a
    // goes before 9 and 9 before 10, yet as plain text 10 would go before 5a, which is a circle.
    // Two start orders of the same values must therefore end in the same order.
    const Case cases[] = {
        {{L"10", L"9", L"", L"100"}, {L"", L"9", L"10", L"100"}},
        {{L"100", L"", L"9", L"10"}, {L"", L"9", L"10", L"100"}},
        {{L"14-03-07 06:34:12", L"14-03-07 06:34:02", L"13-12-31 23:00:00"},
         {L"13-12-31 23:00:00", L"14-03-07 06:34:02", L"14-03-07 06:34:12"}},
        {{L"Online", L"5a", L"10", L"9"}, {L"5a", L"9", L"10", L"Online"}},
        {{L"9", L"Online", L"10", L"5a"}, {L"5a", L"9", L"10", L"Online"}},
    };
    for (const Case& c : cases) {
        Fill(c.start);
        // Sorting starts on another column and descending, so the first click on column 1 has to
        // switch to ascending by itself; the second click on it reverses the order.
        m_list.m_nSortColumn = 0;
        m_list.m_bAscending = FALSE;
        ClickColumn(1);
        EXPECT_EQ(c.ascending, Column(1));
        EXPECT_EQ(1, m_list.m_wndHeader.m_nSortColumn);
        EXPECT_TRUE(m_list.m_wndHeader.m_bAscending);
        ClickColumn(1);
        std::vector<std::wstring> descending(c.ascending.rbegin(), c.ascending.rend());
        EXPECT_EQ(descending, Column(1));
        // Whole rows move: the first column follows its value.
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            EXPECT_EQ(std::wstring(L"r") + Column(1)[i], Column(0)[i]);
        ClickColumn(0);
        EXPECT_TRUE(m_list.m_bAscending);
        m_list.m_bAscending = FALSE;
        // Sorting again keeps the direction, where a click would have changed it.
        m_list.Resort();
        EXPECT_FALSE(m_list.m_bAscending);
    }
}

TEST_F(StatusList, StatesAndIdsAreReadAndWrittenByNumber)
{
    Fill({L"a", L"b"});
    m_list.SetIdAndStateColumns(1, 2);
    // The number is stored as the cell's text, so 7 reads as Normal. Reading goes from the text
    // back to a number, and a text that matches no state, such as the lower-case warning below,
    // gives -1.
    m_list.SetItemState(0, 7);
    EXPECT_EQ(CString(L"Normal"), m_list.GetItemText(0, 2));
    m_list.SetItemState(1, 4);
    EXPECT_EQ(4, m_list.GetItemState(1));
    m_list.SetItemText(1, 2, L"warning");
    EXPECT_EQ(-1, m_list.GetItemState(1));
    m_list.SetWarningMark(0, TRUE);
    EXPECT_EQ(3, m_list.GetItemState(0));
    m_list.SetItemId(0, 4711);
    EXPECT_EQ(CString(L"4711"), m_list.GetItemText(0, 1));
    EXPECT_EQ(4711, m_list.GetItemId(0));
    m_list.SetItemText(1, 1, L"x");
    EXPECT_EQ(0, m_list.GetItemId(1));
    m_list.SetIdAndStateColumns(-1, -1);
    // With no column set, an id reads as 0 and a state as -1, the same answers as for unreadable
    // text.
    EXPECT_EQ(0, m_list.GetItemId(0));
    EXPECT_EQ(-1, m_list.GetItemState(0));
}

// Searches the area without its right and bottom edges. It suits text, whose exact pixels depend
// on the font.
bool FindColour(const MemoryDC& m, const RECT& area, COLORREF colour)
{
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (m.Pixel(x, y) == colour)
                return true;
    return false;
}

TEST_F(StatusList, RowsAreStripedColouredByStateAndEighteenPixelsHigh)
{
    Fill({L"1", L"2", L"3", L"4"});
    m_list.SetItemState(0, 0);
    m_list.SetItemState(1, 1);
    m_list.SetItemState(2, 3);
    m_list.SetItemState(3, 2);
    // This three-argument form sets the list view's own selection bit; the two-argument calls
    // above write the state column.
    m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    CRect row0, row1, row3;
    ASSERT_TRUE(m_list.GetItemRect(0, &row0, LVIR_BOUNDS));
    m_list.GetItemRect(1, &row1, LVIR_BOUNDS);
    m_list.GetItemRect(3, &row3, LVIR_BOUNDS);
    EXPECT_EQ(18, row0.Height());

    MemoryDC m(360, 240, RGB(1, 2, 3));
    // The list view's print path erases by itself; a window's paint asks WM_ERASEBKGND.
    m_list.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(m.dc()));
    m_list.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m.dc()), PRF_CLIENT);
    const int blankX = 330;  // right end of the state column, past its text
    EXPECT_EQ(RGB(255, 255, 255), m.Pixel(blankX, row0.top + 9)) << "even row";
    EXPECT_EQ(RGB(222, 242, 255), m.Pixel(blankX, row1.top + 9)) << "selected row";
    EXPECT_EQ(RGB(242, 245, 249), m.Pixel(blankX, row3.top + 9)) << "odd row";
    // Below the rows the bands go on: row 4 white, row 5 striped.
    EXPECT_EQ(RGB(255, 255, 255), m.Pixel(blankX, row3.bottom + 9));
    EXPECT_EQ(RGB(242, 245, 249), m.Pixel(blankX, row3.bottom + 18 + 9));

    // 340 is the right end of the last column.
    RECT online = {row1.left, row1.top, 340, row1.bottom};
    EXPECT_TRUE(FindColour(m, online, RGB(0, 153, 0))) << "a selected Online row keeps its green text";
    CRect row2;
    m_list.GetItemRect(2, &row2, LVIR_BOUNDS);
    EXPECT_TRUE(FindColour(m, RECT{row2.left, row2.top, 340, row2.bottom}, RGB(255, 0, 0))) << "Warning row";
    EXPECT_FALSE(FindColour(m, RECT{row0.left, row0.top, 340, row0.bottom}, RGB(255, 0, 0)));
}

TEST_F(StatusList, CheckCellIsDrawnInTheFirstColumn)
{
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    Fill({L"1", L"2"});
    m_list.SetCheck(0, TRUE);
    CRect row0;
    m_list.GetItemRect(0, &row0, LVIR_BOUNDS);
    MemoryDC m(360, 240, RGB(1, 2, 3));
    m_list.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m.dc()), PRF_CLIENT | PRF_ERASEBKGND);
    // The box's frame: its first pixels left in the row and down its column.
    const COLORREF frame = RGB(118, 127, 142);
    int boxLeft = -1, boxTop = -1;
    // The loop stops at the first frame pixel along the row's middle line, which is the box's left
    // edge; -1 remains if there is none.
    for (int x = row0.left; x < row0.left + 30 && boxLeft < 0; ++x)
        if (m.Pixel(x, (row0.top + row0.bottom) / 2) == frame)
            boxLeft = x;
    ASSERT_GE(boxLeft, row0.left + 6) << "the box starts 6 pixels in";
    EXPECT_LE(boxLeft, row0.left + 8);
    // Scanning 3 pixels inside the left edge meets the top edge of the frame and not the side.
    for (int y = row0.top; y < row0.bottom && boxTop < 0; ++y)
        if (m.Pixel(boxLeft + 3, y) == frame)
            boxTop = y;
    EXPECT_EQ(row0.top + 2, boxTop);
    EXPECT_EQ(RGB(63, 79, 106), m.Pixel(boxLeft + 9, boxTop + 4)) << "check mark";
    EXPECT_EQ(RGB(222, 227, 233), m.Pixel(boxLeft + 2, boxTop + 2)) << "box";
}

TEST_F(StatusList, HeaderWidthsRoundTripAndAnotherCountIsIgnored)
{
    CArchive out(CArchive::store);
    m_list.m_wndHeader.Serialize(out);
    m_list.SetColumnWidth(0, 33);
    m_list.SetColumnWidth(2, 44);
    CArchive in(CArchive::load, out.GetBytes());
    // Loading must bring back the stored 100 and 120 over the 33 and 44 set in between.
    m_list.m_wndHeader.Serialize(in);
    EXPECT_EQ(100, m_list.GetColumnWidth(0));
    EXPECT_EQ(120, m_list.GetColumnWidth(1));
    EXPECT_EQ(120, m_list.GetColumnWidth(2));

    CArchive two(CArchive::store);
    // The layout is a count followed by that many widths. Two widths do not fit three columns, so
    // neither 5 nor 6 may be applied.
    two << static_cast<UINT32>(2) << static_cast<UINT32>(5) << static_cast<UINT32>(6);
    CArchive other(CArchive::load, two.GetBytes());
    m_list.m_wndHeader.Serialize(other);
    EXPECT_EQ(100, m_list.GetColumnWidth(0));
    // The count says 3 but only one width, 9, follows. Column 0 must not become 9, so the widths
    // have to be read in full before the first is set.
    CArchive shortOne(CArchive::load, std::vector<BYTE>{3, 0, 0, 0, 9, 0, 0, 0});
    m_list.m_wndHeader.Serialize(shortOne);
    EXPECT_EQ(100, m_list.GetColumnWidth(0)) << "a short archive changes nothing";
}

TEST_F(StatusList, HeaderShowsGradientAndSortMarkAndScalesItsHeight)
{
    CStatusHeaderCtrl& header = m_list.m_wndHeader;
    ASSERT_TRUE(header.IsWindow());
    header.SetSortMark(1, TRUE);
    CRect item1;
    header.GetItemRect(1, &item1);
    CRect client;
    header.GetClientRect(&client);
    MemoryDC m(client.Width(), client.Height(), RGB(1, 2, 3));
    header.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m.dc()), PRF_CLIENT);
    EXPECT_TRUE(ColourNear(m.Pixel(item1.right - 7, item1.top + 9), RGB(0x4A, 0x4C, 0x4E), 0)) << "sort mark";
    EXPECT_TRUE(ColourNear(m.Pixel(item1.left + 60, item1.top + 1), RGB(0xAB, 0xAD, 0xB2), 8)) << "sorted column";
    EXPECT_TRUE(ColourNear(m.Pixel(50, 1), RGB(0xE1, 0xE1, 0xE1), 8)) << "other column";
    // The columns end at 340 and the header is as wide as the list, so this point lies in the
    // empty part behind them.
    EXPECT_TRUE(ColourNear(m.Pixel(client.right - 5, client.bottom - 2), RGB(255, 255, 255), 12)) << "after the last";

    // HDM_LAYOUT makes the header report its height in pos.cy and move the top of rc down by as
    // much; as rc starts at 0, the two must be equal.
    auto layoutHeight = [&](float scale) {
        header.m_fHeightScale = scale;
        RECT rc = {0, 0, 360, 240};
        WINDOWPOS pos = {};
        HDLAYOUT layout = {&rc, &pos};
        header.SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
        EXPECT_EQ(pos.cy, rc.top);
        return pos.cy;
    };
    int plain = layoutHeight(1.0f);
    // The scaled height is cut to a whole number: a plain height of 25 would give 37, not 38.
    EXPECT_EQ(static_cast<int>(plain * 1.5f), layoutHeight(1.5f));
}

TEST_F(StatusList, TipTakesTheTextOfTheCellUnderTheMouse)
{
    Fill({L"first", L"second"});
    CRect cell;
    m_list.GetSubItemRect(1, 1, LVIR_LABEL, &cell);
    LPARAM at = MAKELPARAM(cell.left + 5, cell.top + 5);
    m_list.SendMessage(WM_MOUSEMOVE, 0, at);  // makes the tooltip
    m_list.SendMessage(WM_MOUSEMOVE, 0, at);
    HWND tip = m_list.GetItemTip().m_hWnd;
    ASSERT_NE(nullptr, tip);
    wchar_t text[64] = {};
    TOOLINFOW ti = {};
    // The size of the structure without its last field, which older common controls also accept;
    // they refuse a larger one.
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = m_list.m_hWnd;
    // The tool is found by window and id together, and the list's handle serves as both.
    ti.uId = reinterpret_cast<UINT_PTR>(m_list.m_hWnd);
    ti.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(L"second", text);
    // The result is the new setting, not the earlier one: tips were on a moment ago, and FALSE
    // comes back.
    EXPECT_FALSE(m_list.EnableItemTips(FALSE));
    EXPECT_TRUE(m_list.EnableItemTips(TRUE));
}

TEST(StatusListTemplate, RowsAreRemeasuredAfterTheListIsAttached)
{
    CDialog dlg(IDD_LISTSTEST);
    ASSERT_TRUE(dlg.Create(IDD_LISTSTEST));
    CStatusListCtrl list;
    ASSERT_TRUE(list.SubclassDlgItem(IDC_LISTS_LIST, &dlg));
    list.AddColumn(0, L"Name", LVCFMT_LEFT, 100);
    list.InsertItem(0, L"a");
    // The dialog created this list, and Windows asked for its row height, before the class was
    // attached. Only measuring again gives the 18 pixels that a list made by Create has from the
    // start.
    list.RemeasureItems();
    CRect row;
    ASSERT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
    EXPECT_EQ(18, row.Height());
    EXPECT_TRUE(list.GetStyle() & LVS_OWNERDRAWFIXED);
    EXPECT_TRUE(list.m_wndHeader.IsWindow());
    dlg.DestroyWindow();
}

}  // namespace
