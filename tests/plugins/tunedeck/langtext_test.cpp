// The language file read line by line (ANSI and UTF-16 with its mark) and the lookups of texts by id,
// with the string table's English where the file has none.
#include <gtest/gtest.h>
#include <string>
#include "cstdiofileex.h"
#include "ctunedeckapp.h"
#include "langtext.h"
#include "tempfolder.h"
#include "tunedeckres.h"

namespace {

// Writes small language files into a temporary folder and reads them back at three levels: whole
// lines through CStdioFileEx, texts by id through GetLangText, and titles cut to a fixed buffer by
// CopyCutText. UTF-16 files are converted to the code page set on the reader, so the conversion
// tests name one and do not depend on the machine's own. An id the file cannot answer falls
// through to the string table, and one unknown there too gives an empty text.
const UINT kGbk = 936;

std::string Utf16File(const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        // Low byte first, to match the FF FE mark: the letter A becomes 41 00.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

std::vector<std::string> ReadAll(const std::wstring& path, UINT codePage = CP_ACP)
{
    CStdioFileEx file;
    file.SetCodePage(codePage);
    std::vector<std::string> lines;
    // A file that cannot be opened gives no lines, the same as an empty one.
    if (!file.Open(path.c_str(), CStdioFileEx::modeRead | CStdioFileEx::typeText))
        return lines;
    std::string line;
    while (file.ReadString(line))
        lines.push_back(line);
    return lines;
}

TEST(TunedeckLanguageFile, LineEndsAreTakenOff)
{
    TempFolder folder;
    TempFolder::WriteFile(folder.File(L"a.txt"), "1=one\r\n2=two\n3=three\r4=four\r\n\r\nlast");
    // A carriage return ends a line only together with a line feed; alone it stays in the text.
    // Empty lines are kept, and the last line counts without a line end.
    std::vector<std::string> expected = {"1=one", "2=two", "3=three\r4=four", "", "last"};
    EXPECT_EQ(ReadAll(folder.File(L"a.txt")), expected);
    TempFolder::WriteFile(folder.File(L"u.txt"), Utf16File(L"1=one\r\n2=two\n3=three\r4=four\r\n\r\nlast"));
    EXPECT_EQ(ReadAll(folder.File(L"u.txt")), expected);
}

TEST(TunedeckLanguageFile, Utf16MarkIsRecognised)
{
    TempFolder folder;
    struct Case {
        const char* bytes;
        size_t size;
        bool unicode;
    } cases[] = {{"\xFF\xFE", 2, true}, {"\xFF", 1, false}, {"", 0, false}, {"\xFE\xFF", 2, false}, {"ab", 2, false}};
    for (const Case& c : cases) {
        TempFolder::WriteFile(folder.File(L"m.txt"), std::string(c.bytes, c.size));
        EXPECT_EQ(CStdioFileEx::IsUnicodeFile(folder.File(L"m.txt").c_str()), c.unicode) << c.size;
    }
    EXPECT_FALSE(CStdioFileEx::IsUnicodeFile(folder.File(L"missing.txt").c_str()));
}

// A line of 4095 Chinese characters needs 8190 bytes in GBK; it comes back whole, and a longer line in
// pieces of 4095 characters.
TEST(TunedeckLanguageFile, LongUtf16LinesConvertWhole)
{
    TempFolder folder;
    const std::wstring full(4095, L'\x4E2D');
    // One call returns at most 4095 characters. The first line fills that exactly, so its line end
    // is left for the next call and comes back as an empty line. The 5000 characters come as 4095
    // and 905, which with the last line makes five.
    TempFolder::WriteFile(folder.File(L"l.txt"), Utf16File(full + L"\r\n" + std::wstring(5000, L'\x6587') + L"\n1=x"));
    std::vector<std::string> lines = ReadAll(folder.File(L"l.txt"), kGbk);
    ASSERT_EQ(lines.size(), 5u);
    ASSERT_EQ(lines[0].size(), 8190u);
    for (size_t i = 0; i < lines[0].size(); i += 2) {
        // D6 D0 is the GBK code of U+4E2D. Checking each pair shows that no character is lost or
        // split along the way.
        ASSERT_EQ(static_cast<uint8_t>(lines[0][i]), 0xD6) << i;
        ASSERT_EQ(static_cast<uint8_t>(lines[0][i + 1]), 0xD0) << i;
    }
    EXPECT_EQ(lines[1], "");  // the line feed after a full piece
    EXPECT_EQ(lines[2].size(), 8190u);
    EXPECT_EQ(lines[3].size(), (5000u - 4095u) * 2);
    EXPECT_EQ(lines[4], "1=x");
}

TEST(TunedeckLanguageFile, CharactersTheCodePageLacksBecomeHash)
{
    TempFolder folder;
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    TempFolder::WriteFile(folder.File(L"h.txt"), Utf16File(L"7=a\x0416"
                                                           L"b"));
    EXPECT_EQ(ReadAll(folder.File(L"h.txt"), 1252), std::vector<std::string>{"7=a#b"});
}

TEST(TunedeckLanguageFile, LookupsByIdFallBackToTheStringTable)
{
    TempFolder folder;
    // The awkward lines each test a rule: the first of two equal ids wins, the text begins after
    // the first equals sign and may contain more, blanks and a plus sign before the number are
    // accepted, and lines without a number or an equals sign are passed over.
    const std::string body =
        "52838=Row\r\n"
        "52839=\r\n"  // empty: the table's text
        "x=nothing\r\n"
        "52834=First=with equals\r\n"
        "52834=Second\r\n"
        " +53094=Spaced\r\n"
        "no equals sign\r\n"
        "53095=Gone\r\n";
    TempFolder::WriteFile(folder.File(L"english"), body);
    // Widening byte by byte is correct only because the body is plain ASCII.
    std::wstring utf16(body.begin(), body.end());
    TempFolder::WriteFile(folder.File(L"unicode"), Utf16File(utf16));
    struct Case {
        int id;
        const char* text;
    } cases[] = {
        {52838, "Row"},
        {52839, "Information"},
        {52834, "First=with equals"},
        {53094, "Spaced"},
        {53095, "Gone"},
        {52850, "Serial No."},
        {52988, "Please input a correct port number (1 ~ 65535)"},
        {12345, ""},
    };
    for (const wchar_t* name : {L"english", L"unicode"}) {
        const std::wstring path = folder.File(name);
        for (const Case& c : cases)
            EXPECT_EQ(GetLangText(path.c_str(), c.id), c.text) << (name[0] == L'e') << " " << c.id;
    }
}

// An operator's program or profile folder may hold letters no ANSI code page has: the file is read there
// all the same, by name and as the application's language file.
TEST(TunedeckLanguageFile, AFileUnderAFolderOfAnyLettersIsRead)
{
    TempFolder folder;
    const std::wstring where = folder.Path() + L"\u00fcn\u00ef \u7ca4\u03a9\\";
    ASSERT_TRUE(CreateDirectoryW(where.c_str(), nullptr));
    const std::wstring body = L"52838=Row\r\n53095=Gone\r\n";
    const struct {
        const wchar_t* name;
        std::string bytes;
    } cases[] = {{L"english", std::string(body.begin(), body.end())}, {L"unicode", Utf16File(body)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name[0] == L'e' ? "ANSI file" : "UTF-16 file");
        const std::wstring path = where + c.name;
        TempFolder::WriteFile(path, c.bytes);
        EXPECT_EQ(ReadAll(path), (std::vector<std::string>{"52838=Row", "53095=Gone"}));
        EXPECT_EQ(CStdioFileEx::IsUnicodeFile(path.c_str()), c.name[0] == L'u');
        EXPECT_EQ(GetLangText(path.c_str(), 53095), "Gone");
        CtunedeckApp app;
        // From here the lookups that take no path read this file through the application object.
        app.SetLangPath(path);
        EXPECT_EQ(GetLangText(52838), "Row");
        EXPECT_EQ(LangTextW(53095), L"Gone");
    }
}

TEST(TunedeckLanguageFile, NoFileGivesTheStringTable)
{
    TempFolder folder;
    // The folder in this path does not exist either, so opening fails at the folder.
    const std::wstring missing = folder.File(L"none\\english");
    EXPECT_EQ(GetLangText(missing.c_str(), IDS_PORT_RANGE), "Please input a correct port number (1 ~ 65535)");
    EXPECT_EQ(GetLangText(L"", IDS_SYSINFO_ITEM), "Item");
    EXPECT_EQ(GetLangText(nullptr, IDS_SYSINFO_ITEM), "Item");
}

// Titles are cut to 31 bytes without splitting a double-byte character.
TEST(TunedeckLanguageFile, CutNeverSplitsADoubleByteCharacter)
{
    const std::string gbk20(40, '\0');
    std::string chinese;
    for (int i = 0; i < 20; ++i)
        chinese += "\xD6\xD0";
    struct Case {
        std::string text;
        size_t expectedLength;
    } cases[] = {
        {chinese, 30},        // 15 characters; the 16th would need bytes 31 and 32
        {"a" + chinese, 31},  // 'a' and 15 characters
        {std::string(40, 'x'), 31},
        {"short", 5},
        {"\xD6", 0},  // a lead byte without its trail
    };
    for (const Case& c : cases) {
        char title[kLangTitleSize];
        // Filled with non-zero bytes so that strlen is right only if CopyCutText writes the
        // terminator itself.
        memset(title, 0x7F, sizeof(title));
        CopyCutText(title, sizeof(title), c.text.c_str(), kGbk);
        EXPECT_EQ(strlen(title), c.expectedLength) << c.text.size();
        EXPECT_EQ(std::string(title), c.text.substr(0, c.expectedLength));
    }
}

}  // namespace
