// The panel's report list on a window of its own, under Xvfb: clicks, keys, the in-place editor,
// header-click sorting with its backgrounds read from a memory DC, and the header check box.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <utility>
#include <vector>
#include "reportctrl.h"

namespace {

// Drives a real list control with synthesised mouse and key messages and checks both what it
// stores and what it tells its parent. The fixture builds a fresh popup parent and a two-column
// list for each test; Fill adds rows, Click and Key send input and then drain the message queue,
// and the parent logs the list's notifications in told. Assertions can therefore follow an input
// call directly. Options such as m_bSortable are set inside the tests, before the input that
// depends on them.
const UINT kListId = 41;

class CReportParent : public CWnd {
public:
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        // Only the three notifications under test are logged and answered; other messages take the
        // base class path, so the parent still behaves as a normal window.
        if (message == WM_ITEM_CHECKED || message == WM_ITEM_SORTED || message == WM_EDIT_COMMITTED) {
            told.push_back({message, {static_cast<int>(wParam), static_cast<int>(lParam)}});
            *pResult = 0;
            return TRUE;
        }
        return CWnd::OnAppMessage(message, wParam, lParam, pResult);
    }
    // Message, then wParam and lParam, in order of arrival. It grows for the whole test, so a test
    // that counts per step has to clear it first, as CheckModes does.
    std::vector<std::pair<UINT, std::pair<int, int>>> told;
};

