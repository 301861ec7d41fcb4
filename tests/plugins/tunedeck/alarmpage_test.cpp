// The alarm input page's record from its controls, without a window.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "pagealarmdlg.h"

namespace {

typedef CPageAlarmDlg Page;

// An entry that CollectEntry accepts as it stands, so a test can change a single field and know
// that a refusal comes from that change. The empty braces clear the channel and output boxes and
// leave the e-mail flag off, which is why byEmail is expected to be 0 further down.
Page::Entry ValidEntry()
{
    Page::Entry entry = {};
    entry.bEnabled = true;
    entry.name = "Rear door";
    entry.nContact = 1;
    entry.bArmed = true;
    entry.scanInterval = "5";
    entry.recordTime = "30";
    entry.snapshots = "3";
    entry.outputTime = "10";
    entry.bBuzzer = true;
    return entry;
}

DevAlarmInputRecord Filled()
{
    // Each byte starts as 0xA5, a value the entries never write, so a field left alone can be told
    // from one written as 0.
    DevAlarmInputRecord record;
    memset(&record, 0xA5, sizeof(record));
    return record;
}

TEST(AlarmPage, InputRecordFromTheControls)
{
    DevAlarmInputRecord record = Filled();
    // The low four bits are 1010 here and the boxes ticked below give 0101, so the test covers
    // both setting and clearing: 0x1230000A becomes 0x12300005.
    record.dwRecordChannels = 0x1230000A;  // channels 2 and 4, and bits the page does not own
    const DevAlarmInputRecord before = record;
    Page::Entry entry = ValidEntry();
    entry.recordChannels[0] = entry.recordChannels[2] = true;
    entry.outputs[3] = true;
    ASSERT_TRUE(Page::CollectEntry(2, entry, record));
    // Reading raw bytes pins the record's layout as well as its values: the input number at 0, the
    // enable flag at 1 and the name from 2.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 2)), "Rear door");
    // "Rear door" has 9 characters, so its terminator falls at 2 + 9 = 11.
    EXPECT_EQ(bytes[2 + 9], 0);
    // Bits 0 to 3 from the boxes, the others as read.
    EXPECT_EQ(record.dwRecordChannels, 0x12300005u);
    // Output index 3 is bit 3, or 8. The filled value 0xA5A5A5A5 loses its low four bits and
    // becomes 0xA5A5A5A8.
    EXPECT_EQ(record.dwOutputs, 0xA5A5A5A0u | 8u);
    // No snapshot box is ticked, so the low four bits are cleared rather than kept.
    EXPECT_EQ(record.dwSnapshotChannels, 0xA5A5A5A0u);
    EXPECT_EQ(record.byContact, 1);
    EXPECT_EQ(record.byArmed, 1);
    EXPECT_EQ(record.byScanInterval, 5);
    EXPECT_EQ(record.byRecordTime, 30);
    EXPECT_EQ(record.bySnapshots, 3);
    EXPECT_EQ(record.byOutputTime, 10);
    EXPECT_EQ(record.byBuzzer, 1);
    EXPECT_EQ(record.byEmail, 0);
    // Bytes the page does not interpret, and the week, as read.
    EXPECT_EQ(record.reserved1, 0xA5);
    EXPECT_EQ(memcmp(record.reserved2, before.reserved2, sizeof(record.reserved2)), 0);
    EXPECT_EQ(memcmp(record.days, before.days, sizeof(record.days)), 0);
    // Mask 5 with the other bits 0: 05 00 00 00 at 233.
    DevAlarmInputRecord zero = {};
    ASSERT_TRUE(Page::CollectEntry(0, entry, zero));
    const uint8_t* z = reinterpret_cast<const uint8_t*>(&zero);
    EXPECT_EQ(z[233], 5);
    EXPECT_EQ(z[234] | z[235] | z[236], 0);
}

TEST(AlarmPage, NumbersAboveAByteAreRefusedAndNothingChanges)
{
    struct Case {
        const char* name;
        // A pointer to member lets one table drive different text fields; the loop puts the row's
        // text into an otherwise valid entry.
        std::string Page::Entry::*field;
        const char* text;
        bool accepted;
        int stored;
    } cases[] = {
        {"recording time 300", &Page::Entry::recordTime, "300", false, 0},
        {"recording time 255", &Page::Entry::recordTime, "255", true, 255},
        {"recording time empty", &Page::Entry::recordTime, "", true, 0},
        {"scan interval 256", &Page::Entry::scanInterval, "256", false, 0},
        {"snapshots 999", &Page::Entry::snapshots, "999", false, 0},
        {"output time 300", &Page::Entry::outputTime, "300", false, 0},
        {"output time 0", &Page::Entry::outputTime, "0", true, 0},
        {"output time not a number", &Page::Entry::outputTime, "1x", false, 0},
    };
    for (const Case& c : cases) {
        DevAlarmInputRecord record = Filled();
        const DevAlarmInputRecord before = record;
        Page::Entry entry = ValidEntry();
        entry.*c.field = c.text;
        ASSERT_EQ(Page::CollectEntry(1, entry, record), c.accepted) << c.name;
        if (!c.accepted) {
            // The comparison spans the whole record, so even a field handled before the refused
            // one must not have been written.
            EXPECT_EQ(memcmp(&record, &before, sizeof(record)), 0) << c.name;
            continue;
        }
        // Accepted rows change only the recording or the output time, so two choices are enough.
        // An accepted row for another field needs its own choice here.
        const uint8_t stored = c.field == &Page::Entry::recordTime ? record.byRecordTime : record.byOutputTime;
        EXPECT_EQ(stored, c.stored) << c.name;
    }
}

TEST(AlarmPage, OnlyTheFourInputsAreWritten)
{
    // The accepted inputs are 0 to 3, so -1 and 4 are the nearest values outside them.
    for (int input : {-1, 4, 5}) {
        DevAlarmInputRecord record = Filled();
        const DevAlarmInputRecord before = record;
        EXPECT_FALSE(Page::CollectEntry(input, ValidEntry(), record)) << input;
        EXPECT_EQ(memcmp(&record, &before, sizeof(record)), 0) << input;
    }
    // No contact picked keeps the one read.
    DevAlarmInputRecord record = Filled();
    Page::Entry entry = ValidEntry();
    entry.nContact = -1;
    ASSERT_TRUE(Page::CollectEntry(3, entry, record));
    EXPECT_EQ(record.byContact, 0xA5);
    // The input number shows that the record was still written although the contact was kept.
    EXPECT_EQ(record.byInput, 3);
}

}  // namespace
