// The upgrade file's version text and the device status answer as the dialogs show them.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "devices/devrecords.h"
#include "admin/devstatusview.h"
#include "admin/upgradeversiontext.h"

// Checks two conversions against fixed values: an upgrade file's name into a version text, and a
// raw device status record into the values a dialog shows. The status records are assembled byte
// by byte at fixed offsets, handed to the view together with a channel count, and compared field
// by field. The last test covers how an answer is matched to its device and how a machine type
// selects its text.
TEST(UpgradeVersionText, ADvrNameWithItsModelDigitsReadsAsDateTimeAndModel)
{
    // In the first row 05, 01 and 12 are day, month and year, 3017 is the time 17:30 with the
    // minutes first, and 5933 is the model 3359 with its halves swapped. Text after the sixteenth
    // character is ignored; a name that does not fit the pattern comes back unchanged.
    const struct {
        const char* name;
        int kind;
        const wchar_t* text;
    } cases[] = {
        {"0501122059333017", 3, L"2012-01-05 17:30 3359"},
        {"0501122015353017", 3, L"2012-01-05 17:30 3515"},  // the second model
        {"0501122059333017", 1, L"0501122059333017"},       // an MDVR file keeps its name
        {"0501122059343017", 3, L"0501122059343017"},       // h10 not '3'
        {"0501122059353017", 3, L"0501122059353017"},       // h11 of the second model, h8, h9 of the first
        {"0501122049333017", 3, L"0501122049333017"},       // h8 off by one
        {"0501122058333017", 3, L"0501122058333017"},       // h9 off by one
        {"0501122015333017", 3, L"0501122015333017"},       // h8, h9 of one model, h11 of the other
        {"0501122059333", 3, L"0501122059333"},             // too short to hold a date
        {"0501122059333017_extra", 3, L"2012-01-05 17:30 3359"},
        {"", 3, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpgradeVersionText(c.name, c.kind), c.text) << c.name << " kind " << c.kind;
}

namespace {
// Writes the low byte first: 12345 is 0x3039 and becomes 39 30 00 00. Negative values are cast by
// the caller and keep their two's complement bits. Four bytes from the offset must lie inside the
// record.
void PutU32(std::vector<uint8_t>& r, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> Record(int8_t disks, int8_t channels)
{
    // The zero fill also ends the texts below, which are copied without their terminating zero.
    std::vector<uint8_t> r(CDevStatusView::kRecordBytes, 0);
    memcpy(r.data(), "V2.1.7 T150101", 14);
    r[128] = 1;
    r[132] = static_cast<uint8_t>(disks);
    r[133] = static_cast<uint8_t>(channels);
    PutU32(r, 172, 1);
    PutU32(r, 176, 2);
    memcpy(r.data() + 184, "10.64.0.7", 9);
    memcpy(r.data() + 256, "192.168.8.20", 12);
    PutU32(r, 360, static_cast<uint32_t>(-3));
    return r;
}
}  // namespace

TEST(DevStatusView, DisksInHundredthsChannelFlagsAndBounds)
{
    std::vector<uint8_t> r = Record(2, 3);
    // Each disk takes eight bytes from offset 288, two signed numbers in hundredths: 12345 reads
    // as 123.45, and the second disk's -150 at 296 as -1.50.
    PutU32(r, 288, 12345);
    PutU32(r, 292, 6789);
    PutU32(r, 296, static_cast<uint32_t>(-150));
    PutU32(r, 300, 0);
    PutU32(r, 356, 5);        // flags A: channels 1 and 3
    PutU32(r, 352, 0x10002);  // flags B: channel 2, and bit 16 which no channel reads
    CDevStatusView view;
    view.Read(r.data(), 3);
    EXPECT_EQ(view.version, L"V2.1.7 T150101");
    EXPECT_EQ(view.machineType, 1);
    EXPECT_EQ(view.channelCount, 3);
    EXPECT_TRUE(view.wireless);
    EXPECT_FALSE(view.wifi);
    EXPECT_STREQ(CDevStatusView::NetTypeName(view.netType), L"3G-WCDMA");
    EXPECT_EQ(view.netAddress, "10.64.0.7");
    EXPECT_EQ(view.wifiAddress, "192.168.8.20");
    EXPECT_EQ(view.transfers, -3);
    ASSERT_EQ(view.disks.size(), 2u);
    EXPECT_EQ(view.disks[0].number, L"1");
    EXPECT_EQ(view.disks[0].first, L"123.45");
    EXPECT_EQ(view.disks[0].second, L"67.89");
    EXPECT_EQ(view.disks[1].number, L"2");
    EXPECT_EQ(view.disks[1].first, L"-1.50");
    EXPECT_EQ(view.disks[1].second, L"0.00");
    EXPECT_EQ(view.flagsA, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(view.flagsB, (std::vector<bool>{false, true, false}));

    // The rows are held between 0 and 8, while the count itself is kept as sent: 9 gives eight
    // rows and -1 gives none. Eight disks of eight bytes fill exactly the range from 288 to 352.
    const struct {
        int8_t disks;
        size_t rows;
    } counts[] = {{0, 0}, {1, 1}, {8, 8}, {9, 8}, {127, 8}, {-1, 0}, {-128, 0}};
    for (const auto& c : counts) {
        std::vector<uint8_t> d = Record(c.disks, 2);
        for (size_t at = 288; at < 352; ++at)
            d[at] = 0x11;
        CDevStatusView v;
        v.Read(d.data(), 2);
        EXPECT_EQ(v.diskCount, c.disks);
        EXPECT_EQ(v.disks.size(), c.rows) << int(c.disks);
    }
    // Channels beyond the 16 flag bits read clear.
    std::vector<uint8_t> wide = Record(0, 20);
    // With all 32 bits set, a clear seventeenth channel can only come from the limit of 16 and not
    // from a missing bit.
    PutU32(wide, 356, 0xFFFFFFFFu);
    CDevStatusView many;
    many.Read(wide.data(), 20);
    ASSERT_EQ(many.flagsA.size(), 20u);
    EXPECT_TRUE(many.flagsA[15]);
    EXPECT_FALSE(many.flagsA[16]);
    EXPECT_EQ(CDevStatusView::NetTypeName(5), nullptr);
    EXPECT_EQ(CDevStatusView::NetTypeName(-1), nullptr);
}

TEST(DevStatusView, AnswersOfAnotherDeviceAndMachineTypeTexts)
{
    char own[32] = "10003";
    MCAnswer answer = {};
    // The answer carries the device number as an address in an integer field, so the buffer has to
    // live as long as the answer is used.
    answer.nValue1 = reinterpret_cast<uintptr_t>(own);
    EXPECT_TRUE(CDevStatusView::IsFor(&answer, "10003"));
    EXPECT_FALSE(CDevStatusView::IsFor(&answer, "10004"));
    // A mere beginning of the number is not a match.
    EXPECT_FALSE(CDevStatusView::IsFor(&answer, "1000"));
    answer.nValue1 = 0;
    EXPECT_FALSE(CDevStatusView::IsFor(&answer, "10003"));
    EXPECT_FALSE(CDevStatusView::IsFor(nullptr, "10003"));

    DevInfoRecord device = {};
    // For type 1 the device's kind picks the text: 2 and 3 have their own, while 0 and an unknown
    // device share 63033. Types 0 and 7 have no text and give 0.
    const struct {
        int type;
        int kind;  // byte 202; -1: the store no longer knows the device
        int textId;
    } cases[] = {{1, 2, 63028}, {1, 3, 63034}, {1, 0, 63033}, {1, -1, 63033}, {2, 2, 69429}, {0, 2, 0}, {7, 3, 0}};
    for (const auto& c : cases) {
        // The one device record is reused, so its kind is rewritten for every case; for -1 a null
        // pointer is passed instead and the byte plays no part.
        device.cSettings[2] = static_cast<uint8_t>(c.kind < 0 ? 0 : c.kind);
        EXPECT_EQ(CDevStatusView::MachineTypeTextId(c.type, c.kind < 0 ? nullptr : &device), c.textId)
            << c.type << " " << c.kind;
    }
}
