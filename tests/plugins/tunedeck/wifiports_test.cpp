// The Wi-Fi page's scan arithmetic and list texts, without a window.
#include <gtest/gtest.h>
#include <string.h>
#include "pagewifidlg.h"

namespace {

TEST(WifiPage, ScanEntriesAreWholeEntriesOfThePayload)
{
    struct Case {
        const char* name;
        int scanLength;
        int entries;
    } cases[] = {
        {"nothing", 0, 0},
        {"shorter than a frame", 15, 0},
        {"empty payload", 16, 0},
        {"a part entry", 16 + 35, 0},
        {"one", 16 + 36, 1},
        {"three", 16 + 3 * 36, 3},
        {"three and a trailing part", 16 + 3 * 36 + 20, 3},
        {"a full frame", 1024, 28},
        {"more than a frame", 5000, 28},
        {"negative", -40, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPageWifiDlg::ScanEntryCount(c.scanLength), c.entries) << c.name;
}

TEST(WifiPage, SecurityNamesAndSignalImages)
{
    EXPECT_EQ(CPageWifiDlg::SecurityName(1), "WEP");
    EXPECT_EQ(CPageWifiDlg::SecurityName(2), "WPA/WPA2(802.1x)");
    EXPECT_EQ(CPageWifiDlg::SecurityName(3), "WPA-PSK/WPA2-PSK");
    EXPECT_FALSE(CPageWifiDlg::SecurityName(0).empty());
    EXPECT_EQ(CPageWifiDlg::SecurityName(4), CPageWifiDlg::SecurityName(0));
    EXPECT_EQ(CPageWifiDlg::SecurityName(255), CPageWifiDlg::SecurityName(0));
    const int images[8][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 0}, {7, 0}};
    for (const auto& image : images)
        EXPECT_EQ(CPageWifiDlg::SignalImage(image[0]), image[1]) << image[0];
}

}  // namespace
