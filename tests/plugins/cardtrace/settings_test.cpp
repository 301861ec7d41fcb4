/*
 * Checks that the settings object cuts a path to its first 260 characters, so lengths of 261 and
 * 5000 both keep 260, and that a null path leaves the one set before in place.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "cirfidsettings.h"

TEST(RfidSettings, KeepsAtMostTwoHundredSixtyCharactersAndItsTerminator)
{
    CIRfidSettings& settings = CIRfidSettings::GetInstance();
    const struct {
        size_t length, kept;
    } cases[] = {{0, 0}, {1, 1}, {259, 259}, {260, 260}, {261, 260}, {5000, 260}};
    for (const auto& c : cases) {
        const std::string path(c.length, 'p');
        settings.SetPath(path.c_str());
        EXPECT_EQ(strlen(settings.GetPath()), c.kept) << c.length;
        EXPECT_EQ(std::string(settings.GetPath()), path.substr(0, c.kept));
    }
    settings.SetPath("C:\\vexra\\StudentMgr\\english");
    settings.SetPath(nullptr);
    EXPECT_STREQ(settings.GetPath(), "C:\\vexra\\StudentMgr\\english");
}
