// The intercom's connect checks: which field stops a connect, in the order they are checked.
#include <gtest/gtest.h>
#include "video/control/pttintercomres.h"
#include "video/control/pttintercomsettings.h"
#include "pttsample.h"

// Each case empties chosen fields of the sample settings and passes them with a serial port number
// to FindMissingPttField, which returns the control id of the first missing field, or 0 when none
// is missing. Cases that empty several fields list them in the reverse of the expected order, so
// the result cannot come from the order of emptying.
TEST(PttFields, TheFirstMissingFieldIsNamedInTheCheckOrder)
{
    struct Case {
        const char* name;
        int serialPort;
        // Entries left out of the initializer become null member pointers, which the loop skips.
        CString PttIntercomSettings::*emptied[3];
        int expected;
    } cases[] = {
        {"all there", 3, {}, 0},
        {"port 32", 32, {}, 0},
        {"no serial port", 0, {}, IDC_PTT_SERIAL_PORT},
        {"no serial port before an empty baud rate", 0, {&PttIntercomSettings::strBaudRate}, IDC_PTT_SERIAL_PORT},
        {"baud rate", 1, {&PttIntercomSettings::strBaudRate}, IDC_PTT_BAUD_RATE},
        {"server", 1, {&PttIntercomSettings::strIp}, IDC_PTT_SERVER},
        {"port", 1, {&PttIntercomSettings::strPort}, IDC_PTT_PORT},
        {"device id", 1, {&PttIntercomSettings::strMsId}, IDC_PTT_DEVICE_ID},
        {"password", 1, {&PttIntercomSettings::strPassword}, IDC_PTT_PASSWORD},
        {"alias", 1, {&PttIntercomSettings::strMsName}, IDC_PTT_ALIAS},
        {"group id", 1, {&PttIntercomSettings::strGroupId}, IDC_PTT_GROUP_ID},
        {"server before port", 1, {&PttIntercomSettings::strPort, &PttIntercomSettings::strIp}, IDC_PTT_SERVER},
        {"device id before group id",
         1,
         {&PttIntercomSettings::strGroupId, &PttIntercomSettings::strMsId},
         IDC_PTT_DEVICE_ID},
        {"password before alias and group",
         2,
         {&PttIntercomSettings::strGroupId, &PttIntercomSettings::strMsName, &PttIntercomSettings::strPassword},
         IDC_PTT_PASSWORD},
    };
    for (const Case& c : cases) {
        // A fresh sample for each case keeps emptied fields from leaking into the next one.
        PttIntercomSettings s = SamplePttSettings();
        for (auto field : c.emptied)
            if (field)
                (s.*field).Empty();
        EXPECT_EQ(c.expected, FindMissingPttField(c.serialPort, s)) << c.name;
    }
}
