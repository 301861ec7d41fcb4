// The serial ports page's choices and checks, without a window.
#include <gtest/gtest.h>
#include <string.h>
#include "pagecomdlg.h"

namespace {

// Tests the static helpers that turn stored serial port settings into list entries and the page's
// choices back into the stored block. StopBitsEntry, ProtocolEntry and ChannelCount serve the
// lists; TakePort and TakeRs485 write one port's entry. The write tests start from a block of
// known bytes and keep a copy, so a field that should have been left alone shows up when the two
// are compared. Stored stop bits of 0 and 1 share the first entry, and above that the entry is the
// stored value less one.
TEST(SerialPage, StopBitsEntries)
{
    const struct {
        uint8_t stored;
        int entry;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(CPageComDlg::StopBitsEntry(c.stored), c.entry) << int(c.stored);
}

// The match is exact in case, so "pelco-d" counts as unknown. An unknown name goes in before the
// last entry, index 2 in a list of three, and an empty name selects nothing and is not inserted.
TEST(SerialPage, ProtocolNamesFindTheirEntryOrGoBeforeTheLast)
{
    const std::vector<std::string> list = {"PELCO-P", "PELCO-D", "Sony EVI-D100/P"};
    const struct {
        const char* name;
        int entry;
        bool insert;
    } cases[] = {
        {"PELCO-D", 1, false}, {"Sony EVI-D100/P", 2, false}, {"Custom-9", 2, true}, {"pelco-d", 2, true},
        {"", -1, false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of what is expected, so a call that leaves the flag unset fails.
        bool insert = !c.insert;
        EXPECT_EQ(CPageComDlg::ProtocolEntry(list, c.name, &insert), c.entry) << c.name;
        EXPECT_EQ(insert, c.insert) << c.name;
    }
    bool insert = false;
    // With an empty list there is no last entry to go before, and the name goes in at 0.
    EXPECT_EQ(CPageComDlg::ProtocolEntry({}, "X", &insert), 0);
    EXPECT_TRUE(insert);
}

// The list stops at four channels however many inputs there are.
TEST(SerialPage, ChannelsListedForTheVideoInputs)
{
    const struct {
        int inputs;
        int listed;
    } cases[] = {{0, 0}, {1, 1}, {4, 4}, {6, 4}, {8, 4}, {255, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(CPageComDlg::ChannelCount(c.inputs), c.listed) << c.inputs;
}

// Neighbouring bytes differ, so a field written by mistake or taken from the wrong place is
// noticed.
DevSerialBlock PatternBlock()
{
    DevSerialBlock block;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&block);
    for (size_t i = 0; i < sizeof(block); ++i)
        bytes[i] = static_cast<uint8_t>(0x40 + i);
    for (SerialPortEntry& entry : block.entries) {
        memset(entry.szProtocol, 0, sizeof(entry.szProtocol));
        // The 12 bytes put "junk" behind the terminator. That tells a field replaced as a whole
        // from one where just the visible text was rewritten.
        memcpy(entry.szProtocol, "PELCO-D\0junk", 12);
    }
    return block;
}

// An address must lie between 0 and 255, and an empty one counts as 0. A refused address leaves
// the whole RS485 entry as it was, but what TakePort has already put into the RS232 entry stays.
TEST(SerialPage, AnAddressOutsideItsRangeKeepsTheEntryAndTheRs232Choices)
{
    const struct {
        const char* address;
        bool taken;
        uint8_t stored;
    } cases[] = {
        {"0", true, 0}, {"255", true, 255}, {"", true, 0}, {"256", false, 0}, {"999", false, 0}, {"-1", false, 0},
    };
    for (const auto& c : cases) {
        DevSerialBlock block = PatternBlock();
        const DevSerialBlock before = block;
        // The RS232 port first, as the panel's Set takes it.
        CPageComDlg::TakePort(block.entries[kSerialRs232Entry], {10, 3, "2", 2});
        CPageComDlg::Rs485Choice choice = {{6, 3, "1", 0}, c.address, true, "PELCO-P"};
        EXPECT_EQ(CPageComDlg::TakeRs485(block, 2, choice), c.taken) << c.address;
        const SerialPortEntry& rs232 = block.entries[kSerialRs232Entry];
        EXPECT_EQ(rs232.dwBaudIndex, 10u) << c.address;
        EXPECT_EQ(rs232.byDataBits, 3) << c.address;
        EXPECT_EQ(rs232.byStopBits, 2) << c.address;
        EXPECT_EQ(rs232.byParity, 2) << c.address;
        EXPECT_EQ(rs232.byAddress, before.entries[kSerialRs232Entry].byAddress) << c.address;
        const SerialPortEntry& entry = block.entries[2];
        if (!c.taken) {
            // Compares the whole entry, so the address has to be checked before the first field is
            // written.
            EXPECT_EQ(memcmp(&entry, &before.entries[2], sizeof(entry)), 0) << c.address;
            continue;
        }
        EXPECT_EQ(entry.byAddress, c.stored) << c.address;
        // The channel stored is the index of the entry itself.
        EXPECT_EQ(entry.byChannel, 2) << c.address;
        EXPECT_EQ(entry.dwBaudIndex, 6u) << c.address;
        EXPECT_EQ(entry.byStopBits, 1) << c.address;
        // Another name replaces the whole field.
        char want[32] = "PELCO-P";
        EXPECT_EQ(memcmp(entry.szProtocol, want, sizeof(want)), 0) << c.address;
        EXPECT_EQ(entry.reserved, before.entries[2].reserved) << c.address;
    }
}

// -1 for a list and an empty stop bits text mean that nothing is selected, and those fields keep
// their stored values.
TEST(SerialPage, ListsWithoutASelectionAndAnUnchangedNameLeaveTheirFields)
{
    DevSerialBlock block = PatternBlock();
    const DevSerialBlock before = block;
    CPageComDlg::Rs485Choice choice = {{-1, -1, "", -1}, "7", true, "PELCO-D"};
    ASSERT_TRUE(CPageComDlg::TakeRs485(block, 0, choice));
    const SerialPortEntry& entry = block.entries[0];
    EXPECT_EQ(entry.dwBaudIndex, before.entries[0].dwBaudIndex);
    EXPECT_EQ(entry.byDataBits, before.entries[0].byDataBits);
    EXPECT_EQ(entry.byStopBits, before.entries[0].byStopBits);
    EXPECT_EQ(entry.byParity, before.entries[0].byParity);
    // Choosing the name already stored does not rewrite it, so even the bytes behind its
    // terminator remain.
    EXPECT_EQ(memcmp(entry.szProtocol, before.entries[0].szProtocol, sizeof(entry.szProtocol)), 0);
    EXPECT_EQ(entry.byAddress, 7);
    EXPECT_EQ(entry.byChannel, 0);

    // No protocol chosen: the name stays.
    block = before;
    // The flag decides here: without it the empty name is not taken as a new one.
    choice.bProtocolChosen = false;
    choice.protocol.clear();
    ASSERT_TRUE(CPageComDlg::TakeRs485(block, 1, choice));
    EXPECT_EQ(memcmp(block.entries[1].szProtocol, before.entries[1].szProtocol, 32), 0);

    // No channel listed: nothing of the RS485 entries changes, and the RS232 port may still go.
    block = before;
    choice.address = "999";
    // Channel -1 succeeds before the address is looked at, since "999" would otherwise be refused.
    EXPECT_TRUE(CPageComDlg::TakeRs485(block, -1, choice));
    EXPECT_EQ(memcmp(&block, &before, sizeof(block)), 0);
}

}  // namespace
