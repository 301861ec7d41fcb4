// The device objects: service periods on a set clock, names, notices, address ageing, PTZ bits, long
// offline, and the GPS conversion rule they use.
#include <gtest/gtest.h>
#include <cstring>
#include <ctime>
#include <thread>
#include "devices/devdvs.h"
#include "devices/devfactory.h"
#include "devices/devgroup.h"
#include "devices/devmdvr.h"
#include "devices/devmobile.h"
#include "devtesthelpers.h"
#include "devices/devtext.h"
#include "devices/gpsconverter.h"
#include "devices/gpshelpers.h"
#include "langtable.h"
#include "tempfolder.h"

using namespace DevTest;

namespace {
// The language table, the clock, the text encoding and the converter functions are shared by the
// whole process, so TearDown() undoes the last three after each test. The language file is written
// anew for each test into its own folder.
class DeviceObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        TempFolder::WriteFile(m_folder.File(L"lang.ini"),
                              "[STRING]\r\n10004=CH\r\n39600=Sensor\r\n20062=Car\r\n20060=Pad\r\n");
        CLangTable::GetInstance()->SetLanguageFile(m_folder.File(L"lang.ini").c_str());
        SetDeviceTextUtf8(false);
    }
    void TearDown() override
    {
        UseSystemNow();
        SetDeviceTextUtf8(false);
        CGpsConverter::SetConvertFunction(nullptr);
        CGpsConverter::SetMapSettingsFunction(nullptr);
    }
    TempFolder m_folder;
};

const time_t kT0 = 1700000000;

// Switches the service period on at byte 216 and writes months, days and start at 218, 219 and
// 220. The counts are stored as single bytes, so a negative one keeps its bit pattern: -3 is
// stored as 253.
DevInfoRecord ServiceRecord(int32_t start, int months, int days)
{
    DevInfoRecord r = MakeRecord(1, "S1", "bus", 1, 4);
    PutU8(&r, 216, 1);
    PutU8(&r, 218, static_cast<uint8_t>(months));
    PutU8(&r, 219, static_cast<uint8_t>(days));
    PutI32(&r, 220, start);
    return r;
}

time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm v {};
    // struct tm counts years from 1900 and months from 0, so June 2024 is stored as 124 and 5.
    v.tm_year = year - 1900;
    v.tm_mon = month - 1;
    v.tm_mday = day;
    v.tm_hour = hour;
    v.tm_min = minute;
    v.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies, so the result has the
    // wall-clock hour that was asked for.
    v.tm_isdst = -1;
    return mktime(&v);
}
}

TEST_F(DeviceObjects, ServiceDaysAndStatesOnASetClock)
{
    SetNow(LocalOf(kT0));
    // A positive remainder gives its whole days plus one: 30 s gives 1, 2 * 86400 s gives 3 and 8
    // * 86400 + 1 s gives 9. At 0 and at -1 s the count is 0 and the service is still ending; it
    // is expired from -2 s on, where the count is -1.
    struct Case {
        int32_t endFromNow;
        int days;
        int state;
    } cases[] = {
        {30, 1, DEV_SERVICE_ENDING},   {2 * 86400, 3, DEV_SERVICE_ENDING}, {8 * 86400 + 1, 9, DEV_SERVICE_NORMAL},
        {-2, -1, DEV_SERVICE_EXPIRED}, {-1, 0, DEV_SERVICE_ENDING},        {0, 0, DEV_SERVICE_ENDING},
    };
    for (const Case& c : cases) {
        CDevMDVR d;
        // With no months and no days added the end is the start itself, so endFromNow is directly
        // the time left.
        d.SetDeviceInfo(ServiceRecord(static_cast<int32_t>(kT0 + c.endFromNow), 0, 0));
        int state = 0, days = 0;
        d.GetServiceInfo(state, days);
        EXPECT_EQ(c.days, days) << c.endFromNow;
        EXPECT_EQ(c.state, state) << c.endFromNow;
        EXPECT_EQ(c.state == DEV_SERVICE_EXPIRED, d.IsServiceExpired());
    }
}

TEST_F(DeviceObjects, ServicePeriodFlagOffOrUnconvertibleStartIsNormal)
{
    SetNow(LocalOf(kT0));
    CDevMDVR d;
    d.SetDeviceInfo(ServiceRecord(static_cast<int32_t>(kT0 - 86400 * 30), 0, 0));
    // Shows that this start has run out while the flag is on, so the normal state below can come
    // only from the cleared flag.
    EXPECT_EQ(DEV_SERVICE_EXPIRED, d.GetServiceState());
    DevInfoRecord off = ServiceRecord(static_cast<int32_t>(kT0 - 86400 * 30), 0, 0);
    PutU8(&off, 216, 0);
    d.SetDeviceInfo(off);
    EXPECT_EQ(DEV_SERVICE_NORMAL, d.GetServiceState());
    // A start before 1970 cannot be turned into a calendar time.
    d.SetDeviceInfo(ServiceRecord(INT32_MIN, 0, 0));
    // The flag is on again in this record, so the normal state comes from the start that cannot be
    // converted.
    EXPECT_EQ(DEV_SERVICE_NORMAL, d.GetServiceState());
}

