// Which devices the upgrade dialog lists, over a seeded device store, and the version text's near misses.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "admin/dlgdevupgrade.h"
#include "admin/upgradeversiontext.h"

using namespace DevTest;

namespace {
class UpgradePick : public testing::Test {
protected:
    // Groups: 9 at the root, 10 below it, 11 below 10; 20 apart. Types: 1 MDVR, 2 mobile, 3 DVR.
    void SetUp() override
    {
        MergeRecords(store,
                     {MakeRecord(1, "M1", "Mdvr one", 1, 4, 1, 9), MakeRecord(2, "M2", "Mdvr off", 1, 4, 0, 10),
                      MakeRecord(3, "D3", "Dvr three", 3, 8, 1, 10), MakeRecord(4, "P4", "Phone", 2, 1, 1, 11),
                      MakeRecord(5, "M5", "Mdvr five", 1, 4, 1, 11), MakeRecord(6, "D6", "Dvr off", 3, 8, 0, 9),
                      MakeRecord(7, "M7", "Mdvr south", 1, 4, 1, 20)},
                     {MakeGroup(9, "North", 0), MakeGroup(10, "Depot", 9), MakeGroup(11, "Yard", 10),
                      MakeGroup(20, "South", 0)});
    }
    void TearDown() override { MergeRecords(store, {}); }
    CDevStore store;
};
}  // namespace

TEST_F(UpgradePick, KindsOneAndTwoHandOnTheTypeOfTheFileOrAnyWithoutOne)
{
    const struct {
        int kind, value, listKind;
        bool anyType;
        std::vector<int> ids;
    } cases[] = {
        // Every device: offline ones are handed on (their rows are refused later), mobiles never.
        {1, 0, -1, true, {1, 2, 3, 5, 6, 7}},
        {1, 0, 1, false, {1, 2, 5, 7}},
        {1, 0, 3, false, {3, 6}},
        // A group's family takes only online devices.
        {2, 9, -1, true, {1, 3, 5}},
        {2, 10, 1, false, {5}},
        {2, 10, 3, false, {3}},
        {2, 11, -1, true, {5}},
        {2, 20, 3, false, {}},
        {2, 99, -1, true, {}},  // a group the store does not know
        {3, 1, -1, true, {}},   // kind 3 is never handed on
        {0, 0, -1, true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDlgDevUpgrade::PickDevices(store, c.kind, c.value, c.listKind, c.anyType), c.ids)
            << c.kind << "/" << c.value << " kind " << c.listKind;
}

TEST_F(UpgradePick, OneDeviceIsListedOnlyKnownOnlineNotMobileAndOfTheFilesType)
{
    const struct {
        int id, listKind;
        bool anyType, listed;
    } cases[] = {
        {1, -1, true, true},  {1, 1, false, true},   {1, 3, false, false}, {3, 3, false, true},
        {3, 1, false, false}, {2, -1, true, false},  {2, 1, false, false}, {6, 3, false, false},
        {4, -1, true, false}, {4, 1, false, false},  {99, -1, true, false}, {7, 1, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDlgDevUpgrade::CanList(store, c.id, c.listKind, c.anyType), c.listed)
            << c.id << " kind " << c.listKind << (c.anyType ? " any" : "");
}

TEST(UpgradeVersionNearMisses, EachModelDigitOffByOneKeepsTheName)
{
    // The first model is h11 h8 h9 = 3 5 9, the second 5 1 5; h10 must be 3. Each digit nudged alone.
    const char* const names[] = {
        "0501122059323017", "0501122059343017", "0501122069333017", "0501122058333017", "0501122059233017",
        "0501122015343017", "0501122025353017", "0501122016353017", "0501122015453017", "0501122015363017",
    };
    for (const char* name : names)
        EXPECT_EQ(UpgradeVersionText(name, 3), std::wstring(name, name + 16)) << name;
    EXPECT_EQ(UpgradeVersionText("0501122015353017", 3), L"2012-01-05 17:30 3515");
}

TEST(UpgradeVersionNearMisses, ANonAsciiNameIsReadInTheAnsiCodePage)
{
    // The euro sign and a Chinese pair in GBK: neither code page widens these bytes one by one.
    const std::string name = "MDVR_\x80\xC4\xE3_4096";
    wchar_t expected[64] = {};
    ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, expected, 64), 0);
    ASSERT_NE(std::wstring(expected), std::wstring(name.begin(), name.end()));
    for (int kind : {1, 3})
        EXPECT_EQ(UpgradeVersionText(name, kind), std::wstring(expected)) << kind;
}
