// Result codes to texts.
#include <gtest/gtest.h>
#include "langfile.h"
#include "core/resulttext.h"

namespace {

TEST(ResultText, CodesMapToTheirTexts)
{
    // Each row holds a result code and the id of its text. Several codes may share a text, as 103,
    // 107 and 108 do with 40009. Codes that are not known get 10534, the text of code 6. The last
    // rows try this just beside the known ranges (0, 8, 20, 42, 111), in the gap at 27 and below
    // zero.
    const int table[][2] = {
        {1, 10526},
        {2, 10527},
        {3, 10528},
        {4, 10529},
        {5, 10531},
        {6, 10534},
        {7, 10530},
        {21, 10542},
        {22, 10545},
        {23, 10544},
        {24, 10554},
        {25, 10555},
        {26, 10556},
        {28, 39925},
        {29, 40002},
        {30, 40003},
        {31, 40004},
        {32, 40005},
        {33, 40006},
        {34, 40007},
        {35, 39926},
        {36, 39927},
        {37, 39928},
        {38, 39929},
        {39, 39930},
        {40, 10573},
        {41, 10572},
        {61, 10561},
        {62, 10562},
        {63, 10563},
        {64, 10564},
        {81, 10541},
        {82, 10114},
        {101, 50007},
        {102, 40008},
        {103, 40009},
        {104, 40010},
        {105, 40013},
        {106, 10536},
        {107, 40009},
        {108, 40009},
        {109, 10537},
        {110, 31061},
        // Not in the table.
        {0, 10534},
        {8, 10534},
        {20, 10534},
        {27, 10534},
        {42, 10534},
        {111, 10534},
        {-1, 10534},
    };
    for (const auto& row : table)
        EXPECT_EQ(row[1], GetResultCodeTextId(row[0])) << "code " << row[0];
}

TEST(ResultText, MessageIsTheFailureTextFollowedByTheCodeText)
{
    // A test text is "t" plus its id, so the expected strings show which ids were looked up.
    TestLanguage lang({10525, 10531, 10534, 40009});
    // Code 5 maps to 10531, and its text follows 10525 with nothing in between.
    EXPECT_STREQ(L"t10525t10531", FormatResultMessage(5));
    EXPECT_STREQ(L"t10534", GetResultCodeText(27));
    EXPECT_STREQ(L"t40009", GetResultCodeText(108));
}

}  // namespace
