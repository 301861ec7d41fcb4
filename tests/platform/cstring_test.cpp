/*
 * Checks the wide and narrow string classes and the dialog filter conversion by their visible
 * results. The tests share nothing, so they can run in any order. Inside a test the steps build on
 * each other, because an edited string is the input of the next edit.
 */
#include <gtest/gtest.h>
#include "cfiledialog.h"
#include "cstring.h"
#include "cstringa.h"

namespace {

TEST(CStringTest, EditingMembers)
{
    CString s(L"  Hello, World  ");
    s.Trim();
    EXPECT_EQ(CString(L"Hello, World"), s);
    EXPECT_EQ(CString(L"Hello"), s.Left(5));
    EXPECT_EQ(CString(L"World"), s.Right(5));
    EXPECT_EQ(CString(L"lo, W"), s.Mid(3, 5));
    EXPECT_EQ(CString(L""), s.Mid(50));
    EXPECT_EQ(CString(L"Hello, World"), s.Left(100));
    EXPECT_EQ(7, s.Find(L"World"));
    EXPECT_EQ(-1, s.Find(L'z'));
    // The index counts from the start: in "Hello, World" the last l is at 10, after those at 2 and
    // 3.
    EXPECT_EQ(10, s.ReverseFind(L'l'));
    EXPECT_EQ(0, CString(L"ABC").CompareNoCase(L"abc"));
    EXPECT_NE(0, CString(L"ABC").Compare(L"abc"));
    CString r(L"a\\b\\c");
    EXPECT_EQ(2, r.Replace(L"\\", L"\\\\"));
    EXPECT_EQ(CString(L"a\\\\b\\\\c"), r);
    // Replace doubled two backslashes, so four are there to remove.
    EXPECT_EQ(4, r.Remove(L'\\'));
    EXPECT_EQ(CString(L"abc"), r);
    r.MakeUpper();
    EXPECT_EQ(CString(L"ABC"), r);
}

TEST(CStringTest, FormatUsesWindowsWideRulesAndGrows)
{
    CString name(L"cell");
    CString s;
    s.Format(L"%s-%d-%S", name.GetString(), 64, "narrow");
    EXPECT_EQ(CString(L"cell-64-narrow"), s);
    CString longText(L'x', 5000);
    s.Format(L"[%s]", longText.GetString());
    // 5000 characters and the two brackets.
    EXPECT_EQ(5002, s.GetLength());
    s.AppendFormat(L"%02d", 7);
    EXPECT_EQ(CString(L"07"), s.Right(2));
}

TEST(CStringTest, BufferAndTokens)
{
    CString s;
    wchar_t* p = s.GetBuffer(10);
    wcscpy(p, L"abc");
    s.ReleaseBuffer();
    EXPECT_EQ(3, s.GetLength());
    CString list(L"a,,b;c");
    int pos = 0;
    std::vector<std::wstring> pieces;
    // The position turns negative when no token is left, so it is tested after each fetch. The
    // empty piece between the two commas is skipped.
    for (CString t = list.Tokenize(L",;", pos); pos >= 0; t = list.Tokenize(L",;", pos))
        pieces.push_back(t.GetString());
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), pieces);
}

TEST(CStringTest, NarrowConversionsRoundTrip)
{
    CStringA a(L"vexra 42");
    EXPECT_STREQ("vexra 42", a.GetString());
    CString w("vexra 42");
    EXPECT_EQ(CString(L"vexra 42"), w);
    a.Format("%s:%d", "port", 6605);
    EXPECT_STREQ("port:6605", a.GetString());
}

TEST(FileDialogTest, FilterPiecesBecomeZeroSeparated)
{
    std::vector<wchar_t> f = CFileDialog::ConvertFilter(L"Text (*.txt)|*.txt|All|*.*||");
    std::wstring joined(f.begin(), f.end());
    // The explicit length keeps the embedded zeros: 13 + 6 + 4 + 4 characters with their
    // terminators, and one closing zero, make 28.
    EXPECT_EQ(std::wstring(L"Text (*.txt)\0*.txt\0All\0*.*\0\0", 28), joined);
    f = CFileDialog::ConvertFilter(nullptr);
    EXPECT_EQ(2u, f.size());
}

}  // namespace
