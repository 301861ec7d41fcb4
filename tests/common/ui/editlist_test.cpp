// The edit list and its in-place editor, and the timer list's hold notice, under Xvfb.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "editlistctrl.h"
#include "listpump.h"
#include "skinedit.h"
#include "timerlistctrl.h"
#include "windowtext.h"

namespace {

// Message numbers private to these tests. The lists learn them through their message members, and
// CEditParent recognises them when they come back.
const UINT kClickMsg = 0x1001, kEndEditMsg = 0x1002, kHoldMsg = WM_USER + 40;
const UINT kListId = 31;

// Plays the owner of the lists: it records what they send and gives fixed answers. Returning TRUE
// marks a message as handled, with the answer in pResult; anything else goes on to CWnd.
class CEditParent : public CWnd {
public:
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == kClickMsg) {
            clicks.push_back(static_cast<int>(lParam));
            *pResult = lParam == 1;  // only the second column is editable
            return TRUE;
        }
        if (message == kEndEditMsg) {
            // wParam points to the edited item with the typed text, and lParam to the string that
            // receives the text to store. The "x-" prefix lets a test tell the parent's text from
            // the typed one: "new" is stored as "x-new".
            const LVITEMW* item = reinterpret_cast<const LVITEMW*>(wParam);
            edits.push_back(item->pszText);
            *reinterpret_cast<CString*>(lParam) = CString(L"x-") + item->pszText;
            *pResult = 1;
            return TRUE;
        }
        if (message == kHoldMsg) {
            ++holds;
            *pResult = 0;
            return TRUE;
        }
        return CWnd::OnAppMessage(message, wParam, lParam, pResult);
    }
    std::vector<int> clicks;
    std::vector<std::wstring> edits;
    int holds = 0;
};

class EditList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            m_parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 10, 10, 400, 200, nullptr, nullptr));
        // The report, single selection and show-selection styles are left out here on purpose, so
        // that StylesAreForced can show that the list adds them itself.
        ASSERT_TRUE(m_list.Create(WS_VISIBLE | WS_BORDER, CRect(0, 0, 300, 150), &m_parent, kListId));
        m_list.m_uClickMessage = kClickMsg;
        m_list.m_uEndEditMessage = kEndEditMsg;
        m_list.InsertColumn(0, L"Name", LVCFMT_LEFT, 100);
        m_list.InsertColumn(1, L"Value", LVCFMT_LEFT, 100);
        // InsertItem fills column 0 and SetItemText column 1, giving three rows of "row" and
        // "old".
        for (int i = 0; i < 3; ++i) {
            m_list.InsertItem(i, L"row");
            m_list.SetItemText(i, 1, L"old");
        }
    }
    // Sends the parent the notification a real click would cause, with no mouse input. The parent
    // class has no handling of its own for it, so the click takes effect through the base class
    // passing it back to the list.
    void Click(int item, int subItem)
    {
        NMITEMACTIVATE nm = {};
        nm.hdr = {m_list.m_hWnd, kListId, static_cast<UINT>(NM_CLICK)};
        nm.iItem = item;
        nm.iSubItem = subItem;
        m_parent.SendMessage(WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&nm));
    }
    // Looks the editor up among the list's children by its control id; the result is null while no
    // cell is being edited.
    HWND Editor() const { return GetDlgItem(m_list.m_hWnd, CSkinEdit::kControlId); }
    CEditParent m_parent;
    CEditListCtrl m_list;
};

TEST_F(EditList, StylesAreForced)
{
    EXPECT_EQ(static_cast<DWORD>(LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS),
              m_list.GetStyle() & (LVS_TYPEMASK | LVS_SINGLESEL | LVS_SHOWSELALWAYS));
    EXPECT_TRUE(m_list.GetExtendedStyle() & LVS_EX_CHECKBOXES);
}

