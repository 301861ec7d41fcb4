/*
 * Pins down the texts built from alarm records, GPS status words and device records: alarm type
 * and detail, status, alarm and extra lists, HTML popups, and the state numbers behind the icons.
 * The fixture supplies texts of the form "T<id>", so an expectation names the id it needs, and it
 * installs a speed unit, a feature switch and an empty shield set that the text code reads from
 * process-wide places. Most tests build a device from a raw record, feed in crafted words and
 * compare whole strings, so order and separators count too. The last test checks the sound files
 * beside the program.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <vector>
#include "map/alarmshieldset.h"
#include "alarmtestsupport.h"
#include "alarms/alarmtexthelpers.h"
#include "alarms/alarmtexts.h"
#include "devices/devbase.h"
#include "devtesthelpers.h"
#include "devices/devtreehost.h"
#include "langtable.h"
#include "map/mapeventlinks.h"
#include "paths.h"
#include "uiformat.h"
#include "uiservices.h"
#include "alarms/vehiclepopuptext.h"
#include "alarms/vehiclestatustext.h"

using namespace DevTest;

namespace {
class SpeedUnitServices : public CUiServices {
public:
    int unit = 0;
    // Read anew on each call, so a test can change the unit between two texts of the same record.
    int GetSpeedUnit() const override { return unit; }
};

class FeatureHost : public CDevTreeHost {
public:
    bool feature0 = false;
    // Only bit 0 can be switched on. The tests use it to make the service fee texts disappear.
    bool HasFeature(int bit) const override { return bit == 0 && feature0; }
};

// A device of a type none of the tables knows.
class CDevOther : public CDevBase {
public:
    CString GetChannelName(int index) const override { return L"ch"; }
};

std::unique_ptr<CDevBase> Device(int type, const std::function<void(DevInfoRecord&)>& fill = nullptr)
{
    // The callback changes the raw record before the device is made from it; the numbers given to
    // PutU8, PutI32 and PutText are byte offsets in that record. The tests use type 1 for a
    // recorder, 2 for a mobile device and 3 for a DVS.
    DevInfoRecord r = MakeRecord(7, "10001", "Truck", type, 4);
    if (fill)
        fill(r);
    return std::unique_ptr<CDevBase>(MakeDevice(r));
}

class AlarmTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        CUiServices::Install(&m_services);
        CDevTreeHost::Install(&m_host);
        // The shield set decides whether an item is listed as alarm or as status, so a leftover
        // from another test would move texts between the two.
        CAlarmShieldSet::GetInstance().Assign(std::set<int32_t>());
    }
    void TearDown() override
    {
        CAlarmShieldSet::GetInstance().Assign(std::set<int32_t>());
        // Host and services are members of this fixture, so the installed pointers must be taken
        // back before they are destroyed.
        CDevTreeHost::Install(nullptr);
        CUiServices::Install(nullptr);
    }
    std::pair<std::string, std::string> Texts(const GPSAlarmInfo& record, const CDevBase* device)
    {
        // Both texts start empty, so an expected "" also fits a builder that writes nothing. The
        // unknown-device test starts from "keep" to tell these apart.
        CString type, detail;
        BuildAlarmTexts(record, type, detail, device);
        return {Narrow(type), Narrow(detail)};
    }
    AlarmTestLanguage m_language;
    SpeedUnitServices m_services;
    FeatureHost m_host;
};

// The suffixes begin with a space. Types 27, 77 and 84 join the word without one, which is why
// their rows spell out T(31019) or T(31020).
const std::string S = " " + T(31019);  // start suffix
const std::string E = " " + T(31020);  // end suffix

// The length includes the terminator, so the text ends there whatever the field held before.
void PutDescription(GPSAlarmInfo& r, const char* text) { memcpy(r.cValues164, text, strlen(text) + 1); }
void PutMessage(GPSAlarmInfo& r, const char* text) { memcpy(r.szText, text, strlen(text) + 1); }
}  // namespace

TEST_F(AlarmTexts, RecorderTableEveryRow)
{
    // Of the twelve inputs only the first has a name, so the table covers both the named "Door"
    // and the numbered form "IO_ 8".
    auto device = Device(1, [](DevInfoRecord& r) {
        PutU8(&r, 232, 12);            // IO count
        PutText(&r, 492, "Door", 16);  // IO 1
    });
    // An end code is mostly the start code plus 50: 1 starts and 51 ends. Inputs 1 to 8 start at
    // 19 and inputs from 9 on at 41, so 76 is 26 + 50, the end of input 8, and 94 is 44 + 50, the
    // end of input 12.
    struct Case {
        GPSAlarmInfo record;
        // Type 2 shows its value 30 only at the start and only when the first parameter is 1 or 5;
        // with 2, or at the end, the name stands alone. Codes such as 0, 96 and 250 fall back to
        // T(31001), while 101 and 108 give no text at all.
        std::string type;
        // Channel masks count from bit 0, so 0x5 lists channels 1 and 3. Other values are
        // hundredths, -250 giving -2.50, or seconds, 3725 giving 01:02:05. Whether an end keeps
        // its detail depends on the type: 54 still lists the channels, 55 does not.
        std::string detail;
    } cases[] = {
        {MakeAlarm(1), T(31003) + S, ""},
        {MakeAlarm(51), T(31003) + E, ""},
        {MakeAlarm(2, 30, 1), T(31004) + "30" + T(64008) + S, ""},
        {MakeAlarm(2, 30, 5), T(31004) + "30" + T(64008) + S, ""},
        {MakeAlarm(2, 30, 2), T(31004) + S, ""},
        {MakeAlarm(52, 30, 1), T(31004) + E, ""},
        {MakeAlarm(3), T(31005) + S, ""},
        {MakeAlarm(4, 0x5), T(31006) + S, T(10004) + "1," + T(10004) + "3"},
        {MakeAlarm(54, 0x5), T(31006) + E, T(10004) + "1," + T(10004) + "3"},
        {MakeAlarm(5, 0x2), T(31007) + S, T(10004) + "2"},
        {MakeAlarm(55, 0x2), T(31007) + E, ""},
        {MakeAlarm(6), T(31008) + S, ""},
        {MakeAlarm(57), T(31009) + E, ""},
        {MakeAlarm(8), T(31010) + S, ""},
        {MakeAlarm(9, 1, 150, -250, 1000), T(31011) + S,
         T(20073) + ":1.50 " + T(69202) + "," + T(31107) + ":-2.50 " + T(69202) + ", " + T(31108) + ":10.00 " +
             T(69202)},
        {MakeAlarm(9, 3, 100, 0, 0), T(31011) + S,
         ":1.00 " + T(69202) + "," + T(31107) + ":0.00 " + T(69202) + ", " + T(31108) + ":0.00 " + T(69202)},
        {MakeAlarm(59, 1, 150), T(31011) + E, ""},
        {MakeAlarm(10), T(31012) + S, ""},
        {MakeAlarm(61, 1), T(31026) + E, ""},
        {MakeAlarm(61, 2), "", ""},
        {MakeAlarm(12, 0, 7), T(31014) + S, T(31114) + ", " + T(31116) + ": 7"},
        {MakeAlarm(12, 3, 8), T(31014) + S, T(31115) + ", " + T(31116) + ": 8"},
        {MakeAlarm(62, 0, 7), T(31014) + E, ""},
        {MakeAlarm(13), T(31015) + S, ""},
        {MakeAlarm(14, 3725, 61), T(31023) + S, T(63005) + "01:02:05 " + T(63006) + "00:01:01"},
        {MakeAlarm(64, 59, 0), T(31023) + E, T(63005) + "00:00:59 " + T(63006) + "00:00:00"},
        {MakeAlarm(15, 0x2), T(31024) + S, T(10004) + "2"},
        {MakeAlarm(65, 0x1), T(31024) + E, T(10004) + "1"},
        {MakeAlarm(16), T(31021), ""},
        {MakeAlarm(17), T(31016), ""},
        {MakeAlarm(66), T(31022), ""},
        {MakeAlarm(67), T(31017), ""},
        {MakeAlarm(18), T(31025) + S, ""},
        {MakeAlarm(19), "Door" + S, ""},
        {MakeAlarm(76), "IO_ 8" + E, ""},
        {MakeAlarm(41), "IO_ 9" + S, ""},
        {MakeAlarm(94), "IO_ 12" + E, ""},
        {MakeAlarm(27), T(31027) + T(31019), ""},
        {MakeAlarm(77), T(31027) + T(31020), ""},
        {MakeAlarm(84), T(31034) + T(31020), ""},
        {MakeAlarm(46, 300, 1250), T(30046), T(31070) + ":12.50 T39664, " + T(31068) + ":3.00 T39664"},
        {MakeAlarm(86, 300, 1250), T(30046), T(31070) + ":12.50 T39664, " + T(31068) + ":3.00 T39664"},
        {MakeAlarm(47, 1, 2), T(30047), T(31070) + ":0.02 T39664, " + T(31069) + ":0.01 T39664"},
        {MakeAlarm(87, 1, 2), T(30047), T(31070) + ":0.02 T39664, " + T(31069) + ":0.01 T39664"},
        {MakeAlarm(49, 3), T(31072) + S, T(31075)},
        {MakeAlarm(99, 5), T(31072) + E, ""},
        {MakeAlarm(110, 4, 7), "", ""},
        {MakeAlarm(101), "", ""},
        {MakeAlarm(108), "", ""},
        {MakeAlarm(35), T(31001), ""},
        {MakeAlarm(96), T(31001), ""},
        {MakeAlarm(0), T(31001), ""},
        {MakeAlarm(250), T(31001), ""},
    };
    for (const Case& c : cases) {
        auto texts = Texts(c.record, device.get());
        // All rows run in one test, so the message adds type and parameter to show which row
        // failed.
        EXPECT_EQ(c.type, texts.first) << c.record.wAlarmType << "/" << c.record.sParam;
        EXPECT_EQ(c.detail, texts.second) << c.record.wAlarmType << "/" << c.record.sParam;
    }
}

TEST_F(AlarmTexts, DvsUsesTheRecorderTable)
{
    auto device = Device(3);
    EXPECT_EQ(T(31006) + E, Texts(MakeAlarm(54, 0x1), device.get()).first);
}

TEST_F(AlarmTexts, SpeedDetailInEachUnit)
{
    auto device = Device(1);
    // The speeds are hundredths of km/h: 10000 is 100.00 km/h, 62.14 in unit 1 and 54.00 in unit
    // 2. An unknown unit such as 3 leaves the detail empty but keeps the type text.
    GPSAlarmInfo r = MakeAlarm(11, 0, 10000, 8000, 6000);
    struct Case {
        int unit;
        std::string detail;
    } cases[] = {
        {0, T(31110) + ":100.00 km/h, " + T(31111) + ":80.00 km/h, " + T(31112) + ":60.00 km/h"},
        {1, T(31110) + ":62.14 mp/h, " + T(31111) + ":49.71 mp/h, " + T(31112) + ":37.28 mp/h"},
        {2, T(31110) + ":54.00 kn, " + T(31111) + ":43.20 kn, " + T(31112) + ":32.40 kn"},
        {3, ""},
    };
    for (const Case& c : cases) {
        m_services.unit = c.unit;
        auto texts = Texts(r, device.get());
        EXPECT_EQ(T(31067) + S, texts.first) << c.unit;
        EXPECT_EQ(c.detail, texts.second) << c.unit;
    }
    // The unit goes back to 0 because unit 3 also yields an empty detail; only with a valid unit
    // does the next check prove that the end code is the cause.
    m_services.unit = 0;
    EXPECT_EQ("", Texts(MakeAlarm(61, 0, 10000), device.get()).second) << "an end has no speeds";
}

TEST_F(AlarmTexts, Type110KindsAndDetail)
{
    auto device = Device(1);
    // Indexed by kind minus 1, where the kind is the record's first nParam value.
    const int kinds[6] = {31085, 31086, 31096, 31097, 31099, 31100};
    for (int kind = 1; kind <= 6; ++kind) {
        GPSAlarmInfo r = MakeAlarm(110, 4, kind, 9, 0, 1);
        // The two texts come from different fields: szText fills the bracket after T(31079), the
        // description field the one after T(31098). The 9 lands in BSM and the 4 from sParam at
        // the very end.
        PutMessage(r, "warn");
        PutDescription(r, "sign 60");
        auto texts = Texts(r, device.get());
        EXPECT_EQ(T(kinds[kind - 1]), texts.first) << kind;
        EXPECT_EQ(T(31079) + "(warn), " + T(31098) + "(sign 60), BSM(9), \t\tT31092, " + T(31081) + "(T31095), " +
                      T(31082) + "(4)",
                  texts.second);
    }
    // Just below, just above and negative: outside 1 to 6 both texts stay empty, even though the
    // record carries other values.
    for (int kind : {0, 7, -1}) {
        auto texts = Texts(MakeAlarm(110, 4, kind), device.get());
        EXPECT_EQ("", texts.first) << kind;
        EXPECT_EQ("", texts.second) << kind;
    }
}

TEST_F(AlarmTexts, DescriptionTypesAndMobileTable)
{
    auto recorder = Device(1);
    auto mobile = Device(2);
    for (int type : {109, 130}) {
        GPSAlarmInfo r = MakeAlarm(type);
        PutDescription(r, "text of the device");
        EXPECT_EQ(T(31040), Texts(r, recorder.get()).first);
        EXPECT_EQ("text of the device", Texts(r, recorder.get()).second);
    }
    struct Case {
        int type;
        int textId;
    } cases[] = {{17, 31016}, {35, 31037}, {36, 31038}, {37, 31039},
                 {38, 31040}, {67, 31017}, {4, 31001},  {110, 31001}};
    for (const Case& c : cases) {
        // With the first parameter at 1, type 110 would be a valid kind on a recorder. On a mobile
        // device it still falls back to T(31001), as type 4 does, and the detail is simply the
        // description.
        GPSAlarmInfo r = MakeAlarm(c.type, 1, 1);
        PutDescription(r, "sos");
        auto texts = Texts(r, mobile.get());
        EXPECT_EQ(T(c.textId), texts.first) << c.type;
        EXPECT_EQ("sos", texts.second) << c.type;
    }
}

TEST_F(AlarmTexts, UnknownDeviceTypeLeavesTheTextsAlone)
{
    CDevOther other;
    DevInfoRecord r = MakeRecord(9, "9", "x", 5, 1);
    other.SetDeviceInfo(r);
    // Preset texts show that the builder leaves its output parameters untouched for a device type
    // it does not know, so a caller must initialise them.
    CString type = L"keep", detail = L"keep";
    BuildAlarmTexts(MakeAlarm(1), type, detail, &other);
    EXPECT_EQ("keep", Narrow(type));
    EXPECT_EQ("keep", Narrow(detail));
    EXPECT_EQ("", Narrow(BuildVehiclePopupHtml(ValidFix(), &other, 0, 0, 0)));
}

// The description field ends where the value at 420 and the time at 424 begin; the message text runs
// to the record's end. Neither read goes past its field, terminated or not.
TEST_F(AlarmTexts, RecordTextsAreReadWithinTheirFields)
{
    GPSAlarmInfo r = MakeAlarm(109);
    // The field is filled without a terminator, so only its size can stop the read. The neighbours
    // hold 'B' and 'C' bytes, which would show up in the text if the read went on.
    memset(r.cValues164, 'A', sizeof(r.cValues164));
    r.nValue420 = 0x42424242;
    r.nDateTime = 0x43434343;
    memset(r.szText, 'M', sizeof(r.szText));
    memset(r.cValues684, 'N', sizeof(r.cValues684));
    EXPECT_EQ(std::string(256, 'A'), Narrow(GetAlarmDescription(r)));
    // The message continues from szText into cValues684, 256 plus 64 characters, so its limit is
    // the end of the record and not the end of the first field.
    EXPECT_EQ(std::string(256, 'M') + std::string(64, 'N'), Narrow(GetAlarmMessageText(r)));
    auto device = Device(2);
    EXPECT_EQ(std::string(256, 'A'), Texts(r, device.get()).second);
}

namespace {
struct Status {
    std::string status, alarm, extra;
};

Status StatusOf(const GpsBlock& gps, const CDevBase* device)
{
    CString status, alarm, extra;
    BuildVehicleStatusText(gps, device, status, alarm, extra);
    return {Narrow(status), Narrow(alarm), Narrow(extra)};
}

GpsBlock Words(uint32_t w1, uint32_t w2 = 0, uint32_t w3 = 0, int32_t parked = 0)
{
    GpsBlock gps;
    memset(&gps, 0, sizeof(gps));
    gps.nStatus = w1;
    // The second and third status words and the parked seconds are written at byte offsets 20, 24
    // and 52. Copying bytes avoids aliasing and alignment trouble.
    memcpy(reinterpret_cast<uint8_t*>(&gps) + 20, &w2, 4);
    memcpy(reinterpret_cast<uint8_t*>(&gps) + 24, &w3, 4);
    memcpy(reinterpret_cast<uint8_t*>(&gps) + 52, &parked, 4);
    return gps;
}

// Valid, ACC on, armed, network level 1: nothing to say but "ACC on" and the level.
const uint32_t kQuiet = 0x1 | 0x2 | 0x80 | (1u << 10);
// Without this bit even a zero disk state is reported, as T(63033) with T(63029), so tests about
// other items set it to keep disks out of their lists.
const uint32_t kNoDisks = 1u << 31;
}  // namespace

TEST_F(AlarmTexts, StatusWordOfZeroWithAndWithoutShield)
{
    // With every bit clear the missing valid bit comes first as T(63008), followed by the other
    // alarms, while T(62007) is the only status.
    auto device = Device(1);
    Status s = StatusOf(Words(0), device.get());
    EXPECT_EQ(T(62007), s.status);
    EXPECT_EQ(T(63008) + "," + T(63011) + "," + T(63033) + T(63029) + "," + T(63027), s.alarm);
    EXPECT_EQ("", s.extra);
    // Shielding type 45 does not drop its text but moves it from the alarm list to the front of
    // the status list.
    CAlarmShieldSet::GetInstance().Assign(std::set<int32_t>{45});
    s = StatusOf(Words(0), device.get());
    EXPECT_EQ(T(63008) + "," + T(62007), s.status);
    EXPECT_EQ(T(63011) + "," + T(63033) + T(63029) + "," + T(63027), s.alarm);
}

TEST_F(AlarmTexts, StatusItemsInTheirOrder)
{
    auto device = Device(1);
    // The status list starts with the ACC text and ends with the network text. Between them bits 2
    // to 6 appear in a fixed order that does not follow the text ids: 63001, 63002, 63000, 63003,
    // 63004.
    struct Case {
        GpsBlock gps;
        // Bits 14 and 16 share one place: with both set only T(63025) appears, and bit 16 alone
        // gives T(63035). In word 2 each group of bits likewise gives one text, so 0x3 yields
        // T(31035) and 0x2 alone T(31036), but bits 12 to 14 each add their own.
        std::string status, alarm;
    } cases[] = {
        {Words(kQuiet | kNoDisks), T(62006) + "," + T(63032), ""},
        {Words(kQuiet | kNoDisks | 0x7C),
         T(62006) + "," + T(63001) + "," + T(63002) + "," + T(63000) + "," + T(63003) + "," + T(63004) + "," + T(63032),
         ""},
        {Words(kQuiet | kNoDisks | (1u << 14) | (1u << 16)), T(62006) + "," + T(63032), T(63025)},
        {Words(kQuiet | kNoDisks | (1u << 16)), T(62006) + "," + T(63032), T(63035)},
        {Words((kQuiet & ~(7u << 10)) | kNoDisks | (7u << 10)), T(62006) + "," + T(63026), ""},
        {Words(kQuiet | kNoDisks, 0x3 | 0x3C | 0xC0 | 0x300 | 0xC00), T(62006) + "," + T(63032),
         T(31035) + "," + T(31029) + "," + T(31033) + "," + T(31042) + "," + T(31044)},
        {Words(kQuiet | kNoDisks, 0x2 | 0x20 | 0x80 | 0x100 | 0x400), T(62006) + "," + T(63032),
         T(31036) + "," + T(31032) + "," + T(31034) + "," + T(31041) + "," + T(31043)},
        {Words(kQuiet | kNoDisks, (7u << 12) | (3u << 15)), T(62006) + "," + T(63032),
         T(31045) + "," + T(31046) + "," + T(31047) + "," + T(31049)},
        {Words(kQuiet | kNoDisks, 1u << 15), T(62006) + "," + T(63032), T(31048)},
    };
    for (const Case& c : cases) {
        Status s = StatusOf(c.gps, device.get());
        EXPECT_EQ(c.status, s.status) << std::hex << c.gps.nStatus;
        EXPECT_EQ(c.alarm, s.alarm) << std::hex << c.gps.nStatus;
    }
    // Speed shielded (type 11): idling goes to the status.
    CAlarmShieldSet::GetInstance().Assign(std::set<int32_t>{11});
    EXPECT_EQ(T(62006) + "," + T(63025) + "," + T(63032),
              StatusOf(Words(kQuiet | kNoDisks | (1u << 14)), device.get()).status);
    // The sensor alarms of word 2 are the recorder's only.
    auto mobile = Device(2);
    EXPECT_EQ("", StatusOf(Words(kQuiet | kNoDisks, 7u << 12), mobile.get()).alarm);
}

TEST_F(AlarmTexts, Disks)
{
    auto plain = Device(1);
    // Byte 202 selects the disk's name: 2 gives T(63028), 3 gives T(63034), and the untouched
    // record T(63033).
    auto sdCard = Device(1, [](DevInfoRecord& r) { PutU8(&r, 202, 2); });
    auto usb = Device(1, [](DevInfoRecord& r) { PutU8(&r, 202, 3); });
    // Bit 28 announces a second disk. The first disk's two state bits start at bit 8, the second's
    // at bit 29. State 0 reads as T(63029), 1 as T(63030) and 2 as T(63031).
    const uint32_t two = 1u << 28;
    auto disk1 = [](uint32_t state) { return state << 8; };
    auto disk2 = [](uint32_t state) { return state << 29; };
    struct Case {
        const CDevBase* device;
        uint32_t disks;
        // One disk in state 1 is enough to put the whole disk text into the status; only when no
        // disk is in that state does it become an alarm. Two disks of the same name are numbered 1
        // and 2, but with an SD card the two names differ and no numbers are added.
        std::string status, alarm;
        // Expected answer of DescribeAlarmStatus, which has to agree with the list: 1 exactly
        // where the disk text is an alarm.
        int describe;
    } cases[] = {
        {plain.get(), disk1(1), T(63033) + T(63030), "", 0},
        {plain.get(), disk1(2), "", T(63033) + T(63031), 1},
        {usb.get(), disk1(0), "", T(63034) + T(63029), 1},
        {sdCard.get(), disk1(2), "", T(63028) + T(63031), 1},
        {plain.get(), two | disk1(1) | disk2(0), T(63033) + "1" + T(63030) + "," + T(63033) + "2" + T(63029), "", 0},
        {plain.get(), two | disk1(2) | disk2(0), "", T(63033) + "1" + T(63031) + "," + T(63033) + "2" + T(63029), 1},
        {sdCard.get(), two | disk1(0) | disk2(1), T(63028) + T(63029) + "," + T(63033) + T(63030), "", 0},
        {usb.get(), two | disk1(2) | disk2(2), "", T(63034) + "1" + T(63031) + "," + T(63034) + "2" + T(63031), 1},
        {plain.get(), kNoDisks | disk1(2), "", "", 0},
    };
    for (const Case& c : cases) {
        Status s = StatusOf(Words(kQuiet | c.disks), c.device);
        // In the status list the disk text stands between the ACC text and the network text, and
        // its comma disappears with it.
        EXPECT_EQ(T(62006) + (c.status.empty() ? "" : "," + c.status) + "," + T(63032), s.status)
            << std::hex << c.disks;
        EXPECT_EQ(c.alarm, s.alarm) << std::hex << c.disks;
        EXPECT_EQ(c.describe, DescribeAlarmStatus(Words(kQuiet | c.disks), c.device)) << std::hex << c.disks;
    }
    // Shielded disk types go to the status, and the device is not in disk alarm then.
    CAlarmShieldSet::GetInstance().Assign(std::set<int32_t>{39, 40});
    EXPECT_EQ("", StatusOf(Words(kQuiet | two | disk1(2) | disk2(0)), plain.get()).alarm);
    EXPECT_EQ(0, DescribeAlarmStatus(Words(kQuiet | two | disk1(2) | disk2(0)), plain.get()));
}

TEST_F(AlarmTexts, DeviceModelAsksTheDiskDescription)
{
    auto device = Device(1);
    GPSVehiStatus status;
    memset(&status, 0, sizeof(status));
    // Sets the first disk to state 2 and leaves the no-disks bit clear, which is the one alarm in
    // this block.
    status.gps = Words(kQuiet | (2u << 8));
    status.gps.nValue0 = Packed(2026, 3, 10, 8, 0, 0);
    device->UpdateRunStatus(status, false);
    // Without a describe function the device model reports no alarm status, whatever its words
    // say, so the texts must be installed before its answer counts.
    SetDescribeAlarmStatusFunction(nullptr);
    EXPECT_FALSE(device->HasAlarmStatus());
    InstallAlarmTexts();
    EXPECT_TRUE(device->HasAlarmStatus());
    // Being offline outweighs the stored words: they still describe a disk alarm, but the device
    // no longer reports it.
    device->SetOnline(0);
    EXPECT_FALSE(device->HasAlarmStatus());
    // The function pointer is process-wide, so it is cleared for the tests that follow.
    SetDescribeAlarmStatusFunction(nullptr);
}

TEST_F(AlarmTexts, ParkedTimeAndStates)
{
    auto device = Device(1);
    // Bit 13 marks the vehicle as parked; the seconds at offset 52 then choose the format, with
    // hours from 3600 on and seconds alone below 60.
    const uint32_t parked = kQuiet | kNoDisks | (1u << 13);
    struct Case {
        // The limit lies between 180 and 181: up to three minutes the text is still T(62006) with
        // state 1, beyond that T(19992) with state 4.
        int32_t seconds;
        std::string status;
        int state;
    } cases[] = {
        {3725, T(19992) + "," + T(63024) + "<1h2m5s>", 4},
        {181, T(19992) + "," + T(63024) + "<3m1s>", 4},
        {180, T(62006) + "," + T(63024) + "<3m0s>", 1},
        {59, T(62006) + "," + T(63024) + "<59s>", 1},
    };
    for (const Case& c : cases) {
        GpsBlock gps = Words(parked, 0, 0, c.seconds);
        EXPECT_EQ(c.status + "," + T(63032), StatusOf(gps, device.get()).status) << c.seconds;
        EXPECT_EQ(c.state, ClassifyVehicleState(gps, 1)) << c.seconds;
        // An online argument of 0 gives state 3 regardless of the parked time.
        EXPECT_EQ(3, ClassifyVehicleState(gps, 0)) << c.seconds;
        EXPECT_EQ(c.state, ClassifyVehicleRowState(gps, 1, device.get())) << c.seconds;
    }
    // Parked seconds without ACC on are not "parked long".
    EXPECT_EQ(1, ClassifyVehicleState(Words((parked & ~2u), 0, 0, 3725), 1));
    device->SetOnline(0);
    // The row state also looks at the device: offline there gives 2, although the online argument
    // is 1.
    EXPECT_EQ(2, ClassifyVehicleRowState(Words(parked, 0, 0, 3725), 1, device.get()));
}

// The language file is the operator's: a parked-time format that asks for other arguments than it
// gets is shown as written instead of reading what is not there.
TEST_F(AlarmTexts, ParkedTimeFormatFromTheFileIsChecked)
{
    TempFolder temp;
    std::wstring path = temp.File(L"hostile.ini");
    TempFolder::WriteFile(path, "[STRING]\r\n63021=%s%s%s%n\r\n63022=%d %d %d %d\r\n63024=P\r\n");
    CLangTable::GetInstance()->SetLanguageFile(path.c_str());
    auto device = Device(1);
    const uint32_t parked = kQuiet | kNoDisks | (1u << 13);
    // 3725 seconds select the hour format, and its four specifiers do not fit three numbers, so it
    // appears exactly as written.
    EXPECT_NE(std::string::npos, StatusOf(Words(parked, 0, 0, 3725), device.get()).status.find("P%s%s%s%n"));
    // 125 seconds are 2 minutes and 5 seconds. The two numbers fill the first two places and the
    // surplus "%d %d" stays as text.
    EXPECT_NE(std::string::npos, StatusOf(Words(parked, 0, 0, 125), device.get()).status.find("P2 5 %d %d"));
}

TEST_F(AlarmTexts, SensorsInputsChannelsAndFees)
{
    auto device = Device(1, [](DevInfoRecord& r) {
        PutU8(&r, 232, 16);  // IO count
        PutU8(&r, 233, 6);   // six sensors declared: the block holds four
        PutU8(&r, 104, 10);  // channels
        PutText(&r, 492, "Door", 16);
        for (int i = 0; i < 4; ++i)
            PutText(&r, 620 + 16 * i, "S" + std::to_string(i + 1), 16);
    });
    // Bits 20 to 27 of word 1 are inputs 1 to 8, the same bits of word 3 inputs 9 to 16. The low
    // bytes of word 3 are two channel lists: bits 0 and 7 give channels 1 and 8 under T(39814),
    // bits 8, 9 and 15 give channels 1, 2 and 8 under T(39816).
    GpsBlock gps = Words(kQuiet | kNoDisks | (0xFFu << 20), 0, (0xFFu << 20) | 0x0381 | 0x8000);
    // Sensor values are signed tenths, so -5 is shown as -0.5. Four 16-bit values fill the block,
    // and the declared six must not make the reader go on into the longitude.
    const int16_t values[4] = {12, -5, 300, 7};
    memcpy(reinterpret_cast<uint8_t*>(&gps) + 32, values, sizeof(values));
    gps.nLongitude = 0x00630063;  // would read as a fifth and sixth sensor
    Status s = StatusOf(gps, device.get());
    EXPECT_EQ(T(62006) + "," + T(63032) + ",S1:1.2 S2:-0.5 S3:30.0 S4:0.7 ", s.status);
    std::string inputs = T(31077) + ":Door";
    for (int i = 2; i <= 16; ++i)
        inputs += ",IO_ " + std::to_string(i);
    EXPECT_EQ(inputs + "," + T(39814) + ":" + T(10004) + "1," + T(10004) + "8," + T(39816) + ":" + T(10004) + "1," +
                  T(10004) + "2," + T(10004) + "8",
              s.extra);
    // Inputs beyond the device's count are not named.
    auto fewer = Device(1, [](DevInfoRecord& r) { PutU8(&r, 232, 2); });
    // Eight input bits are set, but the device declares two inputs, so only these two are listed.
    EXPECT_EQ(T(31077) + ":IO_ 1,IO_ 2", StatusOf(Words(kQuiet | kNoDisks | (0xFFu << 20)), fewer.get()).extra);

    // Fees: expired and ending, hidden by feature bit 0.
    const time_t now = 1800000000;
    // A fixed time keeps the day counts from depending on when the test runs.
    SetNow(LocalOf(now));
    // One end lies a little over three days back and the other two days ahead, so both the expired
    // and the ending text are built.
    for (int32_t endFromNow : {-3 * 86400 - 10, 2 * 86400}) {
        auto fee = Device(1, [&](DevInfoRecord& r) {
            PutU8(&r, 216, 1);
            PutI32(&r, 220, static_cast<int32_t>(now + endFromNow));
        });
        int state = 0, days = 0;
        fee->GetServiceInfo(state, days);
        ASSERT_EQ(endFromNow < 0 ? DEV_SERVICE_EXPIRED : DEV_SERVICE_ENDING, state);
        // An expired service may have a negative day count; the text shows the number without its
        // sign, and the id before it tells the two cases apart.
        const std::string text = T(endFromNow < 0 ? 10082 : 10085) + std::to_string(days < 0 ? -days : days) + T(68029);
        m_host.feature0 = false;
        EXPECT_EQ(text, StatusOf(Words(kQuiet | kNoDisks), fee.get()).alarm);
        EXPECT_EQ(text, Narrow(BuildFeeStateText(fee.get())));
        m_host.feature0 = true;
        EXPECT_EQ("", StatusOf(Words(kQuiet | kNoDisks), fee.get()).alarm);
    }
    // The fixed time is global, so the real clock is restored for later tests.
    UseSystemNow();
}

TEST_F(AlarmTexts, TextHelpers)
{
    CString text;
    // An empty text gets no separator, so a list never starts with a comma.
    AppendSeparatorOnce(text, L',');
    EXPECT_EQ("", Narrow(text));
    text = L"a";
    AppendSeparatorOnce(text, L',');
    AppendSeparatorOnce(text, L',');
    EXPECT_EQ("a,", Narrow(text));
    // An empty item changes nothing. The next one finds the comma already there and adds no
    // second.
    AppendWithSeparator(text, L"", L',');
    AppendWithSeparator(text, L"b", L',');
    EXPECT_EQ("a,b", Narrow(text));
    // Without a value the label is left out too, so the caller need not check for missing fields.
    EXPECT_EQ("", Narrow(JoinLabeledText(L"", 26019, L"")));
    EXPECT_EQ(T(26019) + ":x", Narrow(JoinLabeledText(L"", 26019, L"x")));
    EXPECT_EQ("v," + T(26019) + ":x", Narrow(JoinLabeledText(L"v", 26019, L"x")));
    EXPECT_EQ("00:00:00", Narrow(FormatSeconds(0)));
    // Hours do not wrap at 24: 100000 seconds are 27 hours, 46 minutes and 40 seconds.
    EXPECT_EQ("27:46:40", Narrow(FormatSeconds(100000)));
    CString html;
    AppendHtmlLine(html, L"L", L"V");
    EXPECT_EQ("<span class ='b'>L:</span>V<br/>", Narrow(html));
    // Quotes are escaped as well as angle brackets and ampersands, so the result also fits inside
    // an attribute value.
    EXPECT_EQ("&lt;img src=x&gt; &amp; &quot;q&quot; &#39;", Narrow(EscapeHtmlText(L"<img src=x> & \"q\" '")));
}

TEST_F(AlarmTexts, LineBreaksAfterTheFirstCommaBeyondEachRunOfForty)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += (i % 10 == 9) ? ',' : static_cast<char>('a' + i % 10);
    CString wide(std::wstring(text.begin(), text.end()).c_str());
    // Commas sit at positions 9, 19 and so on up to 99. The first one past 40 is at 49 and the
    // first past 80 at 89, so breaks follow after 50 and 90 characters; the comma at 39 is too
    // early.
    EXPECT_EQ(text.substr(0, 50) + "<br/>" + text.substr(50, 40) + "<br/>" + text.substr(90),
              Narrow(InsertLineBreaks(wide)));
    EXPECT_EQ("short,text", Narrow(InsertLineBreaks(L"short,text")));
    std::string noCommas(120, 'x');
    // Breaks are placed only after commas, so a long text without one stays in one piece.
    EXPECT_EQ(noCommas, Narrow(InsertLineBreaks(CString(std::wstring(noCommas.begin(), noCommas.end()).c_str()))));
}

namespace {
size_t Find(const std::string& html, const std::string& what) { return html.find(what); }
}

TEST_F(AlarmTexts, PopupOfARecorderInOrderWithEscapedValues)
{
    auto device = Device(1, [](DevInfoRecord& r) {
        PutI32(&r, 100, 1);  // fuel sensor
        PutText(&r, 764, "<img src=x>", 16);
        PutText(&r, 780, "1&2", 16);
        PutU8(&r, 216, 1);
        PutI32(&r, 220, 1000);  // long expired
    });
    device->SetAddressText(L"Road \"5\" <b>");
    // Bit 0 is left clear so that T(63008) has to appear, which the popup marks in red.
    GpsBlock gps = Words(0x2 | 0x80 | kNoDisks, 0, 0);
    gps.nMileage = 12000;
    // The fuel value sits above the low 14 bits of the speed field, in hundredths: 250 shifted
    // there is shown as 2.50.
    gps.nSpeed = 250u << 14;
    const std::string html = Narrow(BuildVehiclePopupHtml(gps, device.get(), 0, 0, 0));
    const int order[] = {16111, 39631, 20007, 39665, 26019, 27109, 27035, 26018, 10084};
    size_t last = 0;
    for (int id : order) {
        // The search includes the markup around the label, so the same id inside some value cannot
        // count as the line.
        size_t at = Find(html, "<span class ='b'>" + T(id) + ":</span>");
        ASSERT_NE(std::string::npos, at) << id << "\n" << html;
        EXPECT_GE(at, last) << id;
        last = at;
    }
    // Name and address contain tags. None of them may appear raw, or the page would take device
    // data for markup.
    EXPECT_EQ(std::string::npos, Find(html, "<img")) << html;
    EXPECT_EQ(std::string::npos, Find(html, "<b>")) << html;
    EXPECT_NE(std::string::npos, Find(html, "&lt;img src=x&gt;(1&amp;2)")) << html;
    EXPECT_NE(std::string::npos, Find(html, "Road &quot;5&quot; &lt;b&gt;")) << html;
    EXPECT_NE(std::string::npos, Find(html, "2.50 T39664")) << html;
    EXPECT_NE(std::string::npos, Find(html, "<font color=#ff0000>" + T(63008))) << html;

    // No mileage, no fuel sensor, no driver, feature bit 0: those lines go.
    auto bare = Device(1);
    // Hides the fee line, so the bare device loses every optional line, each for its own reason.
    m_host.feature0 = true;
    const std::string short_ = Narrow(BuildVehiclePopupHtml(Words(kQuiet | kNoDisks), bare.get(), 0, 0, 0));
    for (int id : {39631, 39665, 26019, 26018, 10084})
        EXPECT_EQ(std::string::npos, Find(short_, T(id) + ":")) << id;
    EXPECT_EQ("", Narrow(BuildVehicleExtraText(bare.get(), Words(kQuiet))));
    // The extra text is plain, so the driver's name stays unescaped here, unlike in the popup. It
    // must be escaped before it goes into HTML.
    EXPECT_EQ(
        T(26019) + ":<img src=x>(1&2)," + T(39631) + ":" + Narrow(FormatMileage(gps)) + "," + T(39665) + ":2.50 T39664",
        Narrow(BuildVehicleExtraText(device.get(), gps)));
}

TEST_F(AlarmTexts, PopupsOfDvsAndMobileWriteEveryLineEscaped)
{
    // A DVS takes the text for its T(35102) line from offset 744, where the recorder test uses 764
    // for its name.
    auto dvs = Device(3, [](DevInfoRecord& r) { PutText(&r, 744, "<img src=x>", 16); });
    dvs->SetAddressText(L"a<b");
    const std::string d = Narrow(BuildVehiclePopupHtml(ValidFix(), dvs.get(), 0, 0, 0));
    for (int id : {16111, 35102, 39791, 27109, 39793})
        EXPECT_NE(std::string::npos, Find(d, T(id) + ":</span>")) << id;
    EXPECT_NE(std::string::npos, Find(d, T(35102) + ":</span>&lt;img src=x&gt;<br/>")) << d;
    EXPECT_NE(std::string::npos, Find(d, "a&lt;b")) << d;

    auto mobile = Device(2, [](DevInfoRecord& r) {
        PutText(&r, 233, "<script>", 19);
        PutText(&r, 332, "'quoted'", 256);
    });
    const std::string m = Narrow(BuildVehiclePopupHtml(ValidFix(), mobile.get(), 0, 0, 0));
    // The expected order of the mobile popup's lines. The loop below requires each label to stand
    // no earlier than the one before it.
    const int order[] = {16111, 27109, 20050, 20051, 20052, 20053, 20055, 39791, 20056, 39793};
    size_t last = 0;
    for (int id : order) {
        size_t at = Find(m, "<span class ='b'>" + T(id) + ":</span>");
        ASSERT_NE(std::string::npos, at) << id << "\n" << m;
        EXPECT_GE(at, last) << id;
        last = at;
    }
    EXPECT_EQ(std::string::npos, Find(m, "<script>")) << m;
    EXPECT_NE(std::string::npos, Find(m, "&lt;script&gt;")) << m;
    EXPECT_NE(std::string::npos, Find(m, "&#39;quoted&#39;")) << m;
}

// Installed, the map's vehicles take their popup, status texts and icon state from the event panel's
// texts; before, they have none.
TEST_F(AlarmTexts, InstalledTheMapsVehicleTextsAreThePanels)
{
    // InstallAlarmTexts also installs the map's texts, and an earlier test may have called it, so
    // the uninstalled state is set here explicitly.
    CMapVehicleTexts::Install(nullptr);
    auto device = Device(1, [](DevInfoRecord& r) { PutText(&r, 764, "<img src=x>", 16); });
    const uint32_t parked = kQuiet | kNoDisks | (1u << 13);
    struct Case {
        GpsBlock gps;
        int online;
        // The map numbers its states differently from the panel: 3725 parked seconds are 2 here
        // but 4 there, 59 seconds are 4 here but 1 there, and offline is 1.
        int state;
    } cases[] = {
        {Words(kQuiet | kNoDisks), 1, 0},
        {Words(parked, 0, 0, 59), 1, 4},
        {Words(parked, 0, 0, 3725), 1, 2},
        {Words(kQuiet | kNoDisks | (1u << 16)), 1, 3},
        {Words(kQuiet | kNoDisks), 0, 1},
    };
    CString status, alarm, extra;
    CMapVehicleTexts::Get().BuildVehicleStatusText(cases[3].gps, device.get(), status, alarm, extra);
    EXPECT_TRUE((status + alarm + extra).IsEmpty());
    EXPECT_TRUE(CMapVehicleTexts::Get().BuildVehiclePopupHtml(cases[0].gps, device.get()).IsEmpty());

    InstallAlarmTexts();
    const CMapVehicleTexts& texts = CMapVehicleTexts::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // The map's classification takes no online argument, so this state has to come from the
        // device.
        device->SetOnline(c.online);
        EXPECT_EQ(Narrow(BuildVehiclePopupHtml(c.gps, device.get(), 0, 0, 0)),
                  Narrow(texts.BuildVehiclePopupHtml(c.gps, device.get())));
        const Status expected = StatusOf(c.gps, device.get());
        CString s, a, e;
        texts.BuildVehicleStatusText(c.gps, device.get(), s, a, e);
        EXPECT_EQ(expected.status, Narrow(s));
        EXPECT_EQ(expected.alarm, Narrow(a));
        EXPECT_EQ(expected.extra, Narrow(e));
        EXPECT_EQ(c.state, texts.ClassifyVehicleRow(device.get(), c.gps));
    }
    EXPECT_NE(std::string::npos, Narrow(texts.BuildVehiclePopupHtml(cases[0].gps, device.get())).find("&lt;img"));
    // Both hooks set by InstallAlarmTexts are process-wide and have to be cleared separately.
    CMapVehicleTexts::Install(nullptr);
    SetDescribeAlarmStatusFunction(nullptr);
}

// The sounds the build puts beside the program: short PCM files the alarm linkage can name.
TEST(AlarmSounds, ShortPcmFilesBesideTheProgram)
{
    const std::wstring folder = std::wstring(GetProgramFolder()) + L"AlarmWav\\";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*.wav").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    int files = 0;
    // FindFirstFileW has already delivered the first entry, so the loop body runs before the next
    // one is fetched.
    do {
        ++files;
        const std::string bytes = TempFolder::ReadFile(folder + found.cFileName);
        // The fixed offsets below assume the plain 44-byte header, with the format data from 20 on
        // and the size of the samples at 40.
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ("RIFF", bytes.substr(0, 4));
        EXPECT_EQ("WAVEfmt ", bytes.substr(8, 8));
        uint16_t format, channels, bits;
        uint32_t rate, data;
        memcpy(&format, bytes.data() + 20, 2);
        memcpy(&channels, bytes.data() + 22, 2);
        memcpy(&rate, bytes.data() + 24, 4);
        memcpy(&bits, bytes.data() + 34, 2);
        memcpy(&data, bytes.data() + 40, 4);
        EXPECT_EQ(1, format);
        EXPECT_EQ(1, channels);
        EXPECT_EQ(16, bits);
        // The samples must fill the rest of the file exactly, which rules out a cut-off file and
        // further chunks behind them.
        EXPECT_EQ(bytes.size() - 44, data);
        // One channel of 16 bits takes two bytes per sample: 22050 bytes at a rate of 11025 last
        // one second.
        const double seconds = data / 2.0 / rate;
        EXPECT_GT(seconds, 0.3);
        EXPECT_LT(seconds, 2.0);
        EXPECT_LT(wcslen(found.cFileName), 32u) << "the linkage record keeps 31 characters";
    } while (FindNextFileW(search, &found));
    FindClose(search);
    EXPECT_GE(files, 3);
}
