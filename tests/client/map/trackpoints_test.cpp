/*
 * Checks that the track point and count records can be filled straight from raw bytes and that the
 * helper functions read them correctly. Point writes chosen values into a zeroed buffer at fixed
 * offsets and copies it over the record, so a moved field shows up as a wrong value. The tests
 * then go through the helpers for speed, heading, parking, position and device number.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "map/trackpoints.h"

namespace {
void PutU32(std::string& bytes, size_t at, uint32_t value) { memcpy(&bytes[at], &value, 4); }

// A point built byte by byte at the offsets the server uses, then read through the record.
TrackPointRecord Point(uint32_t status, int32_t longitude, int32_t latitude, int32_t parked = 0)
{
    // Bytes not written below stay zero, and the buffer must be at least as large as the record
    // copied from it.
    std::string bytes(752, '\0');
    PutU32(bytes, 88, status);
    PutU32(bytes, 112, static_cast<uint32_t>(longitude));
    PutU32(bytes, 116, static_cast<uint32_t>(latitude));
    PutU32(bytes, 124, static_cast<uint32_t>(parked));
    PutU32(bytes, 76, 0xC000u | 655);  // bits above 13 are not speed
    PutU32(bytes, 84, 0x200u | 271);   // bits above 8 are not heading
    TrackPointRecord r;
    memcpy(&r, bytes.data(), sizeof r);
    return r;
}

TEST(TrackPoint, FieldsAtTheirOffsets)
{
    TrackPointRecord r = Point(0x2001, 103851234, 1290000, 187);
    EXPECT_TRUE(IsTrackPointParked(r));
    EXPECT_EQ(GetTrackParkedSeconds(r), 187);
    EXPECT_EQ(GetTrackSpeed(r), 655u);
    EXPECT_EQ(GetTrackHeading(r), 271u);
    EXPECT_EQ(r.gps.nLongitude, 103851234);
    EXPECT_EQ(r.gps.nLatitude, 1290000);
}

TEST(TrackPoint, ValidityTable)
{
    struct Case {
        uint32_t status;
        int32_t longitude, latitude;
        bool position, fixBit;
    };
    // The fix bit follows status bit 0 alone, while a position also needs both coordinates to be
    // non-zero. The -1, -1 row shows that negative values pass.
    const Case cases[] = {
        {0x1, 103851234, 1290000, true, true}, {0x0, 103851234, 1290000, false, false},
        {0x1, 0, 1290000, false, true},  // counts for first and last, never drawn
        {0x1, 103851234, 0, false, true},      {0x2000, 103851234, 1290000, false, false},
        {0x2001, -1, -1, true, true},
    };
    for (const Case& c : cases) {
        TrackPointRecord r = Point(c.status, c.longitude, c.latitude);
        EXPECT_EQ(HasTrackPosition(r), c.position) << c.status << " " << c.longitude << " " << c.latitude;
        EXPECT_EQ(HasTrackFixBit(r), c.fixBit) << c.status << " " << c.longitude << " " << c.latitude;
    }
}

TEST(TrackPoint, DeviceNumberReadWithinItsField)
{
    TrackPointRecord r = Point(1, 1, 1);
    memset(r.szDevIdno, 'A', sizeof r.szDevIdno);
    r.gps.nValue0 = 0x34333231;  // "1234" right behind a full field
    // A read running on to the next NUL would give at least 72 characters.
    EXPECT_EQ(std::wstring(GetTrackDeviceNumber(r).GetString()), std::wstring(68, L'A'));
    // This overwrites six bytes, so old 'A's still follow the terminator and must not be read.
    strcpy(r.szDevIdno, "10086");
    EXPECT_EQ(std::wstring(GetTrackDeviceNumber(r).GetString()), L"10086");
    memset(r.szDevIdno, 0, sizeof r.szDevIdno);
    EXPECT_TRUE(GetTrackDeviceNumber(r).IsEmpty());
}

TEST(TrackPoint, CountRecordFirstValueIsTheTotal)
{
    const uint32_t values[3] = {100000, 7, 9};
    TrackCountRecord c;
    memcpy(&c, values, sizeof c);
    EXPECT_EQ(c.nTotal, 100000u);
    EXPECT_EQ(c.nValue1, 7u);
    EXPECT_EQ(c.nValue2, 9u);
}
}  // namespace
