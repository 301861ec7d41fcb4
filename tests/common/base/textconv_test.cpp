/*
 * Checks the conversions between UTF-8, UTF-16 and the ANSI code page, the small text helpers and
 * CAnsiString. The conversions return the number of units written with the terminator, so 0 means
 * nothing was written and 1 an empty text. Most tests run tables of input and expected output;
 * those for small buffers fill the destination first to see how far a call writes. The tests with
 * Chinese ANSI text need code page 936 and stop at once without it.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>
#include "ansistring.h"
#include "textconv.h"

namespace {
std::string Bytes(const char* s) { return std::string(s); }
}

TEST(TextConv, Utf8AndWideRoundTrip)
{
    // The last sample holds a character of four UTF-8 bytes and two UTF-16 units, so the counts of
    // the two forms differ.
    const wchar_t* samples[] = {L"", L"plain ascii", L"\u4e2d\u6587\u6d4b\u8bd5", L"mix \u00e9\u4e2d \U0001F600"};
    for (const wchar_t* s : samples) {
        char utf8[256];
        int n = WideToUtf8(s, utf8, sizeof utf8);
        ASSERT_GT(n, 0);
        EXPECT_EQ(n, static_cast<int>(strlen(utf8)) + 1) << "count includes the terminator";
        wchar_t back[128];
        ASSERT_GT(Utf8ToWide(utf8, back, 128), 0);
        EXPECT_EQ(std::wstring(s), std::wstring(back));
    }
    char utf8[16];
    WideToUtf8(L"\u4e2d", utf8, sizeof utf8);
    EXPECT_EQ(Bytes("\xE4\xB8\xAD"), Bytes(utf8));
}

TEST(TextConv, NullSourceOrDestinationWritesNothing)
{
    // The old content must still be there after all the calls: a missing source does not even
    // empty the destination.
    char narrow[8] = "keep";
    wchar_t wide[8] = L"keep";
    EXPECT_EQ(0, Utf8ToWide(nullptr, wide, 8));
    EXPECT_EQ(0, Utf8ToWide("x", nullptr, 8));
    EXPECT_EQ(0, WideToAnsi(nullptr, narrow, 8));
    EXPECT_EQ(0, WideToAnsi(L"x", nullptr, 8));
    EXPECT_EQ(0, Utf8ToAnsi(nullptr, narrow, 8));
    EXPECT_EQ(0, WideToUtf8(nullptr, narrow, 8));
    EXPECT_STREQ("keep", narrow);
    EXPECT_STREQ(L"keep", wide);
}

TEST(TextConv, InvalidUtf8BecomesReplacementCharacters)
{
    wchar_t wide[16];
    ASSERT_GT(Utf8ToWide("a\xFF\xFE"
                         "b",
                         wide, 16),
              0);
    EXPECT_EQ(L'a', wide[0]);
    EXPECT_EQ(L'b', wide[wcslen(wide) - 1]);
    // Only the two letters at the ends are fixed. How many replacement characters stand between
    // them is left open.
    for (size_t i = 1; i + 1 < wcslen(wide); ++i)
        EXPECT_EQ(0xFFFD, wide[i]);
}

// A destination too small for the whole text gets the longest prefix of whole characters and its
// terminator: never half a UTF-8 sequence, a GBK double-byte character or a surrogate pair. The
// result counts the units written, terminator included.
TEST(TextConv, TooSmallDestinationCutsAtACharacterAndTerminates)
{
    ASSERT_EQ(936u, GetACP()) << "run with LC_ALL=zh_CN.UTF-8";
    // a (1 byte), e-acute (2), zhong (3), a smiley outside the BMP (4 bytes, a surrogate pair).
    const wchar_t* wide = L"a\u00e9\u4e2d\U0001F600";
    const char* utf8 = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
    const struct {
        int size;
        const char* text;
    } toUtf8[] = {
        {1, ""},
        {2, "a"},
        {3, "a"},
        {4, "a\xC3\xA9"},
        {6, "a\xC3\xA9"},
        {7, "a\xC3\xA9\xE4\xB8\xAD"},
        {10, "a\xC3\xA9\xE4\xB8\xAD"},
        {11, utf8},
    };
    // Size 6, for example: a and e-acute take 3 bytes, and the next character's 3 would fill all 6
    // and leave no room for the terminator. So the text ends after 3 bytes and the result is 4.
    // The whole text needs 10 + 1 = 11.
    for (const auto& c : toUtf8) {
        char out[16];
        memset(out, 'Z', sizeof out);
        EXPECT_EQ(static_cast<int>(strlen(c.text)) + 1, WideToUtf8(wide, out, c.size)) << "size " << c.size;
        // strnlen keeps the comparison inside the given size even if the terminator were missing.
        EXPECT_EQ(Bytes(c.text), std::string(out, strnlen(out, c.size))) << "size " << c.size;
        EXPECT_EQ('Z', out[c.size]) << "nothing written past the size " << c.size;
    }
    const struct {
        int size;
        const wchar_t* text;
    } toWide[] = {
        {1, L""}, {2, L"a"}, {3, L"a\u00e9"}, {4, L"a\u00e9\u4e2d"}, {5, L"a\u00e9\u4e2d"}, {6, wide},
    };
    // The same text needs 3 units and a surrogate pair, 5 in all, plus the terminator. Size 5 has
    // room for only half the pair, so it gives the same text as size 4.
    for (const auto& c : toWide) {
        wchar_t out[16];
        wmemset(out, L'Z', 16);
        EXPECT_EQ(static_cast<int>(wcslen(c.text)) + 1, Utf8ToWide(utf8, out, c.size)) << "size " << c.size;
        EXPECT_EQ(std::wstring(c.text), std::wstring(out, wcsnlen(out, c.size))) << "size " << c.size;
        EXPECT_EQ(L'Z', out[c.size]) << "size " << c.size;
    }
    // GBK: a (1 byte), zhong wen (2 bytes each), b.
    const struct {
        int size;
        const char* text;
    } toGbk[] = {
        {1, ""},
        {2, "a"},
        {3, "a"},
        {4, "a\xD6\xD0"},
        {5, "a\xD6\xD0"},
        {6, "a\xD6\xD0\xCE\xC4"},
        {7,
         "a\xD6\xD0\xCE\xC4"
         "b"},
    };
    // In GBK each Chinese character has 2 bytes. Size 5 holds a, one character and the terminator
    // with a byte to spare, which must not become half of the second character. Both the wide and
    // the UTF-8 source must give the same cut.
    for (const auto& c : toGbk) {
        char out[16];
        memset(out, 'Z', sizeof out);
        EXPECT_EQ(static_cast<int>(strlen(c.text)) + 1, WideToAnsi(L"a\u4e2d\u6587b", out, c.size))
            << "size " << c.size;
        EXPECT_EQ(Bytes(c.text), std::string(out, strnlen(out, c.size))) << "size " << c.size;
        EXPECT_EQ('Z', out[c.size]) << "size " << c.size;
        memset(out, 'Z', sizeof out);
        EXPECT_EQ(static_cast<int>(strlen(c.text)) + 1, Utf8ToAnsi("a\xE4\xB8\xAD\xE6\x96\x87"
                                                                   "b",
                                                                   out, c.size))
            << "size " << c.size;
        EXPECT_EQ(Bytes(c.text), std::string(out, strnlen(out, c.size))) << "size " << c.size;
    }
}

// The test binary runs with zh_CN.UTF-8, so the ANSI code page is GBK (936) as on the target machines.
TEST(TextConv, AnsiCodePageIsGbk)
{
    ASSERT_EQ(936u, GetACP()) << "run with LC_ALL=zh_CN.UTF-8";
    char gbk[16];
    // Two characters of 2 bytes each and the terminator.
    EXPECT_EQ(5, WideToAnsi(L"\u4e2d\u6587", gbk, sizeof gbk));
    EXPECT_EQ(Bytes("\xD6\xD0\xCE\xC4"), Bytes(gbk));
    char fromUtf8[16];
    EXPECT_EQ(5, Utf8ToAnsi("\xE4\xB8\xAD\xE6\x96\x87", fromUtf8, sizeof fromUtf8));
    EXPECT_EQ(Bytes("\xD6\xD0\xCE\xC4"), Bytes(fromUtf8));
    wchar_t back[8];
    ASSERT_GT(MultiByteToWideChar(936, 0, gbk, -1, back, 8), 0);
    EXPECT_STREQ(L"\u4e2d\u6587", back);
}

TEST(TextConv, Utf8ToAnsiCutsAtItsIntermediateBuffer)
{
    std::string longText(3000, 'x');
    std::vector<char> out(4000);
    int n = Utf8ToAnsi(longText.c_str(), out.data(), static_cast<int>(out.size()));
    // The destination has room for 4000, so the cut at 1023 characters and a terminator comes from
    // the buffer in between.
    EXPECT_EQ(1024, n);
    EXPECT_EQ(1023u, strlen(out.data()));
    // A surrogate pair across the cut of the intermediate buffer is dropped whole, not half of it
    // turned into a default character.
    std::string pairAtCut(1022, 'x');
    pairAtCut += "\xF0\x9F\x98\x80tail";
    n = Utf8ToAnsi(pairAtCut.c_str(), out.data(), static_cast<int>(out.size()));
    EXPECT_EQ(1023, n);
    EXPECT_EQ(std::string(1022, 'x'), std::string(out.data()));
}

TEST(TextConv, IsAllDigits)
{
    // Empty text counts as all digits, so a caller that needs a number has to check for it
    // separately. Full-width digits do not count.
    struct Case {
        const wchar_t* text;
        bool digits;
    } cases[] = {
        {L"", true},        {L"0123456789", true}, {L"12a", false}, {L"\u4e2d", false},
        {L"\uff11", false}, {L"-1", false},        {L" 1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.digits, IsAllDigits(c.text)) << c.text;
}

TEST(TextConv, SplitTextKeepsEmptyPieces)
{
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b,", {"a", "", "b", ""}},
        {"", {""}},
        {"abc", {"abc"}},
        {",", {"", ""}},
    };
    for (const auto& c : cases) {
        // The entry already in the list shows that pieces are appended and the list is not
        // cleared. There is always one piece more than there are separators, so "a,,b," gives four
        // and empty text gives one.
        std::vector<std::string> list{"before"};
        SplitTextA(c.text, ',', list);
        std::vector<std::string> expected{"before"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(expected, list) << c.text;
    }
}

TEST(TextConv, GuidTextIs32UpperHexDigits)
{
    // 32 digits and the terminator.
    wchar_t a[33], b[33];
    MakeGuidText(a);
    MakeGuidText(b);
    ASSERT_EQ(32u, wcslen(a));
    for (wchar_t ch : std::wstring(a))
        EXPECT_TRUE((ch >= L'0' && ch <= L'9') || (ch >= L'A' && ch <= L'F')) << a;
    EXPECT_STRNE(a, b);
}

TEST(TextConv, WideToDoubleReadsAtMost19Characters)
{
    EXPECT_DOUBLE_EQ(12.5, WideToDouble(L"12.5abc"));
    EXPECT_DOUBLE_EQ(0.0, WideToDouble(L"abc"));
    EXPECT_DOUBLE_EQ(-3.0, WideToDouble(L"-3"));
    // Only the first 19 of the 23 digits are read, so the value has the size of a 19-digit number.
    EXPECT_DOUBLE_EQ(1234567890123456789.0, WideToDouble(L"12345678901234567890123"));
}

TEST(TextConv, BoundedCopiesAlwaysTerminate)
{
    char small[4];
    // The size includes the terminator, so four bytes hold three letters.
    CopyTextA(small, sizeof small, "abcdef");
    EXPECT_STREQ("abc", small);
    wchar_t wsmall[3];
    CopyTextW(wsmall, 3, L"xyz");
    EXPECT_STREQ(L"xy", wsmall);
    const char field[4] = {'a', 'b', 'c', 'd'};  // no terminator
    // The length stops at the field's size, which makes it usable on fields filled to the last
    // byte.
    EXPECT_EQ(4u, BoundedLengthA(field, sizeof field));
}

TEST(AnsiString, FormatIsNeverCutAndCopiesShareUntilChanged)
{
    CAnsiString empty;
    ASSERT_NE(nullptr, empty.GetString());
    EXPECT_STREQ("", empty.GetString());

    std::string big(5000, 'q');
    CAnsiString s;
    s.Format("%s-%d-%s", big.c_str(), 42, nullptr == nullptr ? "end" : "");
    EXPECT_EQ(big + "-42-end", std::string(s.GetString()));

    CAnsiString copy(s);
    // Compares the pointers, not the text: both objects must point to the same buffer until one of
    // them changes.
    EXPECT_EQ(s.GetString(), copy.GetString()) << "a copy shares the buffer";
    copy.Replace('q', 'z');
    EXPECT_EQ('q', s.GetString()[0]) << "Replace unshares first";
    EXPECT_EQ('z', copy.GetString()[0]);
    copy.Release();
    EXPECT_STREQ("", copy.GetString());
    // 5000 + 1 + 2 + 1 + 3 = 5007. Releasing the copy must leave the first string whole.
    EXPECT_EQ(5007u, s.GetLength());
}
