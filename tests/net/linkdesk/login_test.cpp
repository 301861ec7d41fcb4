/*
 * Drives linkdesk's login, keepalive, relogin and logout against fake servers on loopback and
 * checks both the codes the host is given and the datagrams the servers got. A test scripts the
 * fake's answer, calls the exports, waits for a code in the recorder and then looks at the
 * recorded requests. The clock is frozen and moves when a test advances it, while the library's
 * threads run in real time; timeouts therefore need clock steps, and results need real waits.
 * Codes and request counts add up over a test, so tests that loop over cases compare with running
 * totals.
 */
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "fakedirserver.h"
#include "waitfor.h"
#include "fakefeedserver.h"
#include "fakesessionserver.h"
#include "fakewire.h"
#include "feedwatch.h"
#include "ldtesthelpers.h"
#include "linkdesk.h"
#include "loopback.h"
#include "logwriter.h"
#include "testclock.h"

using FakeWire::GetU16;
using FakeWire::GetU32;

namespace {
const char kPassword[] = "secret-pw";
const char kDigest[] = "d6943394cd88ef8bd8e18e6542ac9c27";  // MD5 of kPassword, computed apart

// Reads a fixed-width text field and cuts it at its first zero byte; a field filled to the end has
// none and comes back whole. An offset beyond the data makes substr throw, so the tests assert the
// size of the packet first.
std::string Field(const std::string& bytes, size_t offset, size_t width)
{
    std::string f = bytes.substr(offset, width);
    return f.substr(0, f.find('\0'));
}

// Unlike LoggedInTest, this fixture stops short of logging in, so a test can script the answer to
// the very first login.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestClock::Freeze(5000000);
        FakeStreamHub::Install();
        // The list of streamhub calls is global and outlives a test, so the last test's calls are
        // dropped here. It must happen before Initialize, whose own call is part of what the tests
        // expect.
        FakeStreamHub::Clear();
        ASSERT_EQ(LINKDESK_Initialize(), 0);
        ASSERT_TRUE(server.Start());
        ASSERT_EQ(LINKDESK_RegLoginMsg(&codes, &CodeRecorder::OnCode), 0);
    }
    void TearDown() override
    {
        // The library is shut down first, while the server and the recorder that its threads work
        // with still exist.
        EXPECT_EQ(LINKDESK_UnInitialize(), 0);
        server.Stop();
        TestClock::Release();
    }
    // Port 0 stands for the fixture's own server. The 0 this returns says that the login was
    // begun, not that it succeeded: refused and unanswered logins return it too, and their outcome
    // comes through the callback.
    int Login(uint16_t port = 0)
    {
        return LINKDESK_LoginDirSvr("127.0.0.1", port ? port : server.Port(), "acct", "operator", kPassword, 0);
    }
    // Logs in against the fake and waits for the success code.
    void LoggedIn()
    {
        // Codes pile up over a test, so the wait is for one more than there are now: with 3
        // recorded, it waits for the fourth.
        size_t before = codes.Codes().size();
        ASSERT_EQ(Login(), 0);
        ASSERT_TRUE(codes.WaitCount(before + 1));
        ASSERT_EQ(codes.Codes().back(), GPS_LOGIN_SUCCESS);
    }
    int LoginRequests() { return server.Count(1, 1); }

    CFakeSessionServer server;
    CodeRecorder codes;
};
}

TEST_F(LoginTest, BeforeAnyLoginThereIsNoServerAndNoSession)
{
    // Filled with "x" so that the empty string found later shows that GetSession wrote to the
    // buffer. With no login, GetDirSvr fails with 1, while GetSession and LogoutDirSvr still
    // return 0.
    char address[80] = "x";
    char session[40] = "x";
    unsigned short port = 0;
    EXPECT_EQ(LINKDESK_GetDirSvr(address, sizeof address, &port, session, sizeof session), 1);
    EXPECT_EQ(LINKDESK_GetSession(session, sizeof session), 0);
    EXPECT_STREQ(session, "");
    EXPECT_EQ(LINKDESK_LogoutDirSvr(), 0);
}