TEST_F(DeviceObjects, MonthsAndDaysAreAddedOnTheCalendar)
{
    // Months are added first and a missing day is cut to the month's last: 31 January plus one
    // month is 28 February, and two days more make 2 March. 13 months carry into the next year,
    // and a month count of -3 leaves the end at the start.
    struct Case {
        time_t start;
        int months, days;
        time_t end;
    } cases[] = {
        {LocalTime(2023, 5, 10, 10, 0, 0), 13, 0, LocalTime(2024, 6, 10, 10, 0, 0)},
        {LocalTime(2023, 1, 31, 8, 0, 0), 1, 2, LocalTime(2023, 3, 2, 8, 0, 0)},
        {LocalTime(2023, 1, 31, 8, 0, 0), 1, 0, LocalTime(2023, 2, 28, 8, 0, 0)},
        {LocalTime(2023, 12, 15, 8, 0, 0), 1, -20, LocalTime(2023, 12, 25, 8, 0, 0)},
        {LocalTime(2023, 5, 10, 10, 0, 0), -3, 0, LocalTime(2023, 5, 10, 10, 0, 0)},
    };
    for (const Case& c : cases) {
        // 30 seconds before the end: exactly one day is left when the end is right.
        SetNow(LocalOf(c.end - 30));
        CDevMDVR d;
        d.SetDeviceInfo(ServiceRecord(static_cast<int32_t>(c.start), c.months, c.days));
        int state = 0, days = 0;
        d.GetServiceInfo(state, days);
        // One day is shown from just above 0 up to less than 24 hours before the end, so an end
        // that is early or a full day late would give another number.
        EXPECT_EQ(1, days) << c.months << " " << c.days;
    }
}

TEST_F(DeviceObjects, FactoryMakesTheThreeTypesOnly)
{
    // Runs past both ends of the valid types 1 to 3, so -1, 0, 4 and 5 must give a null pointer
    // and not a default object.
    for (int type = -1; type <= 5; ++type) {
        CDevBase* d = CDevFactory::CreateDevice(type);
        if (type < 1 || type > 3) {
            EXPECT_EQ(nullptr, d) << type;
            continue;
        }
        ASSERT_NE(nullptr, d);
        EXPECT_TRUE(d->IsKindOf(RUNTIME_CLASS(CDevBase)));
        EXPECT_EQ(type == 1, d->IsKindOf(RUNTIME_CLASS(CDevMDVR)));
        EXPECT_EQ(type == 2, d->IsKindOf(RUNTIME_CLASS(CDevMoblie)));
        EXPECT_EQ(type == 3, d->IsKindOf(RUNTIME_CLASS(CDevDvs)));
        // A new object has no record yet, so its id is 0 and, without a service period, its state
        // is normal.
        EXPECT_EQ(0, d->GetId());
        EXPECT_EQ(DEV_SERVICE_NORMAL, d->GetServiceState());
        // The factory hands the object over, and the caller has to delete it.
        delete d;
    }
}

TEST_F(DeviceObjects, ChannelIoAndSensorNamesFallBack)
{
    DevInfoRecord r = MakeRecord(3, "M3", "truck", 1, 4);
    PutText(&r, 236, "front", 16);
    PutText(&r, 236 + 16, "rear", 16);
    // The IO count is at 232 and the sensor count at 233. IO names with index 0 to 7 start at 492,
    // but those from index 8 start at 428, so index 10 is at 428 + 2 * 16.
    PutU8(&r, 232, 12);
    PutU8(&r, 233, 2);
    PutText(&r, 492, "door", 16);
    PutText(&r, 428 + 2 * 16, "io eleven", 16);
    PutText(&r, 620, "temp", 16);
    // This slot is filled although the sensor count is 2, so the name must not be shown and index
    // 2 falls back to Sensor3.
    PutText(&r, 620 + 16 * 2, "hidden", 16);
    CDevMDVR m;
    m.SetDeviceInfo(r);
    EXPECT_EQ(CString(L"front"), m.GetChannelName(0));
    // Fallback names count from 1 while the index counts from 0, so the unnamed channel 2 becomes
    // CH3.
    EXPECT_EQ(CString(L"CH3"), m.GetChannelName(2));
    EXPECT_EQ(CString(L"CH5"), m.GetChannelName(4));  // beyond the channel count
    EXPECT_EQ(CString(L"CH13"), m.GetChannelName(12));
    EXPECT_EQ(CString(L"door"), m.GetIoName(0));
    EXPECT_EQ(CString(L"io eleven"), m.GetIoName(10));
    EXPECT_EQ(CString(L"IO_ 13"), m.GetIoName(12));
    // Index 1 is within the IO count of 12 but its slot is empty, so an empty name falls back in
    // the same way as an index beyond the slots.
    EXPECT_EQ(CString(L"IO_ 2"), m.GetIoName(1));
    EXPECT_EQ(12, m.GetIoCount());
    EXPECT_EQ(CString(L"temp"), m.GetSensorName(0));
    EXPECT_EQ(CString(L"Sensor3"), m.GetSensorName(2));  // beyond the sensor count
    EXPECT_EQ(CString(L"Sensor2"), m.GetSensorName(1));

    DevInfoRecord v = MakeRecord(4, "D4", "gate", 3, 2);
    // Type 3 has its own layout: channel names from 232, IO names in one run from 488, sensors
    // from 680, the driver at 744 and the two counts at 776 and 777. Offsets of type 1 must not be
    // used on such a record.
    PutText(&v, 232 + 16, "yard", 16);
    PutText(&v, 488 + 16 * 11, "io twelve", 16);
    PutU8(&v, 776, 5);
    PutU8(&v, 777, 1);
    PutText(&v, 680, "smoke", 16);
    PutText(&v, 744, "Li", 16);
    CDevDvs dvs;
    dvs.SetDeviceInfo(v);
    EXPECT_EQ(CString(L"CH1"), dvs.GetChannelName(0));
    EXPECT_EQ(CString(L"yard"), dvs.GetChannelName(1));
    // The name of index 11 is returned although the IO count is 5, so the count does not limit the
    // IO names of this type.
    EXPECT_EQ(CString(L"io twelve"), dvs.GetIoName(11));
    EXPECT_EQ(5, dvs.GetIoCount());
    EXPECT_EQ(CString(L"smoke"), dvs.GetSensorName(0));
    EXPECT_EQ(CString(L"Sensor2"), dvs.GetSensorName(1));
    EXPECT_EQ(CString(L"Li"), dvs.GetDriverName());

    DevInfoRecord t = MakeRecord(5, "T5", "pad 5", 2, 3);
    PutU8(&t, 232, 1);
    PutI32(&t, 588, 2);
    PutText(&t, 332, "long text", 256);
    CDevMoblie mobile;
    mobile.SetDeviceInfo(t);
    // A mobile device answers with its own name for each channel, and it has no IO names at all,
    // not even a fallback.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CString(L"pad 5"), mobile.GetChannelName(i));
    EXPECT_EQ(0, mobile.GetIoCount());
    EXPECT_TRUE(mobile.GetIoName(0).IsEmpty());
    EXPECT_EQ(CString(L"Car"), mobile.GetKindText1());
    EXPECT_EQ(CString(L"Pad"), mobile.GetKindText2());
    EXPECT_EQ(CString(L"long text"), mobile.GetExtendedText());
}

