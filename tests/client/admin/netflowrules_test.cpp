// The traffic arithmetic and block layout, headless.
#include <gtest/gtest.h>
#include <cstddef>
#include "admin/netflowblock.h"

// The count includes the settlement day itself: from the 10th to the 15th is 15 - 10 + 1 = 6, and
// from 20 November to the 15th is 30 - 20 + 15 + 1 = 26. When today is the settlement day, the
// result is the length of the month.
TEST(NetFlowRules, DaysUntilTheSettlementDay)
{
    const struct {
        int today, settle, year, month, days;
    } cases[] = {
        {10, 15, 2026, 12, 6}, {20, 15, 2026, 11, 26}, {15, 15, 2026, 11, 30}, {15, 15, 2026, 12, 31},
        {1, 1, 2000, 2, 29},   {1, 1, 2100, 2, 28},    {28, 1, 2024, 2, 3},    {31, 31, 2026, 1, 31},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CNetFlowRules::DaysUntilSettlement(c.today, c.settle, c.year, c.month), c.days)
            << c.today << "/" << c.settle << " " << c.year << "-" << c.month;
    // 2000 is divisible by 400 and has a leap day; 2100 is divisible by 100 only and has none.
    EXPECT_EQ(CNetFlowRules::DaysInMonth(2000, 2), 29);
    EXPECT_EQ(CNetFlowRules::DaysInMonth(2100, 2), 28);
    EXPECT_EQ(CNetFlowRules::DaysInMonth(2024, 2), 29);
    EXPECT_EQ(CNetFlowRules::DaysInMonth(2026, 4), 30);
}

// Accepts digits with at most one point, which needs a digit on both sides, up to and including
// 10240. Signs, exponents and trailing blanks are refused.
TEST(NetFlowRules, MonthCorrectionText)
{
    const struct {
        const wchar_t* text;
        bool ok;
        double value;
    } cases[] = {
        {L"12.5", true, 12.5}, {L"0", true, 0},    {L"10240", true, 10240}, {L"10240.5", false, 0},
        {L"1.2.3", false, 0},  {L".5", false, 0},  {L"5.", false, 0},       {L"", false, 0},
        {L"-1", false, 0},     {L"1e3", false, 0}, {L"12 ", false, 0},      {L"99999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        double value = -1;
        EXPECT_EQ(CNetFlowRules::ParseCorrection(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

TEST(NetFlowRules, FiguresAndLimits)
{
    EXPECT_EQ(CNetFlowRules::FormatMb(500.0 - 120.25f), CString(L"379.75"));
    // The shown limit is cut, not rounded. The fraction would be lost on sending if LimitFromField
    // did not compare the text with what was shown.
    EXPECT_EQ(CNetFlowRules::LimitText(100.5f), CString(L"100"));
    // A limit left as shown goes back as read; a changed one as typed.
    EXPECT_EQ(CNetFlowRules::LimitFromField(L"100", 100.5f), 100.5f);
    EXPECT_EQ(CNetFlowRules::LimitFromField(L"101", 100.5f), 101.0f);
    EXPECT_EQ(CNetFlowRules::LimitFromField(L"100", 100.0f), 100.0f);
}

// The block is copied as raw bytes, so an inserted member or a changed packing would silently
// shift every later field.
TEST(NetFlowRules, BlockLayout)
{
    EXPECT_EQ(offsetof(NetFlowBlock, fDayLimit), 12u);
    EXPECT_EQ(offsetof(NetFlowBlock, fMonthLimit), 16u);
    EXPECT_EQ(offsetof(NetFlowBlock, nSettleDay), 28u);
    EXPECT_EQ(offsetof(NetFlowBlock, cOpaque1), 32u);
    EXPECT_EQ(offsetof(NetFlowBlock, fUsedToday), 64u);
    EXPECT_EQ(offsetof(NetFlowBlock, fUsedThisMonth), 68u);
    EXPECT_EQ(offsetof(NetFlowBlock, cOpaque2), 72u);
}