TEST_F(LoginTest, LoginRequestIsLaidOutAndTheSessionIsHandedOn)
{
    server.SetLogin(CFakeSessionServer::LoginAnswer, 0, "S-0001");
    LoggedIn();
    EXPECT_EQ(codes.Codes(), std::vector<int>{GPS_LOGIN_SUCCESS});

    auto requests = server.All(1, 1);
    ASSERT_EQ(requests.size(), 1u);
    const std::string& r = requests[0].bytes;
    // A header of 48 bytes and a body of 420: 64 for the version, 32 for the account, 32 for the
    // user, 256 for the digest, 4 for a number and 32 of zeros. The offsets below follow from
    // these widths, for example 48 + 64 = 112 for the account.
    ASSERT_EQ(r.size(), 468u);
    EXPECT_EQ(requests[0].head.dwTotal, 468u);
    EXPECT_EQ(requests[0].head.wSequence, 1);
    // The server has not given out a session yet, so the first request carries an empty one.
    EXPECT_EQ(requests[0].head.session, "");
    EXPECT_EQ(Field(r, 48, 64), "V3.0.1.2 120109");
    EXPECT_EQ(Field(r, 112, 32), "acct");
    EXPECT_EQ(Field(r, 144, 32), "operator");
    EXPECT_EQ(Field(r, 176, 256), kDigest);
    EXPECT_EQ(GetU32(r, 432), 1u);
    EXPECT_EQ(r.substr(436), std::string(32, '\0'));

    char address[80];
    char session[40];
    unsigned short port = 0;
    ASSERT_EQ(LINKDESK_GetDirSvr(address, sizeof address, &port, session, sizeof session), 0);
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_EQ(port, server.Port());
    EXPECT_STREQ(session, "S-0001");

    std::string where = "127.0.0.1:" + std::to_string(server.Port());
    // The whole list is compared, so number and order both count: the address is handed over
    // twice, and the session follows it.
    EXPECT_EQ(FakeStreamHub::Calls(), (std::vector<std::string>{"Initialize 0", "SetDirSvr " + where,
                                                                "SetDirSvr " + where, "SetSession S-0001"}));

    // feedwatch got the session too: a subscription authenticates with it.
    CFakeFeedServer feed;
    ASSERT_TRUE(feed.Start());
    FEEDWATCH_HANDLE h = nullptr;
    // The test gives feedwatch an address but no session, so the S-0001 that the feed server sees
    // must have come from the login.
    ASSERT_EQ(FEEDWATCH_OpenSubscribe(&h, FEEDWATCH_KIND_ALARM), 0);
    FEEDWATCH_SetSubsServer(h, "127.0.0.1", feed.Port());
    ASSERT_EQ(FEEDWATCH_StartWork(h), 0);
    ASSERT_TRUE(feed.WaitFor("subscribed", 1, 5000));
    EXPECT_EQ(feed.Last().session, "S-0001");
    FEEDWATCH_CloseSubscribe(h);

    ASSERT_EQ(LINKDESK_LogoutDirSvr(), 0);
    // The result of the wait is not checked here; the size assertion below reports a missing
    // logout and also catches a third one that has already arrived.
    server.WaitCount(1, 3, 2, 2000);
    auto logouts = server.All(1, 3);
    ASSERT_EQ(logouts.size(), 2u) << "logout is sent twice";
    for (auto& l : logouts) {
        EXPECT_EQ(l.bytes.size(), 48u);
        EXPECT_EQ(l.head.session, "S-0001");
    }
    // Logging out also forgets the server: the call that gave 0 above gives 1 again.
    EXPECT_EQ(LINKDESK_GetDirSvr(address, sizeof address, &port, session, sizeof session), 1);
}