// The extension replaces the name only when it is strictly longer: 17 characters beat 3, while xyz
// has the same length as abc and loses.
TEST_F(DeviceObjects, AnsiNamesTakeTheLongerOfNameAndExtension)
{
    struct Case {
        const char* name;
        const char* ex;
        const wchar_t* expected;
    } cases[] = {
        {"abc", "seventeen chars!!", L"seventeen chars!!"},
        {"abc", "xyz", L"abc"},
        {"abc", "xy", L"abc"},
        {"abc", "", L"abc"},
    };
    for (const Case& c : cases) {
        DevInfoRecord r = MakeRecord(1, "N1", c.name, 1, 1);
        PutText(&r, 106, c.ex, 94);
        // The secondary text has its own field at 68 here, so it must stay the same whatever the
        // extension holds.
        PutText(&r, 68, "13800001111", 16);
        CDevMDVR d;
        d.SetDeviceInfo(r);
        EXPECT_EQ(CString(c.expected), d.GetName()) << c.name << "/" << c.ex;
        EXPECT_EQ(CString(L"13800001111"), d.GetSecondaryText());
    }
}

TEST_F(DeviceObjects, Utf8NamesContinueInTheExtension)
{
    SetDeviceTextUtf8(true);
    // 15 three-byte characters: the name field holds the first 31 bytes, cutting one in two.
    const std::string full = u8"北京市公交集团第一分公司大巴车";
    // The split below counts on this length: 31 bytes in the name field and the remaining 14 in
    // the extension.
    ASSERT_EQ(45u, full.size());
    DevInfoRecord r = MakeRecord(1, "U1", full.substr(0, 32), 1, 1);
    PutText(&r, 36, full.substr(0, 31), 32);
    PutU8(&r, 36 + 31, 'x');  // byte 31 of the name field is not part of the name
    // Byte 31 falls inside the eleventh character, as ten characters take 30 bytes. The two parts
    // must therefore be joined as bytes before they are decoded; decoding them one by one would
    // spoil that character.
    PutText(&r, 106, full.substr(31), 94);
    CDevMDVR d;
    d.SetDeviceInfo(r);
    EXPECT_EQ(CString(L"北京市公交集团第一分公司大巴车"), d.GetName());

    DevInfoRecord s = MakeRecord(2, "U2", u8"京A12", 1, 1);  // 6 bytes
    // The six-byte name does not fill its field, so the extension is no continuation of it and is
    // shown as the secondary text instead.
    PutText(&s, 106, "whatever", 94);
    CDevMDVR shortName;
    shortName.SetDeviceInfo(s);
    EXPECT_EQ(CString(L"京A12"), shortName.GetName());
    EXPECT_EQ(CString(L"whatever"), shortName.GetSecondaryText());

    // Group names follow the same rule with their own offset: the rest of the name is at 40.
    GPSGroupInfo g = MakeGroup(9, full.substr(0, 31), 0);
    PutText(&g, 40, full.substr(31), 64);
    CDevGroup group;
    group.SetRecord(g);
    EXPECT_EQ(CString(L"北京市公交集团第一分公司大巴车"), group.GetDisplayName());
    // The record is not set again, so the encoding is applied when the name is read and not when
    // the record is stored.
    SetDeviceTextUtf8(false);
    EXPECT_NE(CString(L"北京市公交集团第一分公司大巴车"), group.GetDisplayName());
}

