// The registry profile and the recent list kept in it.
#include <gtest/gtest.h>
#include "crecentfilelist.h"
#include "cwinapp.h"
#include "textconv.h"

namespace {

// Each test writes below a key with a fresh GUID in its name, so values left by another run cannot
// be read by mistake. TearDown deletes that key with its subkeys.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t guid[40];
        MakeGuidText(guid);
        m_key = CString(L"vxtest-") + guid;
        m_app.SetRegistryKey(m_key);
    }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, CString(L"Software\\") + m_key); }
    CWinApp m_app{L"profiletest"};
    CString m_key;
};

TEST_F(ProfileTest, ValuesLiveUnderTheKeyAndProgramName)
{
    // Nothing is stored yet, so both reads must return the caller's default.
    EXPECT_EQ(CString(L"none"), m_app.GetProfileString(L"Settings", L"Server", L"none"));
    EXPECT_EQ(5u, m_app.GetProfileInt(L"Settings", L"Port", 5));
    ASSERT_TRUE(m_app.WriteProfileString(L"Settings", L"Server", L"10.0.0.1"));
    ASSERT_TRUE(m_app.WriteProfileInt(L"Settings", L"Port", 6605));
    EXPECT_EQ(CString(L"10.0.0.1"), m_app.GetProfileString(L"Settings", L"Server"));
    EXPECT_EQ(6605u, m_app.GetProfileInt(L"Settings", L"Port", 5));

    // Opens the section directly to pin the layout: Software, then the registry key, the program
    // name and the section.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegOpenKeyExW(HKEY_CURRENT_USER, CString(L"Software\\") + m_key + L"\\profiletest\\Settings", 0,
                              KEY_READ, &key));
    ::RegCloseKey(key);
    EXPECT_TRUE(m_app.DeleteProfileSection(L"Settings"));
    EXPECT_EQ(CString(L"gone"), m_app.GetProfileString(L"Settings", L"Server", L"gone"));
}

TEST_F(ProfileTest, RecentListAddsNewestFirstWithDedupeAndDropsTheOldest)
{
    // Room for 3 entries. After a, b, c the order is c, b, a; adding "A" removes "a" and gives A,
    // c, b.
    CRecentFileList list(1, L"Server", L"#%d", 3);
    list.Add(L"a");
    list.Add(L"b");
    list.Add(L"c");
    list.Add(L"A");  // equal ignoring case: moves to the top as given
    EXPECT_EQ(CString(L"A"), list[0]);
    EXPECT_EQ(CString(L"c"), list[1]);
    EXPECT_EQ(CString(L"b"), list[2]);
    list.Add(L"d");  // full: "b" falls out
    EXPECT_EQ(CString(L"d"), list[0]);
    EXPECT_EQ(CString(L"A"), list[1]);
    EXPECT_EQ(CString(L"c"), list[2]);
    // The rest moves up to A, c, leaving index 2 empty. Index 7 lies beyond the capacity and still
    // reads as an empty text.
    list.Remove(0);
    EXPECT_EQ(CString(L"A"), list[0]);
    EXPECT_EQ(CString(L""), list[2]);
    EXPECT_EQ(CString(L""), list[7]);
}

TEST_F(ProfileTest, RecentListKeepsTextsVerbatimThroughTheProfile)
{
    // Saved logins are long encrypted hex texts; servers and users are not paths.
    CString longText;
    // 700 digits, well over MAX_PATH (260), so storage through a path-sized buffer would cut the
    // text and fail the comparison.
    for (int i = 0; i < 700; ++i)
        longText += static_cast<wchar_t>(L'0' + i % 10);
    const CString texts[] = {longText, L"..\\relative\\name", L"192.168.1.20", L"user name"};
    {
        CRecentFileList list(1, L"Login", L"#%d", 6);
        // Added backwards because the newest goes on top: texts[0] comes last and is therefore
        // stored as #1.
        for (int i = 3; i >= 0; --i)
            list.Add(texts[i]);
        list.WriteList();
    }
    EXPECT_EQ(longText, m_app.GetProfileString(L"Login", L"#1"));
    EXPECT_EQ(CString(L""), m_app.GetProfileString(L"Login", L"#5", L""));

    // A new object, so its entries can only come from the registry.
    CRecentFileList again(1, L"Login", L"#%d", 6);
    again.ReadList();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(texts[i], again[i]) << i;
    EXPECT_EQ(CString(L""), again[4]);

    // Writing replaces the whole section: entries beyond the list's content disappear.
    m_app.WriteProfileString(L"Login", L"#6", L"stale");
    // ReadList is not called, so this list holds one entry. Writing it must remove the old #2 as
    // well as the stale #6.
    CRecentFileList shorter(1, L"Login", L"#%d", 6);
    shorter.Add(L"only");
    shorter.WriteList();
    EXPECT_EQ(CString(L"none"), m_app.GetProfileString(L"Login", L"#6", L"none"));
    EXPECT_EQ(CString(L"none"), m_app.GetProfileString(L"Login", L"#2", L"none"));
    EXPECT_EQ(CString(L"only"), m_app.GetProfileString(L"Login", L"#1", L"none"));
}

}  // namespace