TEST_F(LoginTest, EachAnswerResultGivesItsCode)
{
    struct Case {
        uint8_t result;
        int code;
    };
    // The results 3, 5, 7 and 200 stand for those without a code of their own, which become
    // GPS_LOGIN_FAILED. Results 0 and 8 are left out because they are the success and the
    // redirect, which other tests cover.
    const Case cases[] = {{1, GPS_LOGIN_REFUSED_1}, {2, GPS_LOGIN_REFUSED_2}, {4, GPS_LOGIN_NEED_UPGRADE},
                          {6, GPS_LOGIN_REFUSED_6}, {9, GPS_LOGIN_REFUSED_9}, {3, GPS_LOGIN_FAILED},
                          {5, GPS_LOGIN_FAILED},    {7, GPS_LOGIN_FAILED},    {200, GPS_LOGIN_FAILED}};
    size_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        server.SetLogin(CFakeSessionServer::LoginAnswer, c.result);
        ASSERT_EQ(Login(), 0);
        ASSERT_TRUE(codes.WaitCount(++n));
        EXPECT_EQ(codes.Codes().back(), c.code);
        // A failed first attempt ends the thread: logout returns at once and sends nothing.
        EXPECT_EQ(LINKDESK_LogoutDirSvr(), 0);
    }
    // One request for each of the nine cases: a refusal is an answer, so the request is not
    // repeated as it is after silence.
    EXPECT_EQ(LoginRequests(), static_cast<int>(n));
    EXPECT_EQ(server.Count(1, 3), 0);
}

// A success answer without its whole record, or one whose length field disagrees with its size, is no
// login: the attempt fails (and may be tried again), and no empty session is handed on.
TEST_F(LoginTest, ShortOrMislabelledSuccessAnswersFail)
{
    // The first number is the size the answer is cut to, with 0 for no cut; the second is added to
    // its length field. So {48, 0} leaves the bare header, while {0, 4} is a whole answer that
    // claims 4 bytes too many.
    const struct {
        size_t bytes;
        int totalDelta;
    } cases[] = {{48, 0}, {100, 0}, {291, 0}, {0, 4}, {0, -4}};
    size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + "," + std::to_string(c.totalDelta));
        server.SetLogin(CFakeSessionServer::LoginAnswer, 0, "S-SHORT");
        server.SetLoginCut(c.bytes, c.totalDelta);
        FakeStreamHub::Clear();
        ASSERT_EQ(Login(), 0);
        ++n;
        // A rejected answer may be followed by another try, which waits on the test clock, so time
        // has to be moved on until the failure is told.
        ASSERT_TRUE(AdvanceThenWait([&] { return codes.Codes().size() >= n; }, 1000, 60));
        EXPECT_EQ(codes.Codes().back(), GPS_LOGIN_FAILED);
        // The list was cleared before this login, so what is in it belongs to this case alone.
        // S-SHORT stands in the bad answer and must not get this far.
        for (const std::string& call : FakeStreamHub::Calls())
            EXPECT_EQ(call.find("SetSession"), std::string::npos) << call;
        EXPECT_EQ(LINKDESK_LogoutDirSvr(), 0);
    }
    server.SetLoginCut(0);
}

TEST_F(LoginTest, RedirectIsFollowedToTheNamedServer)
{
    CFakeSessionServer second;
    ASSERT_TRUE(second.Start());
    second.SetLogin(CFakeSessionServer::LoginAnswer, 0, "S-FINAL");
    server.SetLogin(CFakeSessionServer::LoginAnswer, 8, "S-REDIR");
    // Of the three places for an address, only the middle one is filled, so the empty first one
    // has to be passed over to reach the second server.
    server.SetRedirect("", "127.0.0.1", "", second.Port());
    LoggedIn();

    char address[80];
    char session[40];
    unsigned short port = 0;
    ASSERT_EQ(LINKDESK_GetDirSvr(address, sizeof address, &port, session, sizeof session), 0);
    // GetDirSvr now names the server that accepted the login, not the one the host passed in.
    EXPECT_EQ(port, second.Port());
    EXPECT_STREQ(session, "S-FINAL");
    auto requests = second.All(1, 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].head.session, "S-REDIR") << "the redirect's session goes into the next request";
    EXPECT_EQ(FakeStreamHub::Calls().back(), "SetSession S-FINAL");
    ASSERT_EQ(LINKDESK_LogoutDirSvr(), 0);
    // Logout follows the redirect too: both of its datagrams go to the second server and none to
    // the first.
    EXPECT_TRUE(second.WaitCount(1, 3, 2, 2000));
    EXPECT_EQ(server.Count(1, 3), 0);
}