TEST_F(DeviceObjects, AnsiTextsAreGbkOnTheTargets)
{
    // The byte strings below mean these characters only in code page 936, so the test stops at
    // once on any other. The first literal is split after its second byte because the letter A is
    // a hex digit and would otherwise be read as part of the escape.
    ASSERT_EQ(936u, GetACP()) << "run with LC_ALL=zh_CN.UTF-8";
    // "京A12345" and "车队" in GBK.
    DevInfoRecord r = MakeRecord(1,
                                 "\xBE\xA9"
                                 "A12345",
                                 "\xB3\xB5\xB6\xD3", 1, 1);
    CDevMDVR d;
    d.SetDeviceInfo(r);
    EXPECT_EQ(CString(L"京A12345"), d.GetIdno());
    EXPECT_EQ(CString(L"车队"), d.GetName());
}

namespace {
// Builds a whole notice of 672 bytes with a different value in each field, so a value copied to a
// wrong place is noticed. The id 777 and the number OTHER differ from the device's own on purpose.
std::string Notice(int type)
{
    std::string n(672, '\0');
    PutI32(&n[0], 0, 777);
    PutText(&n[0], 4, "new name", 32);
    PutText(&n[0], 36, "OTHER", 32);
    PutI32(&n[0], 68, type);
    PutU8(&n[0], 72, 6);
    PutU8(&n[0], 73, 9);
    PutU8(&n[0], 74, 3);
    PutU8(&n[0], 75, 4);
    PutText(&n[0], 76, "cam one", 16);
    PutText(&n[0], 268, "io nine", 16);
    PutText(&n[0], 332, "io one", 16);
    PutText(&n[0], 460, "sensor one", 16);
    PutI32(&n[0], 524, 12);
    PutI32(&n[0], 528, 1);
    PutText(&n[0], 532, "13900002222", 16);
    // Seven texts of 16 bytes run from 548 up to 660, where the next field starts. The last one
    // fills its slot with no closing zero, so a reader has to stop at 16 bytes.
    const char* texts[] = {"t548", "brand", "plate", "use", "company", "driver", "0123456789012345"};
    for (int i = 0; i < 7; ++i)
        PutText(&n[0], 548 + 16 * i, texts[i], 16);
    PutI32(&n[0], 660, 8);
    PutU8(&n[0], 664, 1);
    PutU8(&n[0], 665, 7);
    PutU8(&n[0], 666, 2);
    PutU8(&n[0], 667, 3);
    PutI32(&n[0], 668, static_cast<int32_t>(kT0));
    return n;
}
}

TEST_F(DeviceObjects, ChangeNoticeIsLaidOutByItsType)
{
    SetNow(LocalOf(kT0));
    // The device starts as type 1 each time, so types 3 and 2 also check that the notice's type,
    // not the device's old one, decides the layout.
    for (int type : {1, 3, 2}) {
        DevInfoRecord before = MakeRecord(7, "V7", "old", 1, 2);
        PutText(&before, 106, "old extension", 94);
        PutText(&before, 796, "old company extension", 60);
        PutI32(&before, 88, 4242);  // in no table
        PutU8(&before, 203, 6);
        CDevMDVR d;
        d.SetDeviceInfo(before);
        std::string n = Notice(type);
        // One byte less than 672 is refused, and the record must then be unchanged in every byte,
        // so the size is checked before anything is written.
        EXPECT_FALSE(d.ApplyChangeNotice(n.data(), 671)) << "a short notice is refused";
        EXPECT_EQ(0, memcmp(&before, d.GetDeviceInfo(), sizeof(before)));
        ASSERT_TRUE(d.ApplyChangeNotice(n.data(), n.size()));
        const DevInfoRecord* r = d.GetDeviceInfo();
        // The identity stays with the device: 7 and V7 remain although the notice carries 777 and
        // OTHER.
        EXPECT_EQ(7, GetI32(r, 0));
        EXPECT_EQ("V7", GetText(r, 4, 32));
        EXPECT_EQ("new name", GetText(r, 36, 32));
        // The old extension has to go with the old name. It is longer than the new name and would
        // otherwise be shown in its place.
        EXPECT_EQ("", GetText(r, 106, 94));
        EXPECT_EQ(type, d.GetType());
        EXPECT_EQ(6, d.GetChannelCount());
        EXPECT_EQ(4, d.GetIconKind());
        EXPECT_EQ(CString(L"13900002222"), d.GetSimNumber());
        EXPECT_EQ(12, d.GetParentGroupId());
        EXPECT_EQ(1, d.GetOnline());
        EXPECT_EQ(8, d.GetAbility());
        // The notice's bytes 1, 7, 2, 3 at 664 land at 216 to 219 and read as 0x03020701, lowest
        // byte first: the flag is 1, the months are 2 and the days are 3.
        EXPECT_EQ(0x03020701, GetI32(r, 216));
        EXPECT_EQ(static_cast<int32_t>(kT0), GetI32(r, 220));
        EXPECT_EQ(DEV_SERVICE_NORMAL, d.GetServiceState());  // two months and three days left
        // The notice has no field for this value or for the subtype, so both must survive from the
        // old record.
        EXPECT_EQ(4242, d.GetInfoValue());
        EXPECT_EQ(6, d.GetSubType());
        if (type == 1) {
            EXPECT_EQ(9, static_cast<const uint8_t*>(static_cast<const void*>(r))[232]);
            EXPECT_EQ(3, static_cast<const uint8_t*>(static_cast<const void*>(r))[233]);
            EXPECT_EQ("cam one", GetText(r, 236, 16));
            // The notice keeps io nine before io one, and so does the type 1 record, at 428 and
            // 492.
            EXPECT_EQ("io nine", GetText(r, 428, 16));
            EXPECT_EQ("io one", GetText(r, 492, 16));
            EXPECT_EQ("sensor one", GetText(r, 620, 16));
            EXPECT_EQ("t548", GetText(r, 684, 16));
            EXPECT_EQ("brand", GetText(r, 700, 16));
            EXPECT_EQ("company", GetText(r, 748, 16));
            EXPECT_EQ("driver", GetText(r, 764, 16));
            // Compared as raw bytes, so all 16 characters count although no zero ends them inside
            // the field.
            EXPECT_EQ(std::string("0123456789012345"), std::string(reinterpret_cast<const char*>(r) + 780, 16));
            // For type 1 the old company extension is wiped, or the long company text would still
            // show the old company. The other two types keep these 60 bytes.
            EXPECT_EQ(std::string(60, '\0'), std::string(reinterpret_cast<const char*>(r) + 796, 60));
            EXPECT_EQ(CString(L"brand"), d.GetInfoText1());
            EXPECT_EQ(CString(L"company"), d.GetLongInfoText());
        } else if (type == 3) {
            // In a type 1 record bytes 776 and 777 lie inside the driver text that starts at 764.
            // The same bytes thus mean different things by type, and the type must be known before
            // an offset is used.
            EXPECT_EQ(9, static_cast<const uint8_t*>(static_cast<const void*>(r))[776]);
            EXPECT_EQ(3, static_cast<const uint8_t*>(static_cast<const void*>(r))[777]);
            EXPECT_EQ("cam one", GetText(r, 232, 16));
            EXPECT_EQ("io one", GetText(r, 488, 16));
            EXPECT_EQ("io nine", GetText(r, 616, 16));
            EXPECT_EQ("sensor one", GetText(r, 680, 16));
            EXPECT_EQ("driver", GetText(r, 744, 16));
            EXPECT_EQ("old company extension", GetText(r, 796, 60));
        } else {
            // The notice carries cam one in any case, but for type 2 it is not copied, and the
            // field is empty.
            EXPECT_EQ("", GetText(r, 236, 16));
            EXPECT_EQ("old company extension", GetText(r, 796, 60));
        }
    }
}

