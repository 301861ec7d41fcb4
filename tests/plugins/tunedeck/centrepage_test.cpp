// The data-centre page's Set checks, without a window.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include "pagemidwaredtu.h"
#include "tunedeckres.h"

namespace {

// Neighbouring bytes differ, so a value written at the wrong place or a field that should have
// been kept shows up in the comparisons.
DataCenterEntry PatternEntry()
{
    DataCenterEntry entry;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&entry);
    for (size_t i = 0; i < sizeof(entry); ++i)
        bytes[i] = static_cast<uint8_t>(0x30 + i);
    return entry;
}

TEST(CentrePage, PortAndUserChecks)
{
    // The failed column is the string id of the message, or 0 when the entry is accepted. In the
    // last row both numbers are too large and the port's message comes back, which fixes the order
    // of the checks: port first, then user.
    const struct {
        const char* name;
        int center;
        const char* port;
        const char* user;
        int failed;
    } cases[] = {
        {"centre 5", 4, "6608", "1001", 0},
        {"highest port, user 0", 0, "65535", "0", 0},
        {"port 0", 6, "0", "65535", 0},
        {"port 99999", 1, "99999", "1", IDS_PORT_RANGE},
        {"port 65536", 1, "65536", "1", IDS_PORT_RANGE},
        {"user 70000", 2, "80", "70000", IDS_NUMBER_RANGE},
        {"both wrong", 3, "99999", "70000", IDS_PORT_RANGE},
    };
    for (const auto& c : cases) {
        DataCenterEntry entry = PatternEntry();
        const DataCenterEntry before = entry;
        // The values are given by position: not enabled, upload on, transport 1, then the port and
        // user texts. Reordering the members of EntryInput would change what this line means.
        const CPageMidwareDtu::EntryInput input = {false, true, 1, c.port, c.user};
        EXPECT_EQ(CPageMidwareDtu::TakeEntry(entry, c.center, input), c.failed) << c.name;
        // Taken before the checks, whatever they give.
        EXPECT_EQ(entry.byNumber, c.center) << c.name;
        EXPECT_EQ(entry.byEnable, 0) << c.name;
        EXPECT_EQ(entry.byUpload, 1) << c.name;
        EXPECT_EQ(entry.byTransport, 1) << c.name;
        // The port is stored as soon as its own check passes. In the row with user 70000 the entry
        // therefore gets port 80 but keeps its old user number, so a refused call can leave the
        // entry partly changed.
        if (c.failed == IDS_PORT_RANGE)
            EXPECT_EQ(entry.wPort, before.wPort) << c.name;
        else
            EXPECT_EQ(entry.wPort, atoi(c.port)) << c.name;
        if (c.failed == 0)
            EXPECT_EQ(entry.wUser, atoi(c.user)) << c.name;
        else
            EXPECT_EQ(entry.wUser, before.wUser) << c.name;
        // The address and the password are the window's part.
        EXPECT_EQ(memcmp(entry.szAddress, before.szAddress, sizeof(entry.szAddress)), 0) << c.name;
        EXPECT_EQ(memcmp(entry.szPassword, before.szPassword, sizeof(entry.szPassword)), 0) << c.name;
    }
}

TEST(CentrePage, ATransportNotChosenStaysAsRead)
{
    DataCenterEntry entry = PatternEntry();
    // The value 7 is set so that it can be recognised afterwards: transport -1 must leave it alone
    // while the enable and upload flags are still written.
    entry.byTransport = 7;
    const CPageMidwareDtu::EntryInput input = {true, false, -1, "1", "2"};
    EXPECT_EQ(CPageMidwareDtu::TakeEntry(entry, 0, input), 0);
    EXPECT_EQ(entry.byTransport, 7);
    EXPECT_EQ(entry.byEnable, 1);
    EXPECT_EQ(entry.byUpload, 0);
}

}  // namespace
