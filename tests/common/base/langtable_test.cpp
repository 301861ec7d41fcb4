/*
 * Exercises CLangTable, which fetches texts by numeric id from the [STRING] section of a chosen
 * language file. The fixture writes two files into a temporary folder, and each test picks one
 * with SetLanguageFile before expecting any text. Found texts are cached until the file is
 * switched, while missing or empty ones are looked up again but logged once per file. The table
 * singleton and the log writer are shared by the whole process, so their tests release the
 * instance or compare counts against a baseline.
 */
#include <gtest/gtest.h>
#include <string>
#include "langtable.h"
#include "logwriter.h"
#include "tempfolder.h"

namespace {
// A language file may be UTF-16 little-endian with a byte-order mark (the profile functions read it so;
// the shipped English file is plain ASCII).
void WriteLanguageFile(const std::wstring& path, const std::wstring& text)
{
    std::string bytes("\xFF\xFE", 2);
    // Two bytes per character assumes the 16-bit wchar_t of Windows; a wider one would write only
    // part of the text.
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    TempFolder::WriteFile(path, bytes);
}

// gtest builds a new fixture for each test, so cached texts and rewritten files do not carry over
// to the next one.
class LangTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The two lengths straddle the limit on a returned text: 258 characters come back whole,
        // 300 are cut to the first 258.
        m_long258 = std::wstring(258, L'L');
        m_long300 = std::wstring(300, L'X');
        WriteLanguageFile(m_tmp.File(L"zh.ini"),
                          L"[STRING]\r\n10001=\u767b\u5f55\r\n-5=minus five\r\n7=\r\n"
                          L"258=" +
                              m_long258 + L"\r\n300=" + m_long300 + L"\r\n");
        WriteLanguageFile(m_tmp.File(L"en.ini"), L"[STRING]\r\n10001=Login\r\n");
    }
    TempFolder m_tmp;
    CLangTable m_table;
    std::wstring m_long258, m_long300;
};
}

TEST_F(LangTableTest, EmptyUntilAFileIsChosen)
{
    EXPECT_EQ(L"", m_table.GetString(10001));
    std::wstring text = L"unchanged";
    // A failed Lookup leaves the caller's string as it was, whereas GetString reports the same
    // case as an empty string.
    EXPECT_FALSE(m_table.Lookup(10001, text));
    EXPECT_EQ(L"unchanged", text);
}

TEST_F(LangTableTest, TextsByIdIncludingNegativeAndLongOnes)
{
    ASSERT_TRUE(m_table.SetLanguageFile(m_tmp.File(L"zh.ini").c_str()));
    EXPECT_EQ(L"\u767b\u5f55", m_table.GetString(10001));
    EXPECT_EQ(L"minus five", m_table.GetString(-5));
    EXPECT_EQ(m_long258, m_table.GetString(258));
    EXPECT_EQ(m_long300.substr(0, 258), m_table.GetString(300));
    EXPECT_EQ(L"", m_table.GetString(424242));
}

TEST_F(LangTableTest, CacheHoldsFoundTextsOnly)
{
    ASSERT_TRUE(m_table.SetLanguageFile(m_tmp.File(L"zh.ini").c_str()));
    EXPECT_EQ(L"\u767b\u5f55", m_table.GetString(10001));
    EXPECT_EQ(L"", m_table.GetString(7));
    // The file changes behind the table: a cached text stays, an empty one is read again.
    WriteLanguageFile(m_tmp.File(L"zh.ini"), L"[STRING]\r\n10001=changed\r\n7=now set\r\n");
    EXPECT_EQ(L"\u767b\u5f55", m_table.GetString(10001));
    EXPECT_EQ(L"now set", m_table.GetString(7));
}