TEST_F(LoginTest, NoAnswerOrAnswersFromAnotherPortFailAfterThreePasses)
{
    // One fake stays silent, the other answers from a port the request was not sent to. Such an
    // answer must count as none, so both modes have to end alike.
    const CFakeSessionServer::LoginMode modes[] = {CFakeSessionServer::LoginSilent, CFakeSessionServer::LoginOtherPort};
    size_t n = 0;
    int sent = 0;
    for (auto mode : modes) {
        SCOPED_TRACE(mode);
        server.SetLogin(mode, 0);
        ASSERT_EQ(Login(), 0);
        ++n;
        ASSERT_TRUE(AdvanceThenWait([&] { return codes.Codes().size() >= n; }, 1000, 40));
        EXPECT_EQ(codes.Codes().back(), GPS_LOGIN_FAILED);
        // The fake's count runs on over both modes: 3 requests after the first, 6 after the
        // second.
        sent += 3;
        EXPECT_EQ(LoginRequests(), sent);
    }
}

TEST_F(LoginTest, LateAnswerToAnEarlierRequestIsTaken)
{
    server.SetLogin(CFakeSessionServer::LoginLate, 0, "S-LATE");
    ASSERT_EQ(Login(), 0);
    // The fake answers the first request when the second comes: from then on time stands still, so
    // a loaded machine cannot run the clock on to a third request before the answer is read.
    ASSERT_TRUE(AdvanceThenWait([&] { return LoginRequests() >= 2; }, 1000, 20));
    ASSERT_TRUE(WaitFor([&] { return !codes.Codes().empty(); }));
    // The answer belongs to the first request but arrives while the second is outstanding. It is
    // accepted all the same, and no third request follows.
    EXPECT_EQ(codes.Codes(), std::vector<int>{GPS_LOGIN_SUCCESS});
    EXPECT_EQ(LoginRequests(), 2);
    char session[40];
    LINKDESK_GetSession(session, sizeof session);
    EXPECT_STREQ(session, "S-LATE");
}

