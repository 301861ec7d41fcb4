// Which devices the fee, storage-media and lost tabs list and what their rows say, headless.
#include <gtest/gtest.h>
#include <ctime>
#include "admin/devextrules.h"
#include "devices/devmdvr.h"
#include "devtesthelpers.h"
#include "langfile.h"

using namespace DevTest;

namespace {
const time_t kNow = 1765800000;  // a December afternoon

// Reports an alarm only for a status of exactly 0x200, so the table's 0x100 case is a status
// without a disk alarm.
int DescribeDiskAlarm(const GpsBlock& gps, const CDevBase*) { return gps.nStatus == 0x200 ? 1 : 0; }

struct Device {
    int online;
    int serviceFromNow;  // seconds from now to the period's end; 0: no period
    int silentHours;     // how old the last status is
    uint32_t status1;
};

// Pins the clock to kNow and swaps in the alarm function above, so the rules give the same answer
// on any day.
class DevExtRules : public testing::Test {
protected:
    void SetUp() override
    {
        SetNow(LocalOf(kNow));
        SetDescribeAlarmStatusFunction(&DescribeDiskAlarm);
    }
    void TearDown() override
    {
        SetDescribeAlarmStatusFunction(nullptr);
        // The pinned clock is shared by the whole process and would otherwise stay in force for
        // later tests.
        UseSystemNow();
    }
    // Turns a table line into a device: the service period goes into the record, the silence into
    // the age of its last status.
    static void Make(CDevMDVR& d, const Device& c)
    {
        DevInfoRecord r = MakeRecord(7, "D7", "van", 1, 2, c.online);
        if (c.serviceFromNow) {
            // Flag and end time are written at raw offsets, which must follow the record's layout.
            // With no period, both stay as MakeRecord left them.
            PutU8(&r, 216, 1);
            PutI32(&r, 220, static_cast<int32_t>(kNow + c.serviceFromNow));
        }
        d.SetDeviceInfo(r);
        const SYSTEMTIME last = LocalOf(kNow - static_cast<time_t>(c.silentHours) * 3600);
        GPSVehiStatus s = {};
        s.gps.nValue0 = Packed(last.wYear, last.wMonth, last.wDay, last.wHour, last.wMinute, last.wSecond);
        s.gps.nStatus = c.status1;
        d.UpdateRunStatus(s, false);
    }
    TestLanguage language{10082, 10085, 68029, 39068, 19993, 30967};
};
}  // namespace

TEST_F(DevExtRules, RowsOfEachTab)
{
    // A begun day counts as a whole one: an end 4 days 23 hours ago reads 5, and one 2 days 1 hour
    // ahead reads 3. Storage rows need the device online, lost rows need it offline, with the
    // limit between 77 and 79 hours. Tab 3 does not exist and lists nothing.
    const struct {
        Device device;
        int tab;
        bool row;
        const wchar_t* reason;
        int state;
    } cases[] = {
        {{1, -5 * 86400 + 3600, 0, 0}, CDevExtRules::TabFee, true, L"t100825t68029", 3},
        {{1, 2 * 86400 + 3600, 0, 0}, CDevExtRules::TabFee, true, L"t100853t68029", 0},
        {{1, 30 * 86400, 0, 0}, CDevExtRules::TabFee, false, L"", 0},
        {{1, 0, 0, 0}, CDevExtRules::TabFee, false, L"", 0},
        {{1, 0, 0, 0x200}, CDevExtRules::TabStorage, true, L"t39068t19993", 3},
        {{0, 0, 0, 0x200}, CDevExtRules::TabStorage, false, L"", 0},
        {{1, 0, 0, 0x100}, CDevExtRules::TabStorage, false, L"", 0},
        {{0, 0, 77, 0}, CDevExtRules::TabLost, false, L"", 0},
        {{0, 0, 79, 0}, CDevExtRules::TabLost, true, L"t30967", 3},
        {{1, 0, 79, 0}, CDevExtRules::TabLost, false, L"", 0},
        {{0, 0, 79, 0}, 3, false, L"", 0},
    };
    for (const auto& c : cases) {
        CDevMDVR d;
        Make(d, c.device);
        CString reason;
        // Starts at a value no case expects, so a row returned without its state fails.
        int state = -1;
        const bool row = CDevExtRules::RowFor(d, c.tab, reason, state);
        SCOPED_TRACE(testing::Message() << "tab " << c.tab << " online " << c.device.online << " service "
                                        << c.device.serviceFromNow << " silent " << c.device.silentHours);
        EXPECT_EQ(c.row, row);
        // Without a row, reason and state are not checked; the table's empty values there are only
        // fillers.
        if (!row)
            continue;
        EXPECT_EQ(std::wstring(c.reason), std::wstring(reason.GetString()));
        EXPECT_EQ(c.state, state);
    }
}
