// The preset texts dialog and its editor under Xvfb, over a table of five slots; the editor's answers
// and the message boxes are the test's.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <deque>
#include <string>
#include <vector>
#include "alarms/dlgttspresets.h"
#include "langfile.h"
#include "titlebarcheck.h"

namespace {
// The slots are plain memory, so a test fills them before opening the dialog and reads them
// afterwards. Get answers an empty text outside 0 to kSlots - 1; Set has no such check and needs a
// slot in range.
class TableTexts : public CTtsPresetTexts {
public:
    CString slots[kSlots];
    CString Get(int slot) override { return slot >= 0 && slot < kSlots ? slots[slot] : CString(); }
    void Set(int slot, LPCWSTR text) override { slots[slot] = text; }
};

// Replaces the two points where the dialog would wait for a person, the editor and the message
// box, so that every call returns at once.
class ScriptedPresets : public CDlgTtsPresets {
public:
    using CDlgTtsPresets::CDlgTtsPresets;
    std::deque<CString> answers;  // what the editor ends with; none left: Cancel
    std::vector<CString> edited;  // the texts the editor opened with
    std::vector<int> alerts;

protected:
    bool EditText(CString& text) override
    {
        // Noted before the answer is chosen, so an editor that is then cancelled still leaves a
        // trace.
        edited.push_back(text);
        // The text is left as it was, as a cancelled editor leaves it.
        if (answers.empty())
            return false;
        text = answers.front();
        answers.pop_front();
        return true;
    }
    int Alert(int textId) override
    {
        alerts.push_back(textId);
        return IDOK;
    }
};

// The real editor with its message box replaced. Alert receives the finished text here, not its
// id, so the tests compare with strings such as "t39714".
class QuietEdit : public CDlgTtsPresetEdit {
public:
    using CDlgTtsPresetEdit::CDlgTtsPresetEdit;
    std::vector<std::wstring> alerts;

protected:
    int Alert(const CString& text) override
    {
        alerts.push_back(static_cast<LPCWSTR>(text));
        return IDOK;
    }
};

// One string a row, "text@slot". The number comes from the item data, which ties a row to its slot
// whatever its position in the list.
std::vector<std::wstring> Rows(CListCtrl& list)
{
    std::vector<std::wstring> rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
        rows.push_back(static_cast<LPCWSTR>(list.GetItemText(i, 0)) + std::wstring(L"@") +
                       std::to_wstring(list.GetItemData(i)));
    return rows;
}

// The first selected row, or -1 when there is none.
int Selected(CListCtrl& list) { return list.GetNextItem(-1, LVNI_SELECTED); }

class PresetsTest : public ::testing::Test {
protected:
    // The texts the dialogs ask for by number; each reads as "t" and its number.
    TestLanguage m_lang{10001, 10003, 10034, 10035, 10036, 10037, 39714, 39716, 20900, 20901};
    TableTexts m_texts;
};
}  // namespace

TEST_F(PresetsTest, ListsTheFilledSlotsAndAddsIntoTheFirstFreeOne)
{
    m_texts.slots[0] = L"Return to depot";
    m_texts.slots[2] = L"Call the office";
    ScriptedPresets dlg(m_texts);
    ASSERT_TRUE(dlg.Create(CDlgTtsPresets::IDD, nullptr));
    // Slot 1 is empty and gets no row, so row 1 stands for slot 2.
    EXPECT_EQ((std::vector<std::wstring>{L"Return to depot@0", L"Call the office@2"}), Rows(dlg.GetList()));
    EXPECT_EQ(0, Selected(dlg.GetList())) << "the first row selected";

    dlg.answers = {L"Slow down"};
    // Sent as the button's own click, so the command routing is tested along with the add.
    // SendMessage returns after the handler has finished, and the results can be read at once.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1451, BN_CLICKED), 0);
    EXPECT_EQ(CString(L"Slow down"), m_texts.slots[1]) << "the first free slot";
    EXPECT_EQ((std::vector<std::wstring>{L"Return to depot@0", L"Call the office@2", L"Slow down@1"}),
              Rows(dlg.GetList()))
        << "appended after the row of slot 2";
    EXPECT_EQ(2, Selected(dlg.GetList()));
    EXPECT_EQ(CString(), dlg.edited.back()) << "the editor opens empty";

    // A cancelled editor changes nothing.
    dlg.Add();
    EXPECT_EQ(3, dlg.GetList().GetItemCount());
    // Slot 3 would have been next, as 0 to 2 are filled. The scripted answers are used up, so the
    // editor ended with Cancel.
    EXPECT_TRUE(m_texts.slots[3].IsEmpty());
    dlg.DestroyWindow();
}

TEST_F(PresetsTest, FivePresetsRefuseAnAddWithoutAnEditor)
{
    for (int i = 0; i < CTtsPresetTexts::kSlots; ++i)
        m_texts.slots[i] = CString(L"text ") + std::to_wstring(i).c_str();
    ScriptedPresets dlg(m_texts);
    ASSERT_TRUE(dlg.Create(CDlgTtsPresets::IDD, nullptr));
    // An answer is ready on purpose: had the editor opened, it would show in the edited list.
    dlg.answers = {L"sixth"};
    dlg.Add();
    EXPECT_EQ((std::vector<int>{10037}), dlg.alerts);
    EXPECT_TRUE(dlg.edited.empty());
    dlg.DestroyWindow();
}

