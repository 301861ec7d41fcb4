// The maintenance page's conversions: restart hours and export file names.
#include <gtest/gtest.h>
#include "pagemaintendlg.h"

namespace {

TEST(MaintenancePage, RestartTimesShowAsWholeHours)
{
    struct Case {
        uint32_t stored;
        const char* shown;
        // The hour is the stored seconds divided by 3600 with the rest dropped: 5400 gives 1,
        // shown as "01:00" and sent as 3600. The last second of a day, 86399, still gives 23.
        uint32_t sent;
    } cases[] = {{0, "00:00", 0}, {5400, "01:00", 3600}, {3 * 3600, "03:00", 10800}, {86399, "23:00", 82800}};
    for (const Case& c : cases) {
        const int hour = CPageMaintenDlg::HourOfTime(c.stored);
        EXPECT_EQ(CPageMaintenDlg::HourText(hour), c.shown) << c.stored;
        EXPECT_EQ(CPageMaintenDlg::TimeOfHour(hour), c.sent) << c.stored;
    }
}

TEST(MaintenancePage, ExportNamesEndInConf)
{
    struct Case {
        const char* chosen;
        const char* handed;
    } cases[] = {{"C:\\cfg\\x", "C:\\cfg\\x.conf"},
                 {"C:\\cfg\\x.conf", "C:\\cfg\\x.conf"},
                 {"C:\\cfg\\X.CONF", "C:\\cfg\\X.CONF"},
                 {"C:\\cfg\\x.Conf", "C:\\cfg\\x.Conf"},
                 {"C:\\cfg\\x.conf.bak", "C:\\cfg\\x.conf.bak.conf"},
                 {"C:\\cfg\\xconf", "C:\\cfg\\xconf.conf"},
                 {"conf", "conf.conf"}};
    for (const Case& c : cases)
        EXPECT_EQ(CPageMaintenDlg::ExportPath(c.chosen), c.handed) << c.chosen;
}

}  // namespace
