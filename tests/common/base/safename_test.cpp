/*
 * Runs names through MakeSafeFolderName: separators, control characters and trailing dots or
 * blanks each become an underscore, and a device name gets one in front, even with an extension;
 * "lpt" without a digit stays.
 */
#include <gtest/gtest.h>
#include "safename.h"

TEST(SafeName, OrdinaryNamesStayAndEverythingElseNamesOneFolder)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"admin_192.168.1.10", L"admin_192.168.1.10"},
        {L"\x5f20\x4e09_host", L"\x5f20\x4e09_host"},
        {L"..", L"__"},
        {L".", L"_"},
        {L"", L"_"},
        {L"a\\..\\b", L"a_.._b"},
        {L"C:x", L"C_x"},
        {L"tab\there", L"tab_here"},
        {L"NUL", L"_NUL"},
        {L"com1.txt", L"_com1.txt"},
        {L"name. ", L"name__"},
        {L"lpt", L"lpt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.out), MakeSafeFolderName(c.in)) << c.out;
}
