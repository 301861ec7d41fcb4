// The history combo in Wine's registry profile: most recent first, the oldest dropped, a save
// rewriting the section, verbatim texts and the drop-down list.
#include <gtest/gtest.h>
#include <string>
#include "crecentfilelist.h"
#include "cwinapp.h"
#include "recentcombo.h"
#include "textconv.h"

namespace {

// Runs the history combo against a registry key of its own, named with a fresh GUID text and
// deleted in TearDown, so that tests do not see each other's entries. Configure sets the section
// and the format before the maximum, because SetMaxHistory is refused while there is no section.
// Entry reads a saved value through the application object, past the combo. Tests that are not
// about saving clear m_bSaveOnDestroy, since a combo otherwise writes its history when it is
// destroyed.
class RecentCombo : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t guid[40];
        MakeGuidText(guid);
        m_key = CString(L"vxtest-") + guid;
        m_app.SetRegistryKey(m_key);
        ASSERT_TRUE(
            m_parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr));
    }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, CString(L"Software\\") + m_key); }
    static void Configure(CRecentCombo& combo, int max)
    {
        combo.SetHistorySection(L"Server");
        combo.SetHistoryEntryFormat(L"#%d");
        combo.SetMaxHistory(max);
    }
    CString Entry(int n)
    {
        wchar_t name[8];
        _snwprintf(name, 8, L"#%d", n);
        // _snwprintf writes no terminator when the text fills the buffer, so the last place is set
        // by hand.
        name[7] = 0;
        return m_app.GetProfileString(L"Server", name, L"<none>");
    }
    CWinApp m_app{L"combotest"};
    CString m_key;
    CWnd m_parent;
};

TEST_F(RecentCombo, NothingHappensUntilConfigured)
{
    CRecentCombo combo;
    combo.m_bSaveOnDestroy = FALSE;
    EXPECT_FALSE(combo.AddToHistory(L"a"));
    EXPECT_FALSE(combo.SaveHistory());
    EXPECT_FALSE(combo.LoadHistory());
    EXPECT_EQ(-1, combo.SetMaxHistory(0));
    EXPECT_EQ(-1, combo.SetMaxHistory(5)) << "no section yet";
    combo.SetHistorySection(L"Server");
    combo.SetHistoryEntryFormat(L"#%d");
    // The entry number is formatted with this text; %s would take the number for a pointer.
    combo.SetHistoryEntryFormat(L"#%s");
    combo.SetHistoryEntryFormat(L"entry");
    EXPECT_EQ(CString(L"#%d"), combo.m_strEntryFormat) << "formats without one %d alone are refused";
    // The result is the maximum that held before, 0 and then 5; -1 means refused.
    EXPECT_EQ(0, combo.SetMaxHistory(5));
    EXPECT_EQ(5, combo.SetMaxHistory(7));
    EXPECT_TRUE(combo.AddToHistory(L"a"));
}

TEST_F(RecentCombo, DuplicateGoesToTheTopAndThe31stDropsTheOldest)
{
    CRecentCombo combo;
    combo.m_bSaveOnDestroy = FALSE;
    Configure(combo, 30);
    combo.AddToHistory(L"a");
    combo.AddToHistory(L"b");
    combo.AddToHistory(L"a");
    const CRecentFileList& history = *combo.GetHistory();
    EXPECT_EQ(CString(L"a"), history[0]);
    EXPECT_EQ(CString(L"b"), history[1]);
    EXPECT_EQ(CString(), history[2]);
    combo.ClearHistory();
    // 31 additions to 30 places push out t1, so t31 is at index 0 and t2 at index 29.
    for (int i = 1; i <= 31; ++i)
        combo.AddToHistory(CString(L"t") + CString(std::to_wstring(i).c_str()));
    EXPECT_EQ(CString(L"t31"), (*combo.GetHistory())[0]);
    EXPECT_EQ(CString(L"t2"), (*combo.GetHistory())[29]);
    EXPECT_EQ(30, combo.GetHistory()->GetSize());
}

TEST_F(RecentCombo, SaveAfterARemovalRewritesTheSectionAndTextsComeBackVerbatim)
{
    const CString longText(std::wstring(600, L'f').c_str());
    {
        CRecentCombo combo;
        Configure(combo, 10);
        combo.AddToHistory(L"C:\\old\\server");
        combo.AddToHistory(L"second");
        combo.AddToHistory(longText);
        ASSERT_TRUE(combo.SaveHistory());
        EXPECT_EQ(longText, Entry(1));
        EXPECT_EQ(CString(L"C:\\old\\server"), Entry(3));
        combo.ClearHistory();
        combo.AddToHistory(L"only");
        // Destroying saves.
    }
    // The destructor saved a list of one over a list of three. Entries 2 and 3 must be gone, or
    // the next load would bring back removed names.
    EXPECT_EQ(CString(L"only"), Entry(1));
    EXPECT_EQ(CString(L"<none>"), Entry(2));
    EXPECT_EQ(CString(L"<none>"), Entry(3));

    CRecentCombo again;
    again.m_bSaveOnDestroy = FALSE;
    Configure(again, 10);
    // Written past the combo, so loading alone has to bring back all 600 characters, more than
    // MAX_PATH.
    m_app.WriteProfileString(L"Server", L"#2", longText);
    ASSERT_TRUE(again.LoadHistory());
    EXPECT_EQ(CString(L"only"), (*again.GetHistory())[0]);
    EXPECT_EQ(longText, (*again.GetHistory())[1]) << "no path rewriting, no length cut";
}

TEST_F(RecentCombo, DropDownShowsTheLastNameOnceAndKeepsTheEditText)
{
    CRecentCombo combo;
    combo.m_bSaveOnDestroy = FALSE;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 150), &m_parent, 4));
    Configure(combo, 10);
    combo.SetRefillOnAdd(TRUE);
    combo.AddToHistory(L"ser");
    combo.AddToHistory(L"server");
    combo.AddToHistory(L"group\\name");
    // The history is group\name, server, ser. The list takes the part after the last backslash, so
    // it shows name and server, newest first; ser is skipped because server begins with it.
    ASSERT_EQ(2, static_cast<int>(combo.SendMessage(CB_GETCOUNT)));
    wchar_t text[32] = {};
    combo.SendMessage(CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(L"name", text);
    combo.SendMessage(CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(L"server", text);
    EXPECT_EQ(CString(L"ser"), (*combo.GetHistory())[2]) << "a beginning of a listed item stays in the history only";
}

}  // namespace
