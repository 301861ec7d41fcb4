// The control's link to the PTT server: login, join and leave in order against the fake, and what a
// wrong account, an absent server, a lost server or a hostile one leave it in.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "fakepttserver.h"
#include "pttlink.h"
#include "waitfor.h"

namespace {
CPttLink::Account AccountFor(uint16_t port, const std::string& password = "pw-7001")
{
    CPttLink::Account account;
    account.server = "127.0.0.1";
    account.port = port;
    account.deviceId = "7001";
    account.password = password;
    account.alias = "Cab 7";
    account.groupId = "9";
    return account;
}

bool PhaseIs(const CPttLink& link, CPttLink::Phase phase) { return link.GetState().phase == phase; }

// A port nothing listens on: one that was just given back.
uint16_t FreePort()
{
    CFakeTcpListener listener;
    listener.Start([](SOCKET, int) {});
    uint16_t port = listener.Port();
    listener.Stop();
    return port;
}
// A fake PTT server with the account, and a link set to log in to it.
class PttSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.SetAccount("7001", "pw-7001");
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(link.SetAccount(AccountFor(server.Port())));
    }
    CFakePttServer server;
    CPttLink link;
};
}  // namespace

TEST_F(PttSession, LogsInJoinsAndLeavesInOrder)
{
    link.Connect();
    // Queued behind the login, which is under way.
    link.Join();
    ASSERT_TRUE(WaitFor([&] { return link.GetState().joined; }));
    EXPECT_TRUE(PhaseIs(link, CPttLink::Phase::LoggedIn));
    link.Leave();
    ASSERT_TRUE(WaitFor([&] { return server.Log().size() == 3; }));
    EXPECT_TRUE(WaitFor([&] { return !link.GetState().joined; }));
    link.Stop();
    EXPECT_TRUE(PhaseIs(link, CPttLink::Phase::Idle));
    ASSERT_TRUE(WaitFor([&] { return server.Log().size() == 4; }));
    EXPECT_EQ((std::vector<std::string>{"ptt login 7001 (Cab 7) group 9 accepted", "ptt join 7001 group 9",
                                        "ptt leave 7001 group 9", "ptt logout 7001"}),
              server.Log());
}

TEST(PttLink, EndsInTheStateItsServerLeavesIt)
{
    struct Case {
        const char* name;
        std::string password;
        bool serverUp;
        CPttLink::Phase expected;
    } cases[] = {
        {"wrong password", "nope", true, CPttLink::Phase::Denied},
        {"no server", "pw-7001", false, CPttLink::Phase::Unreachable},
    };
    for (const Case& c : cases) {
        CFakePttServer server;
        server.SetAccount("7001", "pw-7001");
        uint16_t port = FreePort();
        if (c.serverUp) {
            ASSERT_TRUE(server.Start());
            port = server.Port();
        }
        CPttLink link;
        ASSERT_TRUE(link.SetAccount(AccountFor(port, c.password)));
        link.Connect();
        EXPECT_TRUE(WaitFor([&] { return PhaseIs(link, c.expected); })) << c.name;
        link.Join();
        EXPECT_FALSE(link.GetState().joined) << c.name;
    }
}

TEST_F(PttSession, AServerThatGoesAwayIsShownLost)
{
    link.Connect();
    ASSERT_TRUE(WaitFor([&] { return PhaseIs(link, CPttLink::Phase::LoggedIn); }));
    server.Stop();
    EXPECT_TRUE(WaitFor([&] { return PhaseIs(link, CPttLink::Phase::Lost); }));
}

TEST(PttLink, AnAnswerWithoutAnEndDoesNotHoldTheLink)
{
    // A peer that answers the login with 64 KiB and no line end, then stays silent.
    CFakeTcpListener hostile;
    ASSERT_TRUE(hostile.Start(
        [&](SOCKET s, int) {
        FakeIo::SendAll(s, std::string(65536, 'x'));
        FakeIo::HoldUntil(s, nullptr, hostile.StopEvent(), [](const std::string&) {});
        },
        0));
    CPttLink link;
    ASSERT_TRUE(link.SetAccount(AccountFor(hostile.Port())));
    link.Connect();
    EXPECT_TRUE(WaitFor([&] { return PhaseIs(link, CPttLink::Phase::Lost); }));
    link.Stop();
    hostile.Stop();
}

TEST(PttLink, AFieldThatWouldBreakALineIsRefused)
{
    CPttLink link;
    ASSERT_TRUE(link.SetAccount(AccountFor(1)));
    for (const char* bad : {"Cab\t7", "Cab\n7", "Cab\r7"}) {
        CPttLink::Account account = AccountFor(2);
        account.alias = bad;
        EXPECT_FALSE(link.SetAccount(account));
        EXPECT_EQ("Cab 7", link.GetAccount().alias) << "unchanged";
        EXPECT_EQ(1, link.GetAccount().port);
    }
}