TEST_F(EditList, RefusedColumnOpensNoEditorAndEnterStoresTheParentsText)
{
    // The parent answers 0 for column 0, so no editor may open and the focus has to be on the list
    // itself.
    Click(1, 0);
    EXPECT_EQ(nullptr, Editor());
    EXPECT_EQ(m_list.m_hWnd, GetFocus());
    Click(1, 1);
    HWND editor = Editor();
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(editor, GetFocus());
    DWORD start = 0, end = 0;
    SendMessageW(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(0u, start);
    EXPECT_EQ(3u, end) << "the whole text is selected";
    // "old" is fully selected, so the first character replaces it and the cell text becomes "new",
    // not "oldnew".
    SendMessageW(editor, WM_CHAR, L'n', 0);
    SendMessageW(editor, WM_CHAR, L'e', 0);
    SendMessageW(editor, WM_CHAR, L'w', 0);
    // Posted, not sent, so the key passes through the message loop in PumpFor as a real key press
    // does. The editor closes during that pump, and afterwards its handle is good for IsWindow
    // alone.
    PostMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
    PumpFor(30);
    EXPECT_FALSE(IsWindow(editor)) << "the editor is gone";
    EXPECT_EQ((std::vector<std::wstring>{L"new"}), m_parent.edits);
    EXPECT_EQ(CString(L"x-new"), m_list.GetItemText(1, 1));
    // Both clicks were put to the parent, the refused one as well as the accepted one.
    EXPECT_EQ((std::vector<int>{0, 1}), m_parent.clicks);
}

TEST_F(EditList, EscSendsNothingAndKeepsTheCell)
{
    // Opens the editor directly, without a click notification. The window handle is copied at once
    // because the check below comes after the edit has ended.
    CSkinEdit* edit = m_list.EditCell(2, 1);
    ASSERT_NE(nullptr, edit);
    HWND editor = edit->m_hWnd;
    SendMessageW(editor, WM_CHAR, L'q', 0);
    PostMessageW(editor, WM_KEYDOWN, VK_ESCAPE, 0);
    PumpFor(30);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_TRUE(m_parent.edits.empty());
    EXPECT_EQ(CString(L"old"), m_list.GetItemText(2, 1));
}

TEST_F(EditList, DeleteRemovesTheMarkedRowInTheListButStaysInTheEditor)
{
    CSkinEdit* edit = m_list.EditCell(0, 1);
    ASSERT_NE(nullptr, edit);
    HWND editor = edit->m_hWnd;
    // Drops the selection and puts the caret before the first character, so Delete takes just the
    // "o" of "old". Had the list acted on the key, the row count would fall below 3.
    SendMessageW(editor, EM_SETSEL, 0, 0);
    PostMessageW(editor, WM_KEYDOWN, VK_DELETE, 0);
    PumpFor(30);
    ASSERT_TRUE(IsWindow(editor));
    const std::wstring text = ::WindowText(editor);
    EXPECT_STREQ(L"ld", text.c_str());
    EXPECT_EQ(3, m_list.GetItemCount());
    m_list.SetFocus();  // ends the edit
    PumpPending();
    EXPECT_FALSE(IsWindow(editor));

    // The mark is on row 1 while row 0 was the one edited, so the surviving "x-ld" shows that
    // Delete follows the selection mark and not the last edited row.
    m_list.SendMessage(LVM_SETSELECTIONMARK, 0, 1);
    m_list.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(2, m_list.GetItemCount());
    EXPECT_EQ(CString(L"x-ld"), m_list.GetItemText(0, 1)) << "row 0 kept, with the edit stored";
}

TEST_F(EditList, EditorGrowsWithItsTextUpToTheListsEdge)
{
    CSkinEdit* edit = m_list.EditCell(0, 1);
    ASSERT_NE(nullptr, edit);
    HWND editor = edit->m_hWnd;
    RECT before;
    GetWindowRect(editor, &before);
    // Eighty wide letters need far more room than the 300 pixel list offers, so the growth has to
    // run into its limit.
    for (int i = 0; i < 80; ++i)
        SendMessageW(editor, WM_CHAR, L'W', 0);
    RECT after, list;
    GetWindowRect(editor, &after);
    m_list.GetClientRect(&list);
    // GetWindowRect gives screen coordinates, so the list's client rectangle is converted before
    // the edges are compared.
    m_list.ClientToScreen(&list);
    EXPECT_GT(after.right, before.right);
    EXPECT_EQ(list.right, after.right);
    EXPECT_EQ(before.left, after.left);
    m_list.SetFocus();
    PumpPending();
}

TEST(TimerList, AHeldButtonSendsTheHoldMessageOnce)
{
    CEditParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr));
    CTimerListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 250, 150), &parent, 6));
    list.AddColumn(0, L"Name", LVCFMT_LEFT, 100);
    list.InsertItem(0, L"a");
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 40));
    PumpFor(150);
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 40));
    // Pumping goes on until about 450 ms after the press, so a hold timer that survived the
    // release would have fired by now. The second round waits the same way, this time with a
    // message set.
    PumpFor(300);
    EXPECT_EQ(0, parent.holds) << "released before 300 ms; no hold message set";
    list.m_uHoldMessage = kHoldMsg;
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 40));
    PumpFor(150);
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 40));
    PumpFor(300);
    EXPECT_EQ(0, parent.holds) << "released before 300 ms";
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 40));
    // 450 ms is past the 300 ms limit, so the message arrives while the button is still down, and
    // exactly one may be counted.
    PumpFor(450);
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 40));
    EXPECT_EQ(1, parent.holds);
}

}  // namespace