TEST_F(LoginTest, ThirtySecondsOfSilenceLoseTheSessionAndLogInAgain)
{
    // The server still accepts logins but no longer answers keepalives, so after the login it
    // falls silent.
    server.SetKeepaliveEcho(false);
    LoggedIn();
    TestClock::Advance(10000);
    ASSERT_TRUE(server.WaitCount(1, 5, 1, 5000));
    auto keepalive = server.All(1, 5)[0];
    EXPECT_EQ(keepalive.bytes.size(), 48u);
    EXPECT_EQ(keepalive.head.session, "S-0001");
    // The keepalive goes on with the numbering of the login request, which had sequence 1. It is a
    // bare header that carries the session.
    EXPECT_EQ(keepalive.head.wSequence, 2);

    // Time moves only until the loss is told: the new login follows at once and waits for its
    // answer, which a clock still racing ahead would time out on a loaded machine.
    ASSERT_TRUE(AdvanceThenWait([&] { return codes.Codes().size() >= 2; }, 1000, 60));
    ASSERT_TRUE(WaitFor([&] { return codes.Codes().size() >= 3; }));
    // The loss is told before the new login's result, and the host does nothing to bring that
    // login about.
    EXPECT_EQ(codes.Codes(), (std::vector<int>{GPS_LOGIN_SUCCESS, GPS_LOGIN_DISCNT, GPS_LOGIN_SUCCESS}));
    EXPECT_EQ(LoginRequests(), 2);
    // A lower bound, since how many keepalives go out before the loss depends on how the steps and
    // the threads fall; with a 10 s period at least two fit into the 30 s.
    EXPECT_GE(server.Count(1, 5), 2);

    // The one log line of a lost session carries no secret.
    CLogWriter* writer = CLogWriter::GetInstance();
    std::string folder = writer->GetLogFolder();
    WIN32_FIND_DATAA found;
    // The folder must end in a separator, as the pattern is simply appended. It may also hold logs
    // of other tests, so the expected text may be in any of the files, while the session, password
    // and digest must be in none.
    HANDLE find = FindFirstFileA((folder + "*.log").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << "the lost session was logged";
    bool sawLine = false;
    // A do loop, because FindFirstFileA has already delivered the first file.
    do {
        std::ifstream in(folder + found.cFileName, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string all = text.str();
        sawLine = sawLine || all.find("GPS_LOGIN_DISCNT") != std::string::npos;
        EXPECT_EQ(all.find("S-0001"), std::string::npos);
        EXPECT_EQ(all.find(kPassword), std::string::npos);
        EXPECT_EQ(all.find(kDigest), std::string::npos);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    EXPECT_TRUE(sawLine);
}

TEST_F(LoginTest, KeepaliveEchoKeepsTheSession)
{
    LoggedIn();
    // 40 s in steps of one keepalive period; each keepalive is echoed before time moves on.
    for (int k = 1; k <= 4; ++k) {
        TestClock::Advance(10000);
        ASSERT_TRUE(server.WaitCount(1, 5, k, 5000));
        // Real time for the library to read the echo. If the clock jumped on before that, the
        // silence would look longer than it was.
        Sleep(150);
    }
    EXPECT_EQ(codes.Codes(), std::vector<int>{GPS_LOGIN_SUCCESS});
    EXPECT_EQ(LoginRequests(), 1);
}

TEST_F(LoginTest, EachServerNoticeGetsItsAnswerCodeAndReloginFlag)
{
    struct Case {
        uint16_t notice;
        int code;         // -1: no login callback
        uint16_t answer;  // 0: none
        bool relogin;
    };
    // The answer's command is the notice's plus one, as in 7 and 8. Notice 6 gets no answer but
    // brings a new login, and 13 goes to the device-change callback in place of the login one.
    const Case cases[] = {{6, GPS_LOGIN_FAILED, 0, true},       {7, GPS_LOGIN_NOTICE_7, 8, false},
                          {11, GPS_LOGIN_NOTICE_11, 12, false}, {15, GPS_LOGIN_NOTICE_15, 16, false},
                          {17, GPS_LOGIN_NOTICE_17, 18, false}, {13, -1, 14, false}};
    CodeRecorder changes;
    ASSERT_EQ(LINKDESK_DEVDeviceChangeCB(&changes, &CodeRecorder::OnCode), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        LoggedIn();
        size_t before = codes.Codes().size();
        // Counted after this case's own login, so a higher number later can only mean a relogin.
        int requests = LoginRequests();
        ASSERT_TRUE(server.PushNotice(c.notice));
        if (c.code >= 0) {
            ASSERT_TRUE(codes.WaitCount(before + 1));
            EXPECT_EQ(codes.Codes().back(), c.code);
        } else {
            ASSERT_TRUE(changes.WaitCount(1));
            EXPECT_EQ(changes.Codes(), std::vector<int>{0});
        }
        if (c.answer) {
            ASSERT_TRUE(server.WaitCount(1, c.answer, 1, 5000));
            // Each answer command occurs in one case only, so the first one recorded is the one
            // for this notice.
            auto answer = server.All(1, c.answer)[0];
            EXPECT_EQ(answer.bytes.size(), 48u);
            EXPECT_EQ(answer.head.dwTotal, 48u);
            EXPECT_EQ(answer.head.wSequence, 7) << "the notice's own header comes back";
        }
        // Relogin only after notice 6 (once the last attempt is 10 s old); 13 keeps the session.
        bool again = AdvanceUntil([&] { return LoginRequests() > requests; }, 1000, c.relogin ? 15 : 12);
        EXPECT_EQ(again, c.relogin);
        // The relogin's own answer comes before the next case's login, or that case would take it for its own.
        if (again) {
            ASSERT_TRUE(codes.WaitCount(before + 2));
            EXPECT_EQ(codes.Codes().back(), GPS_LOGIN_SUCCESS);
        }
        if (c.notice == 13) {
            // Notice 13 must add nothing to the login codes, even after the 12 s.
            EXPECT_EQ(codes.Codes().size(), before);
        }
    }
    // By the pattern of the other notices, 7 would be the answer to 6; the client sends neither.
    EXPECT_EQ(server.Count(1, 7), 0);
    EXPECT_EQ(server.Count(1, 6), 0);
}

TEST_F(LoginTest, ForeignAndMalformedDatagramsAreDropped)
{
    LoggedIn();
    // Each of these four datagrams has one flaw, noted beside it, so each check has to reject by
    // itself.
    ASSERT_TRUE(server.PushNotice(17, true));                      // from another port
    ASSERT_TRUE(server.PushRaw(FakeWire::Head(1, 7, 0, 60, 3)));   // length field says 60
    ASSERT_TRUE(server.PushRaw(FakeWire::Head(2, 7, 0, 48, 3)));   // not type 1
    ASSERT_TRUE(server.PushRaw(FakeWire::Head(1, 99, 0, 48, 3)));  // unknown command
    // That nothing happens cannot be waited for, so the library simply gets 300 ms of real time to
    // react wrongly.
    Sleep(300);
    EXPECT_EQ(codes.Codes(), std::vector<int>{GPS_LOGIN_SUCCESS});
    EXPECT_EQ(server.Count(1, 18), 0);
    EXPECT_EQ(server.Count(1, 8), 0);
    // A proper notice now gets through, which shows that the receiver is still running and that
    // the bad datagrams were really dropped, not just left unread.
    ASSERT_TRUE(server.PushNotice(7));
    ASSERT_TRUE(codes.WaitCount(2));
    EXPECT_EQ(codes.Codes().back(), GPS_LOGIN_NOTICE_7);
}

TEST_F(LoginTest, OneShotChecksOverTcpAndUdp)
{
    CFakeDirServer dir;
    ASSERT_TRUE(dir.Start());
    // The fake replies with the command one above the request's. The third argument of Packet is
    // the server's result, and CheckLogin returns it to the caller as it is, hence the 3 below.
    dir.On(1, 19, [](const FakeRequest&) { return FakeReply::Send(FakeWire::Packet(1, 20, 3, "")); });
    dir.On(1, 21, [](const FakeRequest&) { return FakeReply::Send(FakeWire::Packet(1, 22, 0, "")); });
    dir.On(2, 48, [](const FakeRequest& r) {
        std::string body;
        // The preset is the first number of the 36-byte answer; the rest is zeros. Unlike the two
        // handlers above, this one sends the request's sequence back.
        FakeWire::PutU32(body, 5);
        body.resize(36, '\0');
        return FakeReply::Send(FakeWire::Packet(2, 49, 0, body, r.head.wSequence));
    });
    EXPECT_EQ(LINKDESK_CheckLogin("operator", kPassword, dir.Host(), dir.Port()), 3);
    FakeRequest check = dir.Last(1, 19);
    // The same 420-byte body as in the login request, here without the 48-byte header, so each
    // offset is 48 lower: the user is at 144 - 48 = 96 and the digest at 176 - 48 = 128.
    ASSERT_EQ(check.body.size(), 420u);
    EXPECT_EQ(Field(check.body, 0, 64), "V3.0.1.2 120109");
    EXPECT_EQ(Field(check.body, 96, 32), "operator");
    EXPECT_EQ(Field(check.body, 128, 256), kDigest);
    EXPECT_EQ(GetU32(check.body, 384), 1u);

    EXPECT_EQ(LINKDESK_CheckOnline("who", dir.Host(), dir.Port()), 0);
    EXPECT_EQ(dir.Last(1, 21).body.size(), 40u);

    uint32_t preset = 0;
    EXPECT_EQ(LINKDESK_FreePresetGet("DEV-1", 9, dir.Host(), dir.Port(), &preset), 0);
    EXPECT_EQ(preset, 5u);
    FakeRequest p = dir.Last(2, 48);
    ASSERT_EQ(p.body.size(), 36u);
    EXPECT_EQ(Field(p.body, 0, 32), "DEV-1");
    EXPECT_EQ(GetU32(p.body, 32), 9u);

    // Nothing listens on this port, so the check fails with 1 instead of giving a server's result.
    EXPECT_EQ(LINKDESK_CheckOnline("who", "127.0.0.1", UnusedLoopbackPort()), 1);
}

namespace {
// Counts datagrams that reach one loopback address (127.0.0.x) on a given port; never answers.
class SilentListener {
public:
    // Port 0 lets the system choose a free port, which getsockname then reads back for Port().
    // Winsock must already be started when this is called. On failure the destructor still closes
    // the socket.
    bool Bind(const char* address, uint16_t port)
    {
        m_sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = inet_addr(address);
        if (bind(m_sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return false;
        int len = sizeof a;
        getsockname(m_sock, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        return true;
    }
    ~SilentListener()
    {
        if (m_sock != INVALID_SOCKET)
            closesocket(m_sock);
    }
    // Takes everything waiting in the socket and returns the total since Bind, not just what this
    // call read. The zero timeout makes select a mere poll, so the loop ends as soon as the queue
    // is empty. No thread is needed, as datagrams wait in the socket's buffer until they are read.
    int Drain()
    {
        char buffer[2048];
        for (;;) {
            fd_set rs;
            FD_ZERO(&rs);
            FD_SET(m_sock, &rs);
            timeval tv{0, 0};
            if (select(0, &rs, nullptr, nullptr, &tv) <= 0)
                return m_count;
            if (recv(m_sock, buffer, sizeof buffer, 0) > 0)
                ++m_count;
        }
    }
    uint16_t Port() const { return m_port; }

private:
    SOCKET m_sock = INVALID_SOCKET;
    uint16_t m_port = 0;
    int m_count = 0;
};
}

TEST_F(LoginTest, RedirectListIsTriedInTurnWithAFreshPassCount)
{
    // Three different texts for one silent loopback endpoint (Wine binds no other 127.x address):
    // each entry gets two unanswered passes before the next is tried, the last one three.
    SilentListener silent;
    ASSERT_TRUE(silent.Bind("127.0.0.1", 0));
    server.SetRedirect("127.1", "127.0.0.1", "localhost", silent.Port());
    ASSERT_EQ(Login(), 0);
    ASSERT_TRUE(AdvanceThenWait([&] { return !codes.Codes().empty(); }, 1000, 60));
    EXPECT_EQ(codes.Codes(), std::vector<int>{GPS_LOGIN_FAILED});
    // The first server answered with the redirect and is not asked again while the list is worked
    // through.
    EXPECT_EQ(LoginRequests(), 1);
    // Seven in all: two passes for each of the first two entries and three for the last. Were the
    // pass count not started afresh for each entry, there would be fewer.
    EXPECT_EQ(silent.Drain(), 2 + 2 + 3);
}

TEST_F(LoginTest, ReloginRefusedForUpgradeStopsTryingWhileOtherRefusalsRetry)
{
    struct Case {
        uint8_t result;
        int code;
        bool retries;
    };
    for (const Case c : {Case{2, GPS_LOGIN_REFUSED_2, true}, Case{4, GPS_LOGIN_NEED_UPGRADE, false}}) {
        SCOPED_TRACE(c.result);
        // The case before left a refusal and, in the end, no session, so the fake accepts logins
        // again for this case's start. The echo is off to make the session get lost by silence.
        server.SetLogin(CFakeSessionServer::LoginAnswer, 0);
        server.SetKeepaliveEcho(false);
        LoggedIn();
        size_t before = codes.Codes().size();
        // Changed once the login is through, so that the refusal meets the relogin and not the
        // first attempt.
        server.SetLogin(CFakeSessionServer::LoginAnswer, c.result);
        // Two more codes are due: the loss at index before, then the refusal at before + 1. With
        // one code recorded so far, these are the second and the third.
        ASSERT_TRUE(AdvanceThenWait([&] { return codes.Codes().size() >= before + 2; }, 1000, 40));
        std::vector<int> got = codes.Codes();
        EXPECT_EQ(got[before], GPS_LOGIN_DISCNT);
        EXPECT_EQ(got[before + 1], c.code);
        int requests = LoginRequests();
        // A relogin that fails is not the first attempt: the thread goes on, every 10 s, unless
        // the server asked for an upgrade.
        // A retry due may be sent only after the clock's last step on a loaded machine: it is waited
        // for; that none comes can only be seen within the steps.
        const auto again = [&] { return LoginRequests() > requests; };
        // 14 steps of 1 s reach past the 10 s between tries, so one that is due falls inside them.
        EXPECT_EQ(c.retries ? AdvanceThenWait(again, 1000, 14) : AdvanceUntil(again, 1000, 14), c.retries);
        // The relogin thread of the refused case may still be trying; the logout ends it, so that
        // the next case begins with a first login.
        ASSERT_EQ(LINKDESK_LogoutDirSvr(), 0);
    }
}
