// The recent-folder history over a profile kept in memory, without a window.
#include <gtest/gtest.h>
#include <map>
#include <utility>
#include "ctunedeckapp.h"
#include "historycombo.h"
#include "xfiledialog.h"

namespace {

// Runs CHistoryCombo against a map that stands in for the profile, so each test can lay out keys,
// let the combo load, change and save its list, and then inspect the result. The numbered keys
// Folder0000, Folder0001 and so on hold the list from newest to oldest; a key without a number
// holds the current text. SetProfile has to come before LoadHistory, and LoadHistory before
// SaveHistory, since loading tells the combo its section and prefix. The last tests cover the file
// dialog's helpers and the location of the real profile.
class CMemoryProfile : public CHistoryProfile {
public:
    CString GetString(LPCWSTR section, LPCWSTR key) override
    {
        auto found = m_values.find({section, key});
        // A missing key reads as an empty string, so the reader cannot tell it from a key stored
        // empty.
        return found == m_values.end() ? CString() : CString(found->second.c_str());
    }
    void WriteString(LPCWSTR section, LPCWSTR key, LPCWSTR value) override
    {
        ++m_nWrites;
        // A null value deletes the key, as the Windows profile functions do. Deletions count as
        // writes too.
        if (value)
            m_values[{section, key}] = value;
        else
            m_values.erase({section, key});
    }
    bool Has(LPCWSTR key) const { return m_values.count({L"FolderHistory", key}) != 0; }
    std::wstring Value(LPCWSTR key) const
    {
        auto found = m_values.find({L"FolderHistory", key});
        // The marker keeps a missing key apart from one that holds an empty text.
        return found == m_values.end() ? std::wstring(L"<none>") : found->second;
    }
    // Goes straight into the map, so preparing a test does not raise m_nWrites.
    void Put(LPCWSTR key, LPCWSTR value) { m_values[{L"FolderHistory", key}] = value; }
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> m_values;
    int m_nWrites = 0;
};

std::wstring KeyOf(int n)
{
    wchar_t key[16];
    // Four digits with leading zeros, the form the combo uses: 3 gives Folder0003.
    _snwprintf(key, 16, L"Folder%04d", n);
    return key;
}

class HistoryComboTest : public ::testing::Test {
protected:
    // The dialog's own use: load, add the confirmed file's folder, save with the shown text.
    void Confirm(const CString& file)
    {
        // A new combo for every confirmation, so anything remembered between two calls has passed
        // through the profile.
        CHistoryCombo combo;
        combo.SetProfile(&m_profile);
        combo.LoadHistory(L"FolderHistory", L"Folder", TRUE, nullptr);
        combo.AddToHistory(CXFileDialog::FolderOf(file));
        combo.SaveHistory(TRUE);
    }
    void Load(CHistoryCombo& combo)
    {
        combo.SetProfile(&m_profile);
        combo.LoadHistory(L"FolderHistory", L"Folder", TRUE, nullptr);
    }
    CMemoryProfile m_profile;
};

TEST_F(HistoryComboTest, AConfirmedFolderGoesOnTopAndIsTheCurrentOne)
{
    m_profile.Put(L"Folder0000", L"D:\\Old");
    m_profile.Put(L"Folder", L"D:\\Old");
    Confirm(L"C:\\Cfg\\bus.conf");
    EXPECT_EQ(m_profile.Value(L"Folder0000"), L"C:\\Cfg");
    EXPECT_EQ(m_profile.Value(L"Folder0001"), L"D:\\Old");
    EXPECT_EQ(m_profile.Value(L"Folder"), L"C:\\Cfg");
    // Two folders in all, so the list must end after Folder0001.
    EXPECT_FALSE(m_profile.Has(L"Folder0002"));
}

TEST_F(HistoryComboTest, AFolderAlreadyListedMovesToTheTopOnce)
{
    const wchar_t* folders[] = {L"C:\\A", L"C:\\B", L"C:\\C", L"C:\\D"};
    for (int i = 0; i < 4; ++i)
        m_profile.Put(KeyOf(i).c_str(), folders[i]);
    Confirm(L"C:\\C\\x.conf");
    // C moves from third place to the top, A and B each slip down one, and D, which stood below
    // it, keeps its place.
    const wchar_t* expected[] = {L"C:\\C", L"C:\\A", L"C:\\B", L"C:\\D"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_profile.Value(KeyOf(i).c_str()), expected[i]) << i;
    EXPECT_FALSE(m_profile.Has(L"Folder0004"));

    // Loading anew shows that both the list and the current text were stored, not just held in the
    // first combo.
    CHistoryCombo again;
    Load(again);
    ASSERT_EQ(again.GetHistoryCount(), 4);
    EXPECT_EQ(again.GetShownText(), CString(L"C:\\C"));
}

TEST_F(HistoryComboTest, AFullHistoryDropsItsOldestFolder)
{
    // Fills the history to its limit of 100. The new folder makes 101, so F99 at the end is
    // dropped and F98 lands in Folder0099.
    for (int i = 0; i < 100; ++i)
        m_profile.Put(KeyOf(i).c_str(), (L"C:\\F" + std::to_wstring(i)).c_str());
    Confirm(L"C:\\New\\x.conf");
    EXPECT_EQ(m_profile.Value(L"Folder0000"), L"C:\\New");
    EXPECT_EQ(m_profile.Value(L"Folder0001"), L"C:\\F0");
    EXPECT_EQ(m_profile.Value(L"Folder0099"), L"C:\\F98");
    EXPECT_FALSE(m_profile.Has(L"Folder0100"));
}

TEST_F(HistoryComboTest, LoadingStopsAtTheFirstMissingKey)
{
    for (int i : {0, 1, 2, 4, 5})
        m_profile.Put(KeyOf(i).c_str(), (L"C:\\F" + std::to_wstring(i)).c_str());
    CHistoryCombo combo;
    Load(combo);
    // Key 3 is absent, so keys 4 and 5 are not reached.
    ASSERT_EQ(combo.GetHistoryCount(), 3);
    EXPECT_EQ(combo.GetHistoryItem(2), CString(L"C:\\F2"));
    // Saving again leaves the stray keys past the gap as they are: the first missing key ends the sweep.
    combo.SaveHistory(FALSE);
    EXPECT_TRUE(m_profile.Has(L"Folder0004"));
}

TEST_F(HistoryComboTest, ASavedShorterListRemovesTheKeysItNoLongerFills)
{
    for (int i = 0; i < 5; ++i)
        m_profile.Put(KeyOf(i).c_str(), (L"C:\\F" + std::to_wstring(i)).c_str());
    CHistoryCombo combo;
    Load(combo);
    // Five folders are loaded before the limit drops to 2. After the addition only Top and F0
    // remain, and saving has to delete Folder0002 to Folder0004, which the longer list left
    // behind.
    combo.SetMaxHistoryItems(2);
    combo.AddToHistory(L"C:\\Top");
    combo.SaveHistory(FALSE);
    EXPECT_EQ(m_profile.Value(L"Folder0000"), L"C:\\Top");
    EXPECT_EQ(m_profile.Value(L"Folder0001"), L"C:\\F0");
    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE(m_profile.Has(KeyOf(i).c_str())) << i;
}

TEST_F(HistoryComboTest, AddingTrimsAndRefusesEmptyTexts)
{
    CHistoryCombo combo;
    Load(combo);
    // The result is the index of the entry; a text with nothing left after trimming gives -1 and
    // is not added.
    EXPECT_EQ(combo.AddToHistory(L"  C:\\Cfg  "), 0);
    EXPECT_EQ(combo.GetHistoryItem(0), CString(L"C:\\Cfg"));
    EXPECT_EQ(combo.AddToHistory(L"   "), -1);
    EXPECT_EQ(combo.GetHistoryCount(), 1);
    // Without a section the list only grows.
    CHistoryCombo plain;
    plain.SetProfile(&m_profile);
    EXPECT_EQ(plain.AddToHistory(L"a"), 0);
    // The repeated text goes to the end as a second entry, since moving to the top applies only to
    // a list loaded from a section. Saving such a list writes nothing.
    EXPECT_EQ(plain.AddToHistory(L"a"), 1);
    plain.SaveHistory(TRUE);
    EXPECT_EQ(m_profile.m_nWrites, 0);
}

TEST_F(HistoryComboTest, TheCurrentEntryHasAKeyOfItsOwn)
{
    struct Case {
        const wchar_t* prefix;
        const wchar_t* currentKey;
        const wchar_t* written;
    } cases[] = {{L"Folder", nullptr, L"Folder"}, {L"Folder", L"Now", L"Now"}};
    // Without a key of its own the current text is stored under the bare prefix; the second row
    // names one explicitly.
    for (const Case& c : cases) {
        CMemoryProfile profile;
        CHistoryCombo combo;
        combo.SetProfile(&profile);
        combo.LoadHistory(L"FolderHistory", c.prefix, TRUE, c.currentKey);
        combo.AddToHistory(L"C:\\X");
        combo.SaveHistory(TRUE);
        EXPECT_EQ(profile.Value(c.written), L"C:\\X") << c.written;
    }
    // The saved current text is shown again even when the list lacks it.
    m_profile.Put(L"Folder0000", L"C:\\A");
    m_profile.Put(L"Folder", L"C:\\Elsewhere");
    CHistoryCombo combo;
    combo.SetProfile(&m_profile);
    EXPECT_EQ(combo.LoadHistory(L"FolderHistory", L"Folder", TRUE, nullptr), CString(L"C:\\Elsewhere"));
    EXPECT_EQ(combo.GetShownText(), CString(L"C:\\Elsewhere"));
    EXPECT_EQ(CHistoryCombo().LoadHistory(L"", L"Folder"), CString());
}

TEST(XFileDialogTest, TheFolderOfAPathAndTheLayoutByMode)
{
    EXPECT_EQ(CXFileDialog::FolderOf(L"C:\\Cfg\\bus.conf"), CString(L"C:\\Cfg"));
    // Without a backslash there is no folder to cut out, and the text comes back unchanged.
    EXPECT_EQ(CXFileDialog::FolderOf(L"bus.conf"), CString(L"bus.conf"));
    CXFileDialog dialog(TRUE);
    dialog.SetOsVersion(CXFileDialog::kOsOld);
    EXPECT_FALSE(dialog.IsWin2000OrLater());
    dialog.SetOsVersion(CXFileDialog::kOsNew);
    EXPECT_TRUE(dialog.IsWin2000OrLater());
    // Wine reports an NT system of a version above 4.
    dialog.SetOsVersion(CXFileDialog::kOsAuto);
    EXPECT_TRUE(dialog.IsWin2000OrLater());
}

TEST(TunedeckProfileTest, TheProfileIsTheUsersOwnFileNeverTheWindowsFolder)
{
    CtunedeckApp app;
    app.UseUserProfile();
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const CString path = app.m_strProfileName;
    // 19 is the length of the expected ending, so the comparison covers exactly the last folder
    // and the file name.
    EXPECT_EQ(path.Right(19), CString(L"\\vexra\\tunedeck.ini"));
    EXPECT_NE(path.Find(L"\\"), -1);
    // The backslash is included so that a folder whose name merely begins like the Windows folder
    // is not taken for it. The Windows profile functions put a file named without a path in that
    // folder.
    EXPECT_NE(path.Left(lstrlenW(windows) + 1).CompareNoCase(CString(windows) + L"\\"), 0) << path.GetString();
    // Written where it says, folder and all.
    EXPECT_TRUE(app.WriteProfileString(L"FolderHistory", L"Probe", L"1"));
    EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
    // A null value removes the probe key again; the file itself stays.
    app.WriteProfileString(L"FolderHistory", L"Probe", nullptr);
}

}  // namespace