TEST_F(PresetsTest, ChangeAndDeleteWorkInTheRowsOwnSlot)
{
    m_texts.slots[1] = L"one";
    m_texts.slots[3] = L"three";
    m_texts.slots[4] = L"four";
    ScriptedPresets dlg(m_texts);
    ASSERT_TRUE(dlg.Create(CDlgTtsPresets::IDD, nullptr));
    dlg.answers = {L"one, changed"};
    dlg.Change();  // the first row, selected on opening
    EXPECT_EQ(CString(L"one"), dlg.edited.back());
    // Row 0 belongs to slot 1, so writing by row number would have changed slot 0.
    EXPECT_EQ(CString(L"one, changed"), m_texts.slots[1]);
    EXPECT_EQ(std::wstring(L"one, changed"), std::wstring(dlg.GetList().GetItemText(0, 0)));

    // Deleting the middle row selects the row now in its place; deleting the last selects the new last.
    dlg.GetList().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // Row 0 is still selected from the opening. It is cleared so that row 1 is the single
    // selection Delete can act on.
    dlg.GetList().SetItemState(0, 0, LVIS_SELECTED);
    dlg.Delete();
    EXPECT_TRUE(m_texts.slots[3].IsEmpty());
    EXPECT_EQ((std::vector<std::wstring>{L"one, changed@1", L"four@4"}), Rows(dlg.GetList()));
    // Slot 4's row moved up from 2 to 1 and takes the selection.
    EXPECT_EQ(1, Selected(dlg.GetList()));
    // This removes slot 4's row at index 1. No row follows it, so the selection steps back to 0.
    dlg.Delete();
    EXPECT_EQ(0, Selected(dlg.GetList()));

    // The next add fills slot 0, the first free one.
    dlg.answers = {L"again"};
    dlg.Add();
    EXPECT_EQ(CString(L"again"), m_texts.slots[0]);
    dlg.DestroyWindow();
}

TEST_F(PresetsTest, TheEditorRefusesEmptyAndOverlongTexts)
{
    // 255 characters is the longest text accepted and 256 the shortest refused. A lone line break
    // counts as empty.
    struct Case {
        std::wstring typed;
        bool ends;
        std::wstring alert;
    } cases[] = {{L"", false, L"t39714"}, {std::wstring(256, L'x'), false, L"t39716"},
                 {std::wstring(255, L'x'), true, L""}, {L"Stop at the gate", true, L""},
                 {L"\r\n", false, L"t39714"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.size());
        QuietEdit editor(L"old");
        ASSERT_TRUE(editor.Create(CDlgTtsPresetEdit::IDD, nullptr));
        // Kept aside, because an accepted text destroys the window and the editor then has no
        // handle to ask.
        HWND window = editor.GetSafeHwnd();
        EXPECT_EQ(255, static_cast<int>(SendDlgItemMessageW(window, 1432, EM_GETLIMITTEXT, 0, 0)));
        // Set around the edit's limit, as a program may.
        SendDlgItemMessageW(window, 1432, EM_LIMITTEXT, 1000, 0);
        SetDlgItemTextW(window, 1432, c.typed.c_str());
        editor.OnOK();
        // OnOK closes the window just when the text is accepted; a refusal leaves it open.
        EXPECT_EQ(c.ends, !IsWindow(window));
        EXPECT_EQ(c.alert.empty() ? 0u : 1u, editor.alerts.size());
        if (!c.alert.empty() && !editor.alerts.empty())
            EXPECT_EQ(c.alert, editor.alerts[0]);
        // A refused text is not taken over: GetText still gives the text the editor was opened
        // with.
        EXPECT_EQ(c.ends ? c.typed : std::wstring(L"old"), std::wstring(editor.GetText()));
        if (IsWindow(window))
            editor.DestroyWindow();
    }
}

TEST_F(PresetsTest, BothDialogsKeepTheCaptionClearAndAPresetIsOneLine)
{
    ScriptedPresets dlg(m_texts);
    ASSERT_TRUE(dlg.Create(CDlgTtsPresets::IDD, nullptr));
    ExpectControlsBelowTheTitleBar(dlg.GetSafeHwnd());
    dlg.DestroyWindow();

    QuietEdit editor(L"");
    ASSERT_TRUE(editor.Create(CDlgTtsPresetEdit::IDD, nullptr));
    HWND window = editor.GetSafeHwnd();
    ExpectControlsBelowTheTitleBar(window);
    // Without this style, Return in a multi-line edit presses the dialog's default button instead
    // of starting a new line.
    EXPECT_FALSE(::GetWindowLongW(::GetDlgItem(window, 1432), GWL_STYLE) & ES_WANTRETURN) << "Return closes";
    SetDlgItemTextW(window, 1432, L"Stop at\r\nthe gate\n");
    editor.OnOK();
    EXPECT_FALSE(IsWindow(window));
    // The break inside becomes a single space, although it is two characters long, and the one at
    // the end disappears.
    EXPECT_EQ(std::wstring(L"Stop at the gate"), std::wstring(editor.GetText()));
}