TEST_F(LangTableTest, SwitchingFiles)
{
    ASSERT_TRUE(m_table.SetLanguageFile(m_tmp.File(L"zh.ini").c_str()));
    EXPECT_EQ(L"\u767b\u5f55", m_table.GetString(10001));
    // False here means that no switch took place, not that the file is unusable, so callers can't
    // treat it purely as an error.
    EXPECT_FALSE(m_table.SetLanguageFile(m_tmp.File(L"zh.ini").c_str())) << "the current file";
    EXPECT_FALSE(m_table.SetLanguageFile(m_tmp.File(L"missing.ini").c_str()));
    EXPECT_EQ(m_tmp.File(L"zh.ini"), m_table.GetLanguageFile());
    EXPECT_EQ(L"\u767b\u5f55", m_table.GetString(10001)) << "the previous texts stay";
    ASSERT_TRUE(m_table.SetLanguageFile(m_tmp.File(L"en.ini").c_str()));
    // Id 10001 was already cached from zh.ini, so getting "Login" shows that the switch dropped
    // the old entry.
    EXPECT_EQ(L"Login", m_table.GetString(10001));
    EXPECT_EQ(L"", m_table.GetString(-5)) << "the cache went with the old file";
}

TEST(LangTableInstance, ReleasedTableComesBackEmpty)
{
    TempFolder tmp;
    WriteLanguageFile(tmp.File(L"a.ini"), L"[STRING]\r\n1=one\r\n");
    CLangTable* t = CLangTable::GetInstance();
    EXPECT_EQ(t, CLangTable::GetInstance());
    ASSERT_TRUE(t->SetLanguageFile(tmp.File(L"a.ini").c_str()));
    EXPECT_EQ(L"one", t->GetString(1));
    CLangTable::ReleaseInstance();
    EXPECT_EQ(L"", CLangTable::GetInstance()->GetString(1));
    // The check above created a new instance, which is released again so that later tests start
    // without one.
    CLangTable::ReleaseInstance();
}

namespace {
// Lines of the module's log that name the text id as missing.
int MissingLines(int id)
{
    CLogWriter* writer = CLogWriter::GetInstance();
    if (!writer->GetFilePath()[0])
        return 0;
    const std::string bytes = TempFolder::ReadFile(writer->GetFilePath());
    // The log is read as raw wide characters; the division drops an odd trailing byte.
    const std::wstring log(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    // The words on both sides delimit the number, so id 7 does not match a line about 17 or 70.
    const std::wstring line = L"no language text " + std::to_wstring(id) + L" in ";
    int count = 0;
    for (size_t at = log.find(line); at != std::wstring::npos; at = log.find(line, at + 1))
        ++count;
    return count;
}
}

TEST_F(LangTableTest, AMissingIdIsLoggedOncePerFileNamingIt)
{
    // With a higher log level the missing-text lines would not be written and the counts below
    // could not rise.
    ASSERT_LE(CLogWriter::GetInstance()->GetLevel(), CLangTable::kMissingLogLevel);
    const int kAbsent = 919191;
    // Other tests in the same process may have logged these ids already, as the cache test does
    // with 7, so only the increase is compared.
    const int before = MissingLines(kAbsent), emptyBefore = MissingLines(7);
    EXPECT_EQ(L"", m_table.GetString(kAbsent));
    EXPECT_EQ(before, MissingLines(kAbsent)) << "no file chosen: nothing can be missing from it";

    ASSERT_TRUE(m_table.SetLanguageFile(m_tmp.File(L"zh.ini").c_str()));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(L"", m_table.GetString(kAbsent));
    EXPECT_EQ(before + 1, MissingLines(kAbsent));
    EXPECT_EQ(L"", m_table.GetString(7)) << "an empty value is missing too";
    EXPECT_EQ(L"", m_table.GetString(7));
    EXPECT_EQ(emptyBefore + 1, MissingLines(7));
    EXPECT_EQ(L"\u767b\u5f55", m_table.GetString(10001));
    // This count is absolute, so it holds only while no test asks for 10001 from a file that lacks
    // it.
    EXPECT_EQ(0, MissingLines(10001)) << "a text that is there";

    // Another file may miss it as well: it is named again, once.
    ASSERT_TRUE(m_table.SetLanguageFile(m_tmp.File(L"en.ini").c_str()));
    EXPECT_EQ(L"", m_table.GetString(kAbsent));
    EXPECT_EQ(L"", m_table.GetString(kAbsent));
    // One line came from zh.ini and one from en.ini, despite five lookups with a file chosen.
    EXPECT_EQ(before + 2, MissingLines(kAbsent));
}
