// The network page's conversions of addresses and ports, without a window.
#include <gtest/gtest.h>
#include <string.h>
#include "pagenetwork.h"

namespace {

TEST(NetworkPage, AddressesReadWithinTheirField)
{
    struct Case {
        const char* name;
        char field[16];
        bool valid;
        DWORD address;
    } cases[] = {
        {"dotted", "10.1.2.3", true, 0x0A010203},  {"highest", "255.255.255.255", true, 0xFFFFFFFF},
        {"number too big", "999.1.1.1", false, 0}, {"empty", "", false, 0},
        {"three parts", "10.1.2", false, 0},       {"trailing text", "10.1.2.3x", false, 0},
        {"blank inside", "10. 1.2.3", false, 0},   {"sign", "10.+1.2.3", false, 0},
    };
    for (const Case& c : cases) {
        DWORD address = 0;
        EXPECT_EQ(c.valid, CPageNetWork::AddressFromText(c.field, sizeof(c.field), &address)) << c.name;
        if (c.valid)
            EXPECT_EQ(c.address, address) << c.name;
    }
    // A field filled whole, with no zero, is read within its 16 bytes only.
    char full[17] = "1.2.3.4.5.6.7.89";
    // This replaces the literal's closing zero. A reader that ran past the 16 bytes it was given
    // would find another digit there instead of an end.
    full[16] = '0';
    DWORD address = 0;
    EXPECT_FALSE(CPageNetWork::AddressFromText(full, 16, &address));
    char padded[20];
    // Twelve bytes are the eleven characters and their zero. The digits after it, inside the field
    // and beyond it, must not join the address, so 40 stays 40.
    memcpy(padded, "10.20.30.40\0", 12);
    memcpy(padded + 12, "5678", 4);
    memcpy(padded + 16, "9999", 4);
    EXPECT_TRUE(CPageNetWork::AddressFromText(padded, 16, &address));
    EXPECT_EQ(DWORD(0x0A141E28), address);

    EXPECT_EQ("10.1.2.3", CPageNetWork::AddressText(0x0A010203));
    EXPECT_EQ("255.255.255.255", CPageNetWork::AddressText(0xFFFFFFFF));
}

TEST(NetworkPage, PortChecks)
{
    struct Case {
        const char* text;
        bool valid;
        int port;
    } cases[] = {
        {"0", true, 0}, {"65535", true, 65535}, {"65536", false, 0}, {"99999", false, 0},         {"80", true, 80},
        {"", true, 0},  {"-1", false, 0},       {"8O", false, 0},    {"0000000000080", false, 0},
    };
    for (const Case& c : cases) {
        // A value that no case expects, so a call that reports success without storing a port
        // fails the test.
        int port = -7;
        EXPECT_EQ(c.valid, CPageNetWork::ReadPort(c.text, &port)) << c.text;
        if (c.valid)
            EXPECT_EQ(c.port, port) << c.text;
    }
}

}  // namespace