TEST_F(DeviceObjects, AddressTextAgesOutAfterThreeFailures)
{
    CDevMDVR d;
    d.SetDeviceInfo(MakeRecord(1, "A1", "car", 1, 1));
    d.SetAddressText(L"Main Street");
    // Two failures leave the text in place but no longer fresh.
    d.AgeAddress(0);
    d.AgeAddress(0);
    EXPECT_EQ(CString(L"Main Street"), d.GetAddressText());
    EXPECT_FALSE(d.IsAddressFresh());
    // A success sets the failure count back, so the two failures that follow are numbers one and
    // two and the text still stands. Without the reset the text would be gone at the next one.
    d.AgeAddress(1);
    EXPECT_TRUE(d.IsAddressFresh());
    d.AgeAddress(0);
    d.AgeAddress(0);
    EXPECT_EQ(CString(L"Main Street"), d.GetAddressText());
    d.AgeAddress(0);
    EXPECT_TRUE(d.GetAddressText().IsEmpty());

    // Without a cached text the position stands in, once the fix is valid.
    GPSVehiStatus s = {};
    s.gps.nValue0 = Packed(2024, 3, 1, 8, 0, 0);
    s.gps.nLongitude = 121500000;
    s.gps.nLatitude = 31250000;
    // nStatus is still 0, so the fix does not count as valid and the position is not used as a
    // text.
    d.UpdateRunStatus(s, false);
    EXPECT_TRUE(d.GetAddressText().IsEmpty());
    s.gps.nStatus = 1;
    d.UpdateRunStatus(s, false);
    // Positions are in millionths of a degree: 121500000 is shown as 121.500000, longitude first.
    EXPECT_EQ(CString(L"121.500000, 31.250000"), d.GetAddressText());
    // A type 3 device gets the same valid record but offers no position text.
    CDevDvs dvs;
    dvs.UpdateRunStatus(s, false);
    EXPECT_TRUE(dvs.GetAddressText().IsEmpty());
    d.SetAddressPosition(121500000, 31250000);
    EXPECT_TRUE(d.IsAddressPosition(121500000, 31250000));
    // Both coordinates have to match; the right longitude with another latitude is a different
    // position.
    EXPECT_FALSE(d.IsAddressPosition(121500000, 0));
}

