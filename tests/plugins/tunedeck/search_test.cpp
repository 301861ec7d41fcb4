// The device searches without windows: criteria bytes, batches against the announced total, replies
// read only within their payload, and the texts of a row.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include <vector>
#include "devicesearch.h"

namespace {

// Runs CDeviceSearch through whole searches on hand-made byte buffers. BuildCriteria with true
// begins a search and with false asks for the next batch; TakeReply reads one reply, adds to the
// count received and hands back the entries in it, and WantsMore tells whether to ask again. The
// received count is what links the steps, since the next request starts one past it. The last test
// covers the name and time shown in a row.
typedef std::vector<uint8_t> Bytes;

// The date stays zero, because BuildCriteria takes the day from its text.
SYSTEMTIME At(int hour, int minute, int second)
{
    SYSTEMTIME time = {};
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    return time;
}

// The criteria are compared as raw bytes, so field order and packing count as well as the values.
Bytes CriteriaBytes(CDeviceSearch& search)
{
    const uint8_t* at = reinterpret_cast<const uint8_t*>(&search.GetCriteria());
    return Bytes(at, at + 20);
}

// A reply written by hand: total, count, then entries of entrySize bytes whose first byte is their number.
Bytes Reply(uint32_t total, uint32_t count, int entries, size_t entrySize)
{
    // Sized by the entries really sent, while count is what the head claims; the two can differ on
    // purpose.
    Bytes r(8 + entries * entrySize, 0);
    memcpy(&r[0], &total, 4);
    memcpy(&r[4], &count, 4);
    for (int i = 0; i < entries; ++i)
        r[8 + i * entrySize] = static_cast<uint8_t>('A' + i);
    return r;
}

// After channel and kind come the start and end times, the year low byte first: 2024 is 0x07E8,
// sent as E8 07. The last four bytes are the number of the first entry wanted, 1 for a new search.
TEST(TunedeckSearch, CriteriaOfBothSearches)
{
    struct Case {
        uint8_t kind;
        int channel;
        const char* day;
        SYSTEMTIME start, end;
        Bytes expected;
    } cases[] = {
        {0x7F, 1, "2024-03-05", At(8, 0, 0), At(9, 30, 0), {0x01, 0x7F, 0xE8, 0x07, 0x03, 0x05, 0x08,
                                                            0x00, 0x00, 0xE8, 0x07, 0x03, 0x05, 0x09,
                                                            0x1E, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {0x1F, 0, "2024-03-05", At(0, 0, 0), At(23, 59, 59), {0x00, 0x1F, 0xE8, 0x07, 0x03, 0x05, 0x00,
                                                              0x00, 0x00, 0xE8, 0x07, 0x03, 0x05, 0x17,
                                                              0x3B, 0x3B, 0x01, 0x00, 0x00, 0x00}},
        // What does not parse is 0.
        {0x7F, 3, "2024-xx", At(1, 2, 3), At(4, 5, 6), {0x03, 0x7F, 0xE8, 0x07, 0x00, 0x00, 0x01, 0x02, 0x03, 0xE8,
                                                        0x07, 0x00, 0x00, 0x04, 0x05, 0x06, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        CDeviceSearch search(c.kind, 147);
        search.BuildCriteria(true, c.channel, c.day, c.start, c.end);
        EXPECT_EQ(CriteriaBytes(search), c.expected) << c.day;
    }
}

TEST(TunedeckSearch, ATotalOfEightArrivesAsSixAndTwo)
{
    CDeviceSearch search(0x7F, 147);
    search.BuildCriteria(true, 1, "2024-03-05", At(8, 0, 0), At(9, 30, 0));
    // Six entries make 8 + 6 * 147 = 890 bytes.
    const Bytes first = Reply(8, 6, 6, 147);
    CDeviceSearch::Batch batch = search.TakeReply(first.data(), static_cast<int>(first.size()));
    EXPECT_EQ(batch.nCount, 6);
    // The batch points into the reply and copies nothing, so the reply must stay alive while the
    // entries are read.
    EXPECT_EQ(batch.pFirst, first.data() + 8);
    EXPECT_TRUE(search.WantsMore());
    search.BuildCriteria(false, 1, "2024-03-05", At(8, 0, 0), At(9, 30, 0));
    const Bytes next = CriteriaBytes(search);
    // Six entries are in, so the next request starts at entry 7. Bytes 16 to 19 hold it, low byte
    // first.
    EXPECT_EQ(Bytes(next.begin() + 16, next.end()), (Bytes{7, 0, 0, 0}));
    EXPECT_EQ(next[0], 1);
    const Bytes second = Reply(8, 2, 2, 147);
    EXPECT_EQ(search.TakeReply(second.data(), static_cast<int>(second.size())).nCount, 2);
    EXPECT_EQ(search.GetReceived(), 8u);
    EXPECT_FALSE(search.WantsMore());
    // A new search counts from the first entry again.
    search.BuildCriteria(true, 1, "2024-03-05", At(8, 0, 0), At(9, 30, 0));
    // The count goes back to 0 when the new criteria are built, before a reply arrives.
    EXPECT_EQ(search.GetReceived(), 0u);
    EXPECT_EQ(CriteriaBytes(search)[16], 1);
}

// The entries listed are the smaller of the claimed count and the whole entries that fit after the
// 8 byte head. The total does not limit them: with a total of 3 and six sent, six are listed and
// the search ends. A reply that yields no entry also ends it, whatever the total says.
TEST(TunedeckSearch, RepliesAreReadOnlyWithinTheirPayload)
{
    struct Case {
        const char* what;
        size_t entrySize;
        uint32_t total, count;
        int entriesSent;
        int payloadBytes;  // -1: what was written
        int listed;
        bool more;
    } cases[] = {
        {"six of eight", 147, 8, 6, 6, -1, 6, true},
        {"a count beyond the entries sent", 147, 20, 11, 6, -1, 6, true},
        {"a count beyond any reply, records", 147, 4000000000u, 100, 6, -1, 6, true},
        {"a count beyond any reply, pictures", 140, 4000000000u, 100, 7, -1, 7, true},
        {"a full frame holds six records", 147, 50, 6, 6, 1008, 6, true},
        {"seven pictures", 140, 9, 7, 7, -1, 7, true},
        {"no entry before the total ends the search", 147, 8, 0, 0, -1, 0, false},
        {"a count with no entry sent ends it too", 147, 8, 5, 0, -1, 0, false},
        {"half an entry is none", 147, 8, 1, 1, 8 + 100, 0, false},
        {"a payload without its head", 147, 8, 1, 1, 7, 0, false},
        {"all there is", 140, 2, 2, 2, -1, 2, false},
        {"more than the total", 147, 3, 6, 6, -1, 6, false},
    };
    for (const Case& c : cases) {
        CDeviceSearch search(0x7F, c.entrySize);
        search.BuildCriteria(true, 0, "2024-03-05", At(0, 0, 0), At(23, 59, 59));
        Bytes reply = Reply(c.total, c.count, c.entriesSent, c.entrySize);
        // The buffer is a full 1008 bytes whatever length is passed on. A reader that trusted the
        // count would therefore find filler and list too much, instead of running off the buffer.
        reply.resize(1008, 0xEE);
        const int bytes = c.payloadBytes >= 0 ? c.payloadBytes : static_cast<int>(8 + c.entriesSent * c.entrySize);
        CDeviceSearch::Batch batch = search.TakeReply(reply.data(), bytes);
        EXPECT_EQ(batch.nCount, c.listed) << c.what;
        EXPECT_EQ(search.GetReceived(), static_cast<uint32_t>(c.listed)) << c.what;
        // With fewer than 8 bytes there is no head to read, so no total is expected.
        if (bytes >= 8) {
            EXPECT_EQ(search.GetTotal(), c.total) << c.what;
        }
        EXPECT_EQ(search.WantsMore(), c.more) << c.what;
        EXPECT_LE(batch.nCount, search.GetCapacity()) << c.what;
    }
    // A frame leaves 1000 bytes after the head: 6 entries of 147 take 882, and 7 of 140 take 980.
    EXPECT_EQ(CDeviceSearch(0x7F, 147).GetCapacity(), 6);
    EXPECT_EQ(CDeviceSearch(0x1F, 140).GetCapacity(), 7);
}

// A device that keeps sending entries under a huge total is asked only until one search holds its cap.
TEST(TunedeckSearch, OneSearchStopsAtItsCapOfEntries)
{
    CDeviceSearch search(0x7F, 147);
    search.BuildCriteria(true, 0, "2024-03-05", At(0, 0, 0), At(23, 59, 59));
    const Bytes reply = Reply(4000000000u, 6, 6, 147);
    // replies bounds the loop at 5000 rounds, 30000 entries, so a missing cap fails the test
    // instead of hanging it.
    int replies = 0, listed = 0;
    do {
        listed += search.TakeReply(reply.data(), static_cast<int>(reply.size())).nCount;
        search.BuildCriteria(false, 0, "2024-03-05", At(0, 0, 0), At(23, 59, 59));
    } while (search.WantsMore() && ++replies < 5000);
    // The sum over the batches matches the cap exactly, so the last batch may not run past it.
    EXPECT_EQ(listed, static_cast<int>(CDeviceSearch::kMaxEntries));
    EXPECT_EQ(search.GetReceived(), CDeviceSearch::kMaxEntries);
    EXPECT_TRUE(search.WasCapped());
    // Once the cap is reached, a further reply with good entries adds nothing.
    EXPECT_EQ(search.TakeReply(reply.data(), static_cast<int>(reply.size())).nCount, 0);
}

// The name shown is what follows the last slash, ending at the first zero byte or at the field's
// 128 bytes. A path that ends in a slash gives an empty name.
TEST(TunedeckSearch, RowTexts)
{
    struct Case {
        std::string path;  // up to 128 bytes of the field
        std::string shown;
    } cases[] = {
        {"/mnt/sd1/record/20240305/CH02-080000.264", "CH02-080000.264"},
        {"CH01-0900.264", "CH01-0900.264"},
        {"/mnt/sd1/record/", ""},
        {"", ""},
        {std::string(120, 'a') + "/b123456", "b123456"},
        {std::string(128, 'z'), std::string(128, 'z')},
    };
    for (const Case& c : cases) {
        // The field is followed by bytes that are no part of the path.
        char field[140];
        // Filled with slashes, so reading past the path's end would find a later slash and give a
        // wrong name.
        memset(field, '/', sizeof(field));
        memcpy(field, c.path.data(), c.path.size());
        // A path of the full 128 bytes has no terminator; the last two cases are that long.
        if (c.path.size() < 128)
            field[c.path.size()] = 0;
        EXPECT_EQ(CDeviceSearch::ShownName(field, 128), c.shown) << c.path;
    }
    DeviceSearchTime time = {2024, 3, 5, 8, 7, 9};
    EXPECT_EQ(CDeviceSearch::ShownTime(time), "2024-03-05 08:07:09");
}

}  // namespace