class ReportCtrl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running on a missing window. The parent
        // has to be visible because IsWindowVisible, used on the editor, is false when any
        // ancestor is hidden.
        ASSERT_TRUE(
            m_parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 10, 10, 420, 260, nullptr, nullptr));
        ASSERT_TRUE(m_list.Create(WS_BORDER, CRect(0, 0, 400, 240), &m_parent, kListId));
        m_list.InsertColumn(0, L"Name", LVCFMT_LEFT, 120);
        m_list.InsertColumn(1, L"Value", LVCFMT_LEFT, 120);
    }
    // Rows are numbered from 0, so this expects an empty list. The second column repeats the name
    // behind "v-", which shows whether a sort moves whole rows or just one column's texts.
    void Fill(std::initializer_list<const wchar_t*> names)
    {
        int row = 0;
        for (const wchar_t* name : names) {
            m_list.InsertItem(row, name);
            m_list.SetItemText(row, 1, (CString(L"v-") + name).GetString());
            ++row;
        }
    }
    std::vector<CString> Column(int column)
    {
        std::vector<CString> texts;
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            texts.push_back(m_list.GetItemText(row, column));
        return texts;
    }
    // A full click as the user makes it, processed at once.
    static void Click(HWND hWnd, POINT pt)
    {
        ::SendMessageW(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        ::SendMessageW(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        // Handles whatever the two sent messages have posted, so that the caller sees the final
        // state.
        Pump();
    }
    static void Pump()
    {
        MSG msg;
        // Peeking ends the loop once the queue is empty, where GetMessage would block. A WM_CHAR
        // posted by TranslateMessage is picked up by a later pass of the same loop.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    void ClickHeader(int item)
    {
        RECT rc;
        // The rectangle is in the header's own coordinates, so the click goes to the header window
        // and not to the list. Its centre, x = 60 for a first column 120 wide, stays clear of the
        // divider, where a press would start a column resize.
        m_list.GetHeader()->GetItemRect(item, &rc);
        Click(m_list.GetHeader()->m_hWnd, {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    }
    POINT CheckBoxPoint(int row)
    {
        RECT rc;
        m_list.GetItemRect(row, &rc, LVIR_BOUNDS);
        // Probes pixel by pixel along the row's middle instead of assuming where the box is drawn,
        // since its offset and size depend on the control.
        for (int x = rc.left; x < rc.left + 40; ++x) {
            LVHITTESTINFO hit = {};
            hit.pt = {x, (rc.top + rc.bottom) / 2};
            // The row must match too: LVHT_ABOVE has the same bit value as LVHT_ONITEMSTATEICON,
            // so the flag alone could also mean a point above the list.
            if (m_list.HitTest(&hit) == row && (hit.flags & LVHT_ONITEMSTATEICON))
                return hit.pt;
        }
        // ASSERT macros need a void function, so the failure is recorded and the caller goes on
        // with a click in the list's corner.
        ADD_FAILURE() << "no check box on row " << row;
        return {0, 0};
    }
    POINT CellPoint(int row, int column)
    {
        RECT rc;
        m_list.GetSubItemRect(row, column, LVIR_LABEL, &rc);
        // Four pixels inside the right edge: still in the cell for a click, but beyond the short
        // left-aligned texts, so CellPixel reads background there and not a letter.
        return {rc.right - 4, (rc.top + rc.bottom) / 2};
    }
    // A key as the message loop hands it: first the pre-translation walk, then the window.
    // A key as the thread's loop hands it on: to the editor while a cell is edited, else to the list,
    // whichever window of another test program holds the keyboard focus meanwhile.
    void Key(UINT vk)
    {
        // Chosen anew for each key, because the previous one may have opened, moved or closed the
        // editor.
        HWND target = m_list.IsEditing() ? m_list.GetEditor()->m_hWnd : m_list.m_hWnd;
        MSG msg = {target, WM_KEYDOWN, vk, 1};
        // A key consumed by the walk must not reach the window as well. TranslateMessage is not
        // called for this message, so a key sent this way yields no WM_CHAR by itself.
        if (!CWnd::WalkPreTranslateTree(&msg))
            ::DispatchMessageW(&msg);
        Pump();
    }
    // Has the list paint itself into a bitmap and reads one pixel, so windows lying over it on the
    // screen cannot change the result.
    COLORREF CellPixel(int row, int column)
    {
        RECT client;
        m_list.GetClientRect(&client);
        HDC screen = ::GetDC(nullptr);
        HDC dc = ::CreateCompatibleDC(screen);
        // Made compatible with the screen, not with dc: a new memory DC holds a monochrome bitmap,
        // and one made to match it would lose the colours.
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
        ::ReleaseDC(nullptr, screen);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        m_list.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
        POINT pt = CellPoint(row, column);
        // Read while the bitmap is still selected; afterwards the old one goes back in first,
        // because a bitmap must not be deleted while a DC holds it.
        COLORREF pixel = ::GetPixel(dc, pt.x, pt.y);
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
        return pixel;
    }
    int Told(UINT message) const
    {
        int n = 0;
        for (const auto& t : m_parent.told)
            n += t.first == message;
        return n;
    }
    // Declared before m_list so that it is destroyed after it: the list's destructor still finds
    // its parent object alive.
    CReportParent m_parent;
    CReportCtrl m_list;
};

TEST_F(ReportCtrl, OptionsOffAndStylesAsConstructed)
{
    EXPECT_FALSE(m_list.m_bEditable);
    EXPECT_FALSE(m_list.m_bSortable);
    EXPECT_FALSE(m_list.m_bHeaderCheck);
    EXPECT_EQ(1, m_list.m_nCheckMode);
    EXPECT_EQ(static_cast<DWORD>(LVS_REPORT), m_list.GetStyle() & LVS_TYPEMASK);
    EXPECT_EQ(0u, m_list.GetStyle() & (LVS_EDITLABELS | LVS_NOSCROLL));
    // Only the check box style is passed, yet full-row select and subitem images are expected as
    // well: the control adds both to whatever the caller asks for.
    m_list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    EXPECT_EQ(static_cast<DWORD>(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES),
              m_list.GetExtendedStyle() & (LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES));
}

TEST_F(ReportCtrl, ColourArraysFollowColumns)
{
    Fill({L"a", L"b"});
    m_list.SetItemBkColor(0, 1, RGB(1, 2, 3));
    // Column -1 names no single column; the colour is looked up further down on the cell that was
    // column 1 at this point.
    m_list.SetItemTextColor(1, -1, RGB(9, 9, 9));
    ASSERT_EQ(2, m_list.InsertColumn(2, L"Third", LVCFMT_LEFT, 60));
    // Inserting in the middle gives Name, Between, Value, Third. The colour set at (0, 1) must
    // move with Value to (0, 2), while the new column 1 starts with the system colours.
    ASSERT_EQ(1, m_list.InsertColumn(1, L"Between", LVCFMT_LEFT, 60));
    // Both arrays must have one entry per column in each row, whether or not that row was ever
    // given a colour of that kind.
    for (int row = 0; row < 2; ++row) {
        ASSERT_EQ(4u, m_list.GetRowData(row)->aBkColors.size());
        ASSERT_EQ(4u, m_list.GetRowData(row)->aTextColors.size());
    }
    EXPECT_EQ(RGB(1, 2, 3), m_list.GetItemBkColor(0, 2));
    EXPECT_EQ(::GetSysColor(COLOR_WINDOW), m_list.GetItemBkColor(0, 1));
    EXPECT_EQ(::GetSysColor(COLOR_WINDOWTEXT), m_list.GetItemTextColor(1, 1));
    EXPECT_EQ(RGB(9, 9, 9), m_list.GetItemTextColor(1, 2));
    ASSERT_TRUE(m_list.DeleteColumn(1));
    EXPECT_EQ(3u, m_list.GetRowData(0)->aBkColors.size());
    // With Between gone, Value is column 1 again and its colour has come back with it.
    EXPECT_EQ(RGB(1, 2, 3), m_list.GetItemBkColor(0, 1));
    EXPECT_FALSE(m_list.DeleteColumn(7));
    // A new row has the system colours in every column.
    m_list.InsertItem(2, L"c");
    EXPECT_EQ(std::vector<COLORREF>(3, ::GetSysColor(COLOR_WINDOW)), m_list.GetRowData(2)->aBkColors);
    // Item data is the application's, kept beside the colours.
    EXPECT_TRUE(m_list.SetItemData(2, 77));
    EXPECT_EQ(77u, m_list.GetItemData(2));
    // The return value is the number of rows deleted, here a, b and c.
    EXPECT_EQ(3, m_list.DeleteItems(RC_ITEM_ALL));
    EXPECT_EQ(0, m_list.GetItemCount());
}

TEST_F(ReportCtrl, HeaderClickSortsBothWaysWithAlternatingBackgrounds)
{
    m_list.m_bSortable = TRUE;
    // Read as hexadecimal these are 16, 9, 10 and 11, so the ascending order is 9, A, B, 10. A
    // plain text sort would leave "10" in front.
    Fill({L"10", L"9", L"A", L"B"});
    ClickHeader(0);
    EXPECT_EQ((std::vector<CString>{L"9", L"A", L"B", L"10"}), Column(0));
    EXPECT_EQ((std::vector<CString>{L"v-9", L"v-A", L"v-B", L"v-10"}), Column(1));
    ASSERT_EQ(1, Told(WM_ITEM_SORTED));
    // The message carries the column and the direction: 1 for ascending, 0 after the second click
    // on the same header.
    EXPECT_EQ(std::make_pair(0, 1), m_parent.told.back().second);
    for (int row = 0; row < 4; ++row) {
        // Stripes go by position after the sort, not by row content. All three bytes of each grey
        // are equal, so the byte order of COLORREF does not matter.
        COLORREF want = row % 2 ? 0xD2D2D2 : 0xB4B4B4;
        EXPECT_EQ(want, m_list.GetItemBkColor(row, 1)) << row;
        // The stored colour alone would not prove that the painting uses it.
        EXPECT_EQ(want, CellPixel(row, 1)) << row;
    }
    ClickHeader(0);
    EXPECT_EQ((std::vector<CString>{L"10", L"B", L"A", L"9"}), Column(0));
    EXPECT_EQ(std::make_pair(0, 0), m_parent.told.back().second);
    // A text change forgets the sort column: the next click sorts ascending again.
    m_list.SetItemText(0, 1, L"changed");
    EXPECT_EQ(-1, m_list.GetSortColumn());
    ClickHeader(0);
    EXPECT_EQ((std::vector<CString>{L"9", L"A", L"B", L"10"}), Column(0));
    // The changed row was "10", on top in descending order; ascending puts it last, at index 3.
    EXPECT_EQ(L"changed", Column(1)[3]);
}

TEST_F(ReportCtrl, HeaderClickWithoutTheOptionSortsNothing)
{
    // Deliberately out of order, so that an unwanted ascending sort would show.
    Fill({L"10", L"9"});
    ClickHeader(0);
    EXPECT_EQ((std::vector<CString>{L"10", L"9"}), Column(0));
    EXPECT_EQ(0, Told(WM_ITEM_SORTED));
}

TEST_F(ReportCtrl, CheckModes)
{
    m_list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    Fill({L"a", L"b", L"c"});
    // Mode 3 ignores the click, mode 1 flips the box and tells the parent, mode 0 flips it
    // silently.
    struct Case {
        int mode;
        bool flips;
        int messages;
    } cases[] = {{3, false, 0}, {1, true, 1}, {0, true, 0}};
    for (const Case& c : cases) {
        m_list.m_nCheckMode = c.mode;
        m_parent.told.clear();
        // The state carries over between cases, so each is judged against its own start: row 1 is
        // unchecked after mode 3, checked after mode 1 and unchecked again after mode 0.
        bool before = m_list.GetCheck(1) > 0;
        Click(m_list.m_hWnd, CheckBoxPoint(1));
        EXPECT_EQ(c.flips ? !before : before, m_list.GetCheck(1) > 0) << c.mode;
        EXPECT_EQ(c.messages, Told(WM_ITEM_CHECKED)) << c.mode;
        if (c.messages) {
            // The message holds the row and the mouse message behind the change, so the box flips
            // on the press and not on the release.
            EXPECT_EQ(std::make_pair(1, static_cast<int>(WM_LBUTTONDOWN)), m_parent.told.back().second);
            EXPECT_EQ(static_cast<DWORD>(RC_ITEM_SELECTED | RC_ITEM_FOCUSED),
                      m_list.GetItemStates(1) & (RC_ITEM_SELECTED | RC_ITEM_FOCUSED));
        }
    }
    // Mode 2: one checked row at most.
    m_list.m_nCheckMode = 2;
    m_list.SetAllItemStates(RC_ITEM_ALL, RC_ITEM_UNCHECKED);
    // Gives mode 2 an earlier check to remove: the click on row 2 must take it away from row 0.
    m_list.SetItemStates(0, RC_ITEM_CHECKED);
    Click(m_list.m_hWnd, CheckBoxPoint(2));
    EXPECT_EQ(2, m_list.FindNextItem(RC_ITEM_CHECKED));
    EXPECT_EQ(1, m_list.CountItems(RC_ITEM_CHECKED));
    // The result counts the rows addressed, not those left checked: 3 is returned, but only row 0
    // keeps its check.
    EXPECT_EQ(3, m_list.SetAllItemStates(RC_ITEM_ALL, RC_ITEM_CHECKED));
    EXPECT_EQ(1, m_list.CountItems(RC_ITEM_CHECKED));
    EXPECT_EQ(0, m_list.FindNextItem(RC_ITEM_CHECKED));
}

TEST_F(ReportCtrl, SpaceIsSwallowed)
{
    m_list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    Fill({L"a", L"b"});
    // Makes row 0 the one a standard list view would toggle on Space; without a focused row the
    // test would pass for the wrong reason.
    m_list.SetItemStates(0, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    m_list.SetFocus();
    ASSERT_EQ(m_list.m_hWnd, ::GetFocus());
    // The whole state word is compared, so a lost selection or focus fails the test just like a
    // flipped check box.
    DWORD before = m_list.GetItemStates(0);
    // Through the loop's pre-translation, straight to the window, and as a character: each on its own,
    // since two presses would toggle a check box back.
    Key(VK_SPACE);
    EXPECT_EQ(before, m_list.GetItemStates(0));
    m_list.SendMessage(WM_KEYDOWN, VK_SPACE, 1);
    Pump();
    EXPECT_EQ(before, m_list.GetItemStates(0));
    m_list.SendMessage(WM_CHAR, L' ', 1);
    Pump();
    EXPECT_EQ(before, m_list.GetItemStates(0));
    EXPECT_EQ(0, Told(WM_ITEM_CHECKED));
}

TEST_F(ReportCtrl, EditKeys)
{
    m_list.m_bEditable = TRUE;
    Fill({L"a", L"b", L"c"});
    ASSERT_TRUE(m_list.StartEdit(0, 0));
    // This handle is used for all later cells, which relies on the control keeping one editor
    // window, moving it and hiding it between edits.
    HWND editor = m_list.GetEditor()->m_hWnd;
    ASSERT_TRUE(::IsWindowVisible(editor));
    ASSERT_EQ(editor, ::GetFocus());

    // Enter with the same text: nothing told, sort state kept.
    Key(VK_RETURN);
    EXPECT_FALSE(m_list.IsEditing());
    EXPECT_EQ(0, Told(WM_EDIT_COMMITTED));

    // Each step starts from the cell the previous one left open, so their order matters. A null
    // typed leaves the editor's text as it is, which must then commit nothing.
    struct Step {
        UINT key;
        const wchar_t* typed;
        int row, column;  // the cell edited after the key; -1 none
    } steps[] = {
        {VK_TAB, L"a2", 0, 1},                                   // commits (0,0) and moves right
        {VK_TAB, nullptr, 0, 0},                                 // after the last column, the first
        {VK_UP, nullptr, 0, 0},                                  // first row: the editor keeps the key
        {VK_DOWN, L"b?", 1, 0},                                  // the typed text goes to row 0
        {VK_DOWN, nullptr, 2, 0},     {VK_DOWN, nullptr, 2, 0},  // last row
        {VK_ESCAPE, L"lost", -1, -1},
    };
    ASSERT_TRUE(m_list.StartEdit(0, 0));
    for (const Step& s : steps) {
        if (s.typed)
            ::SetWindowTextW(editor, s.typed);
        Key(s.key);
        EXPECT_EQ(s.row, m_list.GetEditRow()) << s.key;
        EXPECT_EQ(s.column, m_list.GetEditColumn()) << s.key;
    }
    EXPECT_EQ((std::vector<CString>{L"b?", L"b", L"c"}), Column(0));
    // 42770 for each changed cell, row and column.
    std::vector<std::pair<int, int>> committed;
    for (const auto& t : m_parent.told) {
        if (t.first == WM_EDIT_COMMITTED)
            committed.push_back(t.second);
    }
    // Both commits are for cell (0, 0): Tab stores "a2" and, once the editor is back there, Down
    // stores "b?". Moves without typing and the text dropped by Escape report nothing.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}, {0, 0}}), committed);
    EXPECT_FALSE(::IsWindowVisible(editor));
    EXPECT_EQ(L"c", Column(0)[2]);
}

TEST_F(ReportCtrl, ClickOnTheCurrentRowStartsAnEdit)
{
    m_list.SetExtendedStyle(0);  // full-row select, as every style change gives
    Fill({L"a", L"b"});
    // Row 1 has to be current before the press, because the click that makes a row current does
    // not open the editor.
    m_list.SetItemStates(1, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    Click(m_list.m_hWnd, CellPoint(1, 1));
    EXPECT_FALSE(m_list.IsEditing());  // editing off
    m_list.m_bEditable = TRUE;
    Click(m_list.m_hWnd, CellPoint(1, 1));
    EXPECT_EQ(1, m_list.GetEditRow());
    EXPECT_EQ(1, m_list.GetEditColumn());
    // A click on a row that was not current only selects it.
    Click(m_list.m_hWnd, CellPoint(0, 1));
    // Covers two things: the edit open in row 1 has ended, and no new one has begun in row 0.
    EXPECT_FALSE(m_list.IsEditing());
    EXPECT_EQ(static_cast<DWORD>(RC_ITEM_SELECTED | RC_ITEM_FOCUSED),
              m_list.GetItemStates(0) & (RC_ITEM_SELECTED | RC_ITEM_FOCUSED));
}

TEST_F(ReportCtrl, HeaderCheckBox)
{
    m_list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    m_list.m_bHeaderCheck = TRUE;
    ASSERT_TRUE(m_list.GetHeader()->CreateCheckImages());
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(m_list.GetHeader()->SendMessage(HDM_GETIMAGELIST));
    ASSERT_EQ(4, ImageList_GetImageCount(images));
    // Our three pictures differ from one another.
    std::vector<std::vector<COLORREF>> pictures;
    // Image 0 is left out, so pictures[0] holds image 1, and so on.
    for (int image = 1; image <= 3; ++image) {
        HDC screen = ::GetDC(nullptr);
        HDC dc = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 13, 13);
        ::ReleaseDC(nullptr, screen);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        // A new bitmap has undefined contents. Painting it black gives transparent pixels a fixed
        // value, so a difference can only come from the images.
        RECT rc = {0, 0, 13, 13};
        ::FillRect(dc, &rc, reinterpret_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        ImageList_Draw(images, image, dc, 0, 0, ILD_NORMAL);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 13; ++y) {
            for (int x = 0; x < 13; ++x)
                pixels.push_back(::GetPixel(dc, x, y));
        }
        pictures.push_back(pixels);
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    EXPECT_NE(pictures[0], pictures[2]);

    ClickHeader(0);
    // With no rows there is nothing to check, and the click must leave the header on the empty
    // picture.
    EXPECT_EQ(CCheckHeadCtrl::kImageEmpty, m_list.GetHeader()->GetCheckImage());
    Fill({L"a", L"b", L"c"});
    m_list.SetAllItemStates(RC_ITEM_ALL, RC_ITEM_CHECKED);
    EXPECT_EQ(CCheckHeadCtrl::kImageAll, m_list.GetHeader()->GetCheckImage());
    ClickHeader(0);  // 2 becomes 1: all unchecked
    // All three rows are unchecked here, so kImageSome means "not all checked" and covers none as
    // well.
    EXPECT_EQ(CCheckHeadCtrl::kImageSome, m_list.GetHeader()->GetCheckImage());
    EXPECT_EQ(3, m_list.CountItems(RC_ITEM_UNCHECKED));
    ClickHeader(0);
    EXPECT_EQ(CCheckHeadCtrl::kImageAll, m_list.GetHeader()->GetCheckImage());
    EXPECT_EQ(3, m_list.CountItems(RC_ITEM_CHECKED));
    // A row unchecked by the program turns the header back.
    m_list.SetItemStates(1, RC_ITEM_UNCHECKED);
    EXPECT_EQ(CCheckHeadCtrl::kImageSome, m_list.GetHeader()->GetCheckImage());
    m_list.SetItemStates(1, RC_ITEM_CHECKED);
    EXPECT_EQ(CCheckHeadCtrl::kImageAll, m_list.GetHeader()->GetCheckImage());
    // No row has been selected or focused, so none is deleted: the expected result is 0, plus 1.
    EXPECT_EQ(1, m_list.DeleteItems(RC_ITEM_SELECTED | RC_ITEM_FOCUSED) + 1);
}

TEST_F(ReportCtrl, OutOfRangeChangesNothing)
{
    Fill({L"a"});
    EXPECT_EQ(-1, m_list.GetItemImage(5, 0));
    EXPECT_FALSE(m_list.SetItemText(3, 0, L"x"));
    EXPECT_FALSE(m_list.DeleteItem(4));
    // The return value is a count of rows, so a bad index gives 0 and not -1.
    EXPECT_EQ(0, m_list.SetItemStates(9, RC_ITEM_CHECKED));
    EXPECT_FALSE(m_list.StartEdit(0, 0));  // editing off
    m_list.m_bEditable = TRUE;
    // With editing on, the refusal can come only from the index: the list has columns 0 and 1 and
    // the single row 0.
    EXPECT_FALSE(m_list.StartEdit(0, 5));
    EXPECT_FALSE(m_list.StartEdit(-1, 0));
    EXPECT_EQ(1, m_list.GetItemCount());
}

}  // namespace