TEST_F(DeviceObjects, PtzSwitchBitsAndNetAddress)
{
    CDevMDVR d;
    // Codes 14 and 15 set and clear a bit in word 0, and 16 and 17 do the same in word 1. The
    // second argument is the bit number within the word.
    d.UpdatePtzSwitchBits(14, 3);
    EXPECT_EQ(1, d.GetPtzSwitchBit(0, 3));
    EXPECT_EQ(0, d.GetPtzSwitchBit(1, 3));
    d.UpdatePtzSwitchBits(16, 3);
    // Clears word 0 after word 1 was set, so the checks show that clearing one word leaves the
    // same bit of the other alone.
    d.UpdatePtzSwitchBits(15, 3);
    EXPECT_EQ(0, d.GetPtzSwitchBit(0, 3));
    EXPECT_EQ(1, d.GetPtzSwitchBit(1, 3));
    EXPECT_EQ(0, d.GetPtzSwitchBit(2, 3));
    d.UpdatePtzSwitchBits(18, 3);
    d.UpdatePtzSwitchBits(17, 3);
    EXPECT_EQ(0, d.GetPtzSwitchBit(1, 3));
    d.UpdatePtzSwitchBits(14, 40);  // no such bit
    EXPECT_EQ(0, d.GetPtzSwitchBit(0, 40));

    EXPECT_TRUE(d.GetNetAddressText().IsEmpty());
    // The address is filled byte by byte in memory order, so the first number of the text is the
    // first byte whatever the byte order of the machine.
    const uint8_t ip[4] = {192, 168, 1, 20};
    uint32_t address;
    memcpy(&address, ip, 4);
    d.SetNetAddress(address, 6605);
    EXPECT_EQ(CString(L"192.168.1.20"), d.GetNetAddressText());
    EXPECT_EQ(6605, d.GetNetPort());
}

TEST_F(DeviceObjects, RunningStatusTakesOnlyNewerRecordsWhenAsked)
{
    CDevMDVR d;
    GPSVehiStatus s = {};
    // Before the first record the device holds no status, so this must be false.
    EXPECT_FALSE(d.CheckRunStatusBits());
    s.gps.nValue0 = Packed(2024, 3, 1, 8, 0, 0);
    s.gps.nLongitude = 1;
    // With true as second argument a record is taken only if its fix time is newer than the one
    // held, and the result tells whether it was taken. The first record has nothing to compete
    // with.
    EXPECT_TRUE(d.UpdateRunStatus(s, true));
    EXPECT_TRUE(d.CheckRunStatusBits());
    GPSVehiStatus older = s;
    older.gps.nValue0 = Packed(2024, 3, 1, 7, 59, 59);
    older.gps.nLongitude = 2;
    EXPECT_FALSE(d.UpdateRunStatus(older, true));
    EXPECT_FALSE(d.UpdateRunStatus(s, true)) << "the same time is not newer";
    GPSVehiStatus out;
    d.GetRunStatus(out);
    EXPECT_EQ(1, out.gps.nLongitude);
    // With false the time is not compared, so even the older record replaces the newer one.
    EXPECT_TRUE(d.UpdateRunStatus(older, false));
    d.GetRunStatus(out);
    EXPECT_EQ(2, out.gps.nLongitude);

    // Across New Year the calendar decides.
    GPSVehiStatus december = s, january = s;
    // The packed number has the year in its lowest bits, so it cannot be compared as a plain
    // number: 31 December 2025, 23:00 packs to 786201 and 1 January 2026, 01:00 to just 33882. The
    // fields have to be compared from the year down.
    december.gps.nValue0 = Packed(2025, 12, 31, 23, 0, 0);
    january.gps.nValue0 = Packed(2026, 1, 1, 1, 0, 0);
    january.gps.nLongitude = 3;
    ASSERT_TRUE(d.UpdateRunStatus(december, false));
    EXPECT_TRUE(d.UpdateRunStatus(january, true));
    EXPECT_FALSE(d.UpdateRunStatus(december, true));
    d.GetRunStatus(out);
    EXPECT_EQ(3, out.gps.nLongitude);
}

// A record whose fix time is no calendar date, or lies years ahead, would become the newest and keep
// every later record of the device off for the session: it is not taken and later records are.
TEST_F(DeviceObjects, RecordsWithoutAPlausibleFixTimeNeverBecomeTheNewest)
{
    // The third value is the day of the week, so this is 14 December 2026 at 12:00.
    SetNow(SYSTEMTIME{2026, 12, 0, 14, 12, 0, 0, 0});
    // Bit fields as a record may carry them: the year is 2000 + bits 0-5, the month bits 6-9 and so on.
    auto raw = [](uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second) {
        // Packs the fields without checking them, cut only to their bit widths. Month 15, hour 25
        // and minute 61 all fit their fields, so such a number can really occur.
        return (year & 0x3F) | (month & 0xF) << 6 | (day & 0x1F) << 10 | (hour & 0x1F) << 15 | (minute & 0x3F) << 20 |
               (second & 0x3F) << 26;
    };
    // Seen from noon on the 14th, the 17th at 12:00:01 is three days and one second ahead and is
    // refused, while the 15th at 11:00 is 23 hours ahead and is taken. The other refused rows are
    // mostly no calendar date or time.
    struct Case {
        const char* what;
        uint32_t fix;
        bool taken;
    } cases[] = {
        {"month 15", raw(26, 15, 14, 11, 0, 0), false},
        {"month 0", raw(26, 0, 14, 11, 0, 0), false},
        {"day 0", raw(26, 12, 0, 11, 0, 0), false},
        {"30 February", raw(27, 2, 30, 11, 0, 0), false},
        {"hour 25", raw(26, 12, 14, 25, 0, 0), false},
        {"minute 61", raw(26, 12, 14, 11, 61, 0), false},
        {"second 60", raw(26, 12, 14, 11, 0, 60), false},
        {"year 2063", raw(63, 6, 1, 11, 0, 0), false},
        {"three days ahead", Packed(2026, 12, 17, 12, 0, 1), false},
        {"every bit set", 0xFFFFFFFFu, false},
        {"a day ahead (another time zone)", Packed(2026, 12, 15, 11, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDevMDVR d;
        GPSVehiStatus s = {};
        // A good record is held first, so the odd one is judged as a possible successor and not as
        // the device's first record.
        s.gps.nValue0 = Packed(2026, 12, 14, 10, 0, 0);
        ASSERT_TRUE(d.UpdateRunStatus(s, true));
        GPSVehiStatus odd = s;
        odd.gps.nValue0 = c.fix;
        odd.gps.nLongitude = 99;
        EXPECT_EQ(c.taken, d.UpdateRunStatus(odd, true));
        GPSVehiStatus out;
        d.GetRunStatus(out);
        // The first record has longitude 0, so 0 here means that the refused record left no trace.
        EXPECT_EQ(c.taken ? 99 : 0, out.gps.nLongitude);
        // A record that was taken is now the newest, a day ahead, so the records from 10:01 on
        // would rightly be refused.
        if (c.taken)
            continue;
        int later = 0;
        // From 10:01 to 10:28 each record is one minute newer than the last, so all 28 are taken
        // and the final longitude is 28.
        for (int minute = 1; minute <= 28; ++minute) {
            GPSVehiStatus next = s;
            next.gps.nValue0 = Packed(2026, 12, 14, 10, minute, 0);
            next.gps.nLongitude = minute;
            later += d.UpdateRunStatus(next, true) ? 1 : 0;
        }
        EXPECT_EQ(28, later) << "every later record is taken";
        d.GetRunStatus(out);
        EXPECT_EQ(28, out.gps.nLongitude);
    }
}

namespace {
// The converter is a plain function pointer and cannot carry test data, so the two events it uses
// are globals.
HANDLE g_inConversion;
HANDLE g_releaseConversion;
// These settings lead to a single conversion of a record, so one degree is added once.
void MapNeedingConversion(int& mapType, int& gpsFix)
{
    mapType = 3;
    gpsFix = 0;
}
// Shifts by a degree, and holds the writing thread inside the conversion until the test lets it go.
int __stdcall HeldConvert(int, double lon, double lat, int, double* outLon, double* outLat)
{
    *outLon = lon + 1;
    *outLat = lat + 1;
    // Signalled after the results are written and before the wait, which is the moment when a
    // half-finished record could be seen. The wait is limited to ten seconds, so a writer that is
    // not released still comes back.
    SetEvent(g_inConversion);
    WaitForSingleObject(g_releaseConversion, 10000);
    return 0;
}
}

// The running-state channel's thread writes a device's status while the main thread copies it: a
// copy is one whole record, the old one or the new one corrected for the map, never the new number
// with its position not yet corrected. The writer is held inside the correction while the copy is made.
TEST_F(DeviceObjects, RunningStatusIsCopiedWholeWhileAnotherThreadWritesIt)
{
    CDevMDVR d;
    GPSVehiStatus old = {};
    PutText(&old, 0, "OLD", 32);
    old.gps.nLongitude = 1000000;
    old.gps.nLatitude = 1000000;
    // Stored before the converter is set, so the old position stays at 1000000.
    ASSERT_TRUE(d.UpdateRunStatus(old, false));
    // The first event resets itself after one wait. The second stays set once signalled, so no
    // later conversion would be held.
    g_inConversion = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    g_releaseConversion = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CGpsConverter::SetMapSettingsFunction(&MapNeedingConversion);
    CGpsConverter::SetConvertFunction(&HeldConvert);
    std::thread writer([&d] {
        GPSVehiStatus fresh = {};
        PutText(&fresh, 0, "NEW", 32);
        fresh.gps.nLongitude = 2000000;
        fresh.gps.nLatitude = 2000000;
        d.UpdateRunStatus(fresh, false);
    });
    // From here the writer is known to be inside the conversion, so the copy below is made at the
    // critical moment and not by luck of timing.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_inConversion, 10000));
    GPSVehiStatus seen;
    d.GetRunStatus(seen);
    SetEvent(g_releaseConversion);
    writer.join();
    const std::string number = GetText(&seen, 0, 32);
    // One degree is 1000000 units, so the corrected new position is 3000000. Either whole record
    // is accepted, as the device may answer before or after the change. NEW with 2000000 would be
    // the mixture this test looks for.
    EXPECT_TRUE((number == "OLD" && seen.gps.nLongitude == 1000000) ||
                (number == "NEW" && seen.gps.nLongitude == 3000000))
        << number << " at " << seen.gps.nLongitude;
    // Once the writer is joined the new record must be in place, so the old one is no longer
    // accepted.
    GPSVehiStatus after;
    d.GetRunStatus(after);
    EXPECT_EQ("NEW", GetText(&after, 0, 32));
    EXPECT_EQ(3000000, after.gps.nLongitude);
    EXPECT_EQ(3000000, after.gps.nLatitude);
    CloseHandle(g_inConversion);
    CloseHandle(g_releaseConversion);
}

TEST_F(DeviceObjects, LongOfflineCountsRealTimeAcrossNewYear)
{
    // The limit is 280800 s, that is 78 hours. From 1 March 00:00 to 4 March 06:00 is 3 * 86400 +
    // 21600 = 280800 s, which is not yet long; one second more is. A device that is online never
    // counts, and one without a fix time counts at once when offline.
    struct Case {
        int online;
        uint32_t last;
        SYSTEMTIME now;
        bool expected;
    } cases[] = {
        {0, Packed(2025, 12, 20, 0, 0, 0), {2026, 1, 0, 2, 0, 0, 0, 0}, true},
        {0, Packed(2025, 12, 31, 20, 0, 0), {2026, 1, 0, 1, 8, 0, 0, 0}, false},
        {0, Packed(2026, 3, 1, 0, 0, 0), {2026, 3, 0, 4, 6, 0, 0, 0}, false},  // exactly 280800 s
        {0, Packed(2026, 3, 1, 0, 0, 0), {2026, 3, 0, 4, 6, 0, 1, 0}, true},
        {1, Packed(2025, 1, 1, 0, 0, 0), {2026, 3, 0, 4, 6, 0, 1, 0}, false},
        {0, 0, {2026, 3, 0, 4, 6, 0, 1, 0}, true},  // never reported
    };
    for (const Case& c : cases) {
        SetNow(c.now);
        CDevMDVR d;
        d.SetDeviceInfo(MakeRecord(1, "L1", "car", 1, 1, c.online));
        GPSVehiStatus s = {};
        s.gps.nValue0 = c.last;
        // Stored without the time comparison, so the zero fix time of the last case is put in the
        // same way as the others.
        d.UpdateRunStatus(s, false);
        EXPECT_EQ(c.expected, d.IsLongOffline()) << c.last;
    }
}

namespace {
int g_mapType, g_gpsFix;
std::vector<std::string> g_calls;
void Settings(int& mapType, int& gpsFix)
{
    mapType = g_mapType;
    gpsFix = g_gpsFix;
}
int __stdcall ShiftConvert(int from, double lon, double lat, int to, double* outLon, double* outLat)
{
    // Logs each call as from>to, so the test can check which conversions were made and in what
    // order, not just the final position.
    g_calls.push_back(std::to_string(from) + ">" + std::to_string(to));
    *outLon = lon + 0.5;
    *outLat = lat - 0.25;
    return 0;
}
}

TEST_F(DeviceObjects, GpsConversionFollowsTheMapSettings)
{
    // Map type 0 converts only with the correction on, as 0>1, while type 3 converts as 0>2 even
    // with it off. One call adds 0.5 and takes 0.25 degrees: 121000000 becomes 121500000 and
    // 31000000 becomes 30750000. With no converter the position is unchanged.
    struct Case {
        int mapType, gpsFix;
        bool converter;
        const char* calls;
        int32_t longitude, latitude;
    } cases[] = {
        {1, 1, true, "", 121000000, 31000000},     {0, 0, true, "", 121000000, 31000000},
        {0, 1, true, "0>1,", 121500000, 30750000}, {3, 0, true, "0>2,", 121500000, 30750000},
        {3, 0, false, "", 121000000, 31000000},
    };
    CGpsConverter::SetMapSettingsFunction(&Settings);
    for (const Case& c : cases) {
        g_mapType = c.mapType;
        g_gpsFix = c.gpsFix;
        // The log is shared by all cases, so it is emptied before each one.
        g_calls.clear();
        CGpsConverter::SetConvertFunction(c.converter ? &ShiftConvert : nullptr);
        GPSVehiStatus s = {};
        s.gps.nLongitude = 121000000;
        s.gps.nLatitude = 31000000;
        CGpsConverter::ConvertStatusGps(s);
        std::string calls;
        for (const auto& x : g_calls)
            calls += x + ",";
        EXPECT_EQ(c.calls, calls) << c.mapType << c.gpsFix;
        EXPECT_EQ(c.longitude, s.gps.nLongitude) << c.mapType << c.gpsFix;
        EXPECT_EQ(c.latitude, s.gps.nLatitude) << c.mapType << c.gpsFix;
    }

    // A fixed position entered on map type 3, shown on map type 0 with correction on: two steps.
    g_mapType = 0;
    g_gpsFix = 1;
    g_calls.clear();
    CGpsConverter::SetConvertFunction(&ShiftConvert);
    CDevMDVR d;
    d.SetFixedPosition(1, 3, 120000000, 30000000);
    GPSVehiStatus out;
    d.GetRunStatusFixed(out);
    // The position is first taken back from the map it was entered on and then corrected for the
    // map shown. Two shifts move 120000000 to 121000000 and 30000000 to 29500000.
    EXPECT_EQ((std::vector<std::string>{"2>0", "0>1"}), g_calls);
    EXPECT_EQ(121000000, out.gps.nLongitude);
    EXPECT_EQ(29500000, out.gps.nLatitude);
    // Entered and shown on the same map type, so no conversion is made although the correction is
    // on. A fixed position is thus treated differently from a reported one, which is converted
    // under these settings.
    d.SetFixedPosition(1, 0, 120000000, 30000000);
    g_calls.clear();
    d.GetRunStatusFixed(out);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(120000000, out.gps.nLongitude);
    CGpsConverter::SetConvertFunction(nullptr);
    d.SetFixedPosition(1, 3, 120000000, 30000000);
    d.GetRunStatusFixed(out);
    EXPECT_EQ(120000000, out.gps.nLongitude) << "no map component: the position stays";
}
