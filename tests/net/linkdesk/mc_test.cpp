/*
 * Drives the message-centre exports against a fake session server: a command goes out as a
 * datagram, the test examines what the server received, then an answer comes back and its MCAnswer
 * reaches a callback. The fixture logs in and starts the centre before a test, and a collector
 * keeps the delivered answers under a lock until the test thread reads and releases them. Resends,
 * time-outs and sweeps follow a test clock that the tests push forward. Real sleeps appear where
 * the expectation is that nothing more arrives.
 */
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "fakesessionserver.h"
#include "fakewire.h"
#include "imsgcenter.h"
#include "ldtesthelpers.h"
#include "linkdesk.h"
#include "testclock.h"

using FakeWire::GetU32;

namespace {
// Reads a zero-padded text field of fixed width. Without a zero, find returns npos and the full
// width comes back; an offset past the end makes substr throw. Eleven digits in a 32-byte field
// come back as 11 characters, not 32.
std::string Field(const std::string& bytes, size_t offset, size_t width)
{
    std::string f = bytes.substr(offset, width);
    return f.substr(0, f.find('\0'));
}

// Answers as delivered; the test reads them on its own thread and releases them.
struct Answers {
    // The callback and the test thread share the list, so each access to it takes this lock.
    std::mutex mutex;
    std::condition_variable changed;
    // The answers belong to the collector until ReleaseAll hands them back. One entry is added per
    // delivery, so the size is also the number of deliveries since the last release.
    std::vector<MCAnswer*> list;

    // Own and default callbacks both use this function; the user pointer alone decides which
    // collector receives the answer.
    static void CALLBACK OnAnswer(MCAnswer* answer, void* user)
    {
        Answers* self = static_cast<Answers*>(user);
        {
            // The lock ends before the notify, so a woken waiter need not block on it at once.
            std::lock_guard<std::mutex> lock(self->mutex);
            self->list.push_back(answer);
        }
        self->changed.notify_all();
    }
    // Waits in real time, not on the test clock, and returns false if fewer than n answers came.
    // It accepts more than n, so a test that forbids a surplus answer has to check Count
    // afterwards.
    bool WaitCount(size_t n, uint32_t ms = 5000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return list.size() >= n; });
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return list.size();
    }
    // An index past the end gives null. The pointer stays usable after the lock is dropped,
    // because entries go away only through ReleaseAll, which the test thread itself calls.
    MCAnswer* At(size_t i)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return i < list.size() ? list[i] : nullptr;
    }
    // Clearing the list makes a second call harmless, which TearDown relies on after a test that
    // has already released its answers. Indices start again at 0 afterwards.
    void ReleaseAll()
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (MCAnswer* a : list)
            LINKDESK_MCReleaseMsg(a);
        list.clear();
    }
};

// Answer values are plain integers that may carry an address. Which ones do depends on the kind:
// for kind 1 the first value is the device id text, while the second is a number.
const char* Text(uintptr_t value) { return reinterpret_cast<const char*>(value); }

// Runs each test with a started centre and no default callback. The two collectors tell the
// delivery routes apart: own is passed along with a command, fallback is registered as the default
// callback.
class MessageCentreTest : public LoggedInTest {
protected:
    MessageCentreTest() : LoggedInTest(7000000, false) {}
    void SetUp() override
    {
        LoggedInTest::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so it has to be checked
        // here before the centre is started on a login that did not succeed.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(LINKDESK_MCStartWork(), 0);
        // Each test begins without a default callback, since a collector registered by one test is
        // destroyed along with its fixture.
        LINKDESK_MCRegMsgCB(nullptr, nullptr);
    }
    void TearDown() override
    {
        own.ReleaseAll();
        fallback.ReleaseAll();
        EXPECT_EQ(LINKDESK_MCStopWork(), 0);
        LoggedInTest::TearDown();
    }
    // The answer of the last request (type, command), built by hand, sent to the socket it came from.
    void Answer(uint8_t type, uint16_t command, uint8_t result, const std::string& body, int request = -1,
                bool otherPort = false)
    {
        auto all = session.All(type, command);
        // A failed ASSERT leaves only this helper. The calling test goes on and normally fails at
        // its next wait for an answer.
        ASSERT_FALSE(all.empty());
        // A request index counts in order of arrival from 0; the default of -1 picks the latest
        // one.
        auto& r = request < 0 ? all.back() : all[static_cast<size_t>(request)];
        // An answer carries the request's command plus one and repeats its sequence number, which
        // is what ties it to the pending command. The total includes the 48-byte header: a
        // 380-byte status makes 428.
        std::string bytes = FakeWire::Head(type, static_cast<uint16_t>(command + 1), result,
                                           static_cast<uint32_t>(48 + body.size()), r.head.wSequence) +
                            body;
        ASSERT_TRUE(session.SendRaw(bytes, r.from, otherPort));
    }

    Answers own;
    Answers fallback;
};
}

TEST_F(MessageCentreTest, NotLoggedInGives101AndNoCallback)
{
    ASSERT_EQ(LINKDESK_LogoutDirSvr(), 0);
    // A recognisable non-null value, never dereferenced, that shows the failed call leaves the
    // caller's handle variable alone.
    LINKDESK_HANDLE out = reinterpret_cast<LINKDESK_HANDLE>(0x1234);
    EXPECT_EQ(LINKDESK_MCSendText("DEV-1", "hi", &own, &Answers::OnAnswer), 101);
    EXPECT_EQ(LINKDESK_MCReadMotionParam("DEV-1", 1, &own, &Answers::OnAnswer, &out), 101);
    EXPECT_EQ(out, reinterpret_cast<LINKDESK_HANDLE>(0x1234));
    // The condition is never true, so this simply runs 10 steps of 2 s. Those 20 s would be enough
    // for a wrongly queued command to time out and call back.
    AdvanceUntil([] { return false; }, 2000, 10);
    EXPECT_EQ(own.Count(), 0u);
    EXPECT_EQ(session.Count(2, 5), 0);
    EXPECT_EQ(CIMsgCenter::GetInstance().PendingCount(), 0u);
}

TEST_F(MessageCentreTest, AnsweredCommandReachesItsOwnCallbackWithItsValues)
{
    // The fake server stays silent in this mode, so the only answers are those the test builds
    // itself.
    session.SetMc(CFakeSessionServer::McNone);
    ASSERT_EQ(LINKDESK_MCReadDevStatus("DEV-1", &own, &Answers::OnAnswer), 0);
    ASSERT_TRUE(session.WaitCount(2, 11, 1, 5000));
    auto request = session.All(2, 11)[0];
    // 48 header bytes plus a 32-byte device id.
    EXPECT_EQ(request.head.dwTotal, 80u);
    EXPECT_EQ(request.head.session, "S-0001");
    EXPECT_EQ(Field(request.bytes, 48, 32), "DEV-1");

    // The pattern has zeros inside it as well, at index 0 and again at 256 (256 * 7 is a multiple
    // of 256). A copy that treated the block as text would stop there, so the comparison below
    // uses the full length.
    std::string status(380, '\0');
    for (size_t i = 0; i < status.size(); ++i)
        status[i] = static_cast<char>(i * 7);
    Answer(2, 11, 0, status);
    ASSERT_TRUE(own.WaitCount(1));
    MCAnswer* a = own.At(0);
    EXPECT_EQ(a->nKind, 5u);
    EXPECT_EQ(a->nResult, 0);
    EXPECT_STREQ(Text(a->nValue1), "DEV-1");
    EXPECT_EQ(std::string(Text(a->nValue2), 380), status);
    EXPECT_EQ(a->hCommand != nullptr, true);

    // A body of another size is still delivered, and the block keeps its zeros.
    ASSERT_EQ(LINKDESK_MCReadDevStatus("DEV-2", &own, &Answers::OnAnswer), 0);
    ASSERT_TRUE(session.WaitCount(2, 11, 2, 5000));
    Answer(2, 11, 9, std::string(100, 'x'));
    ASSERT_TRUE(own.WaitCount(2));
    EXPECT_EQ(own.At(1)->nResult, 9);
    // Reading 380 bytes is valid whatever the body size, because the block has its full length
    // even when nothing was copied into it.
    EXPECT_EQ(std::string(Text(own.At(1)->nValue2), 380), std::string(380, '\0'));

    // A success whose body has another size is no success: a failure, the block untouched.
    for (size_t size : {0u, 100u, 379u, 381u}) {
        SCOPED_TRACE(size);
        // Requests and answers run in step here, so one number serves both. In the first round n
        // is 2: the third request is awaited and the answer at index 2 is checked. Sizes 379 and
        // 381 sit on either side of the exact 380.
        const size_t n = own.Count();
        ASSERT_EQ(LINKDESK_MCReadDevStatus("DEV-3", &own, &Answers::OnAnswer), 0);
        ASSERT_TRUE(session.WaitCount(2, 11, static_cast<int>(n + 1), 5000));
        Answer(2, 11, 0, std::string(size, 'y'));
        ASSERT_TRUE(own.WaitCount(n + 1));
        EXPECT_EQ(own.At(n)->nResult, 101);
        EXPECT_EQ(std::string(Text(own.At(n)->nValue2), 380), std::string(380, '\0'));
    }
}

// Sends ten commands that stay unanswered, then checks each body by its byte offsets behind the
// 48-byte header. The sends come first, so the checks have to find each request by type and
// command.
TEST_F(MessageCentreTest, BodiesAreLaidOutPerKind)
{
    session.SetMc(CFakeSessionServer::McNone);
    uint32_t shield[3] = {11, 12, 13};
    uint8_t block1028[1028];
    memset(block1028, 0x5A, sizeof block1028);
    uint8_t fix[44] = {};
    strcpy(reinterpret_cast<char*>(fix), "DEV-FIX");
    // One slot for each of the four commands below that hand out a handle; all are released at the
    // end.
    std::vector<LINKDESK_HANDLE> handles(4, nullptr);

    ASSERT_EQ(LINKDESK_MCSendSMS("DEV-1", 4, "13800000000", "hello"), 0);
    // 200 characters exceed what the text field takes, so the cut to 140 can be checked below.
    ASSERT_EQ(LINKDESK_MCSendSMSEx("DEV-1", 4, "A", std::string(200, 'b').c_str()), 0);
    ASSERT_EQ(LINKDESK_MCSendTextEx("DEV-1", "text", nullptr, nullptr), 0);
    ASSERT_EQ(LINKDESK_MCSendPtz("DEV-1", 1, 2, 3, 4, nullptr, nullptr), 0);
    ASSERT_EQ(LINKDESK_MCSendCtrl("DEV-1", 77, "ctl", "ctl-pw"), 0);
    ASSERT_EQ(LINKDESK_MCChangeUsrPwd("old-pw", "new-pw", nullptr, nullptr, &handles[0]), 0);
    ASSERT_EQ(LINKDESK_MCSetUsrAlarmShield(shield, 3, nullptr, nullptr, &handles[1]), 0);
    ASSERT_EQ(LINKDESK_MCSendCfg("DEV-1", "ignored", 10, 66, nullptr, nullptr, &handles[2]), 0);
    ASSERT_EQ(LINKDESK_MCSetParam("DEV-1", 3, block1028, nullptr, nullptr, &handles[3]), 0);
    ASSERT_EQ(LINKDESK_MCSetDevFixGPS(fix, nullptr, nullptr, nullptr), 0);

    struct Case {
        uint8_t type;
        uint16_t command;
        size_t body;
    };
    // Sizes are sums of fixed fields. The SMS has 4 + 32 + 32 + 148 = 216, the PTZ command 32 + 4
    // * 4 = 48, control 32 + 4 + 256 + 256 = 548, and the shield list 4 + 3 * 4 = 16.
    const Case cases[] = {{2, 3, 216}, {2, 62, 216}, {2, 64, 288}, {2, 9, 48},    {2, 7, 548},
                          {1, 9, 512}, {6, 1, 16},   {2, 38, 40},  {2, 44, 1068}, {2, 56, 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(session.WaitCount(c.type, c.command, 1, 5000));
        EXPECT_EQ(session.All(c.type, c.command)[0].bytes.size(), 48 + c.body);
    }
    std::string sms = session.All(2, 3)[0].bytes.substr(48);
    // This field is 0 although the caller passed 4. The caller's number comes back in the answer
    // instead, as its second value.
    EXPECT_EQ(GetU32(sms, 0), 0u);
    EXPECT_EQ(Field(sms, 4, 32), "DEV-1");
    EXPECT_EQ(Field(sms, 36, 32), "13800000000");
    EXPECT_EQ(Field(sms, 68, 148), "hello");
    EXPECT_EQ(Field(session.All(2, 62)[0].bytes, 48 + 68, 148).size(), 140u) << "at most 140 characters";
    std::string ptz = session.All(2, 9)[0].bytes.substr(48);
    // One weighted sum checks all four values and their order: 1 + 20 + 300 + 4000 = 4321.
    // Swapping the first two would give 4312.
    EXPECT_EQ(GetU32(ptz, 32) + GetU32(ptz, 36) * 10 + GetU32(ptz, 40) * 100 + GetU32(ptz, 44) * 1000, 4321u);
    std::string ctrl = session.All(2, 7)[0].bytes.substr(48);
    EXPECT_EQ(GetU32(ctrl, 32), 77u);
    EXPECT_EQ(Field(ctrl, 36, 256), "ctl");
    EXPECT_EQ(Field(ctrl, 292, 256), "CA546B82E05D24465CDE50B7A77D8BCB") << "upper-case digest for control";
    std::string pwd = session.All(1, 9)[0].bytes.substr(48);
    EXPECT_EQ(Field(pwd, 0, 256), "1f839e097163424c1965065b3f6adf6b");
    EXPECT_EQ(Field(pwd, 256, 256), "647775114ff093d5d981c0523d23cba4");
    std::string sh = session.All(6, 1)[0].bytes.substr(48);
    EXPECT_EQ(GetU32(sh, 0), 3u);
    // The list starts right behind its count at offset 4, so the third entry lies at 4 + 2 * 4 =
    // 12.
    EXPECT_EQ(GetU32(sh, 12), 13u);
    EXPECT_EQ(GetU32(session.All(2, 38)[0].bytes, 48 + 32), 66u);
    EXPECT_EQ(Field(session.All(2, 38)[0].bytes, 48, 32), "") << "no device id in the configuration body";
    // 1068 bytes as the server expects them: the block, then 4 zero bytes.
    EXPECT_EQ(session.All(2, 44)[0].bytes.substr(48 + 36), std::string(1028, '\x5A') + std::string(4, '\0'));
    EXPECT_EQ(Field(session.All(2, 56)[0].bytes, 48, 32), "DEV-FIX");
    for (LINKDESK_HANDLE h : handles) {
        EXPECT_NE(h, nullptr);
        EXPECT_EQ(LINKDESK_MCReleaseHandle(h), 0);
    }
    // A null list with a non-zero count and a count that is too large are both refused with 1.
    EXPECT_EQ(LINKDESK_MCSetUsrAlarmShield(nullptr, 2, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(LINKDESK_MCSetUsrAlarmShield(shield, 100000, nullptr, nullptr, nullptr), 1);
}

// The configured count is the number of sends in all, not of extra ones: 2 means one resend, 1
// means none. Either way the command ends in exactly one answer with result 101.
TEST_F(MessageCentreTest, UnansweredCommandIsResentThenTimesOut)
{
    struct Case {
        int retries;
        int sends;
    };
    for (const Case c : {Case{2, 2}, Case{1, 1}}) {
        SCOPED_TRACE(c.retries);
        session.SetMc(CFakeSessionServer::McNone);
        LINKDESK_SetRecntCount(c.retries);
        // Both rounds share one server and one collector, so the checks work with differences from
        // these starting counts.
        int before = session.Count(2, 5);
        size_t answers = own.Count();
        ASSERT_EQ(LINKDESK_MCSendText("DEV-1", "hi", &own, &Answers::OnAnswer), 0);
        ASSERT_TRUE(session.WaitCount(2, 5, before + 1, 5000));
        if (c.sends == 2) {
            // Four seconds of test clock must pass without a resend; the four further seconds
            // below must bring it.
            EXPECT_FALSE(AdvanceUntil([&] { return session.Count(2, 5) > before + 1; }, 1000, 4));
            // Past the resend time the clock stands still; the sweep thread may still be on its way.
            auto resent = [&] { return session.Count(2, 5) > before + 1; };
            ASSERT_TRUE(AdvanceThenWait(resent, 1000, 4));
            auto all = session.All(2, 5);
            // The resend keeps its sequence number, so an answer to either datagram finds the same
            // pending command.
            EXPECT_EQ(all[static_cast<size_t>(before)].head.wSequence, all.back().head.wSequence);
        }
        // Not before 12 s after the last send (6 s leave room for a late look at the fake under
        // load); then within the next sweeps.
        EXPECT_FALSE(AdvanceUntil([&] { return own.Count() > answers; }, 1000, 6));
        auto answered = [&] { return own.Count() > answers; };
        // With the 6 s already passed, this reaches up to 18 s after the last send, beyond the 12
        // s limit and the sweep that notices it.
        ASSERT_TRUE(AdvanceThenWait(answered, 1000, 12));
        EXPECT_EQ(own.At(answers)->nResult, 101);
        EXPECT_EQ(own.At(answers)->nKind, 2u);
        // Ten more seconds show that neither another send nor a second answer follows the
        // time-out.
        AdvanceUntil([] { return false; }, 2000, 5);
        EXPECT_EQ(session.Count(2, 5), before + c.sends);
        EXPECT_EQ(own.Count(), answers + 1);

        // An answer after the time-out is not delivered a second time.
        Answer(2, 5, 0, "");
        Sleep(200);
        EXPECT_EQ(own.Count(), answers + 1);
    }
    EXPECT_EQ(LINKDESK_SetRecntCount(0), 0);
    EXPECT_EQ(LINKDESK_SetRecntCount(25), 25);
}

TEST_F(MessageCentreTest, DuplicateUnknownAndForeignAnswersAreIgnored)
{
    session.SetMc(CFakeSessionServer::McDuplicate);
    ASSERT_EQ(LINKDESK_MCSendText("DEV-1", "one", &own, &Answers::OnAnswer), 0);
    ASSERT_TRUE(own.WaitCount(1));
    // The wait above proves only that at least one answer came; this pause gives the duplicate
    // time to show up.
    Sleep(300);
    EXPECT_EQ(own.Count(), 1u) << "the second answer with the same sequence is dropped";

    session.SetMc(CFakeSessionServer::McUnknownSequence);
    ASSERT_EQ(LINKDESK_MCSendText("DEV-1", "two", &own, &Answers::OnAnswer), 0);
    ASSERT_TRUE(session.WaitCount(2, 5, 2, 5000));
    Sleep(300);
    EXPECT_EQ(own.Count(), 1u);

    Answer(2, 5, 0, "", -1, true);  // the right sequence, from another port
    Sleep(300);
    EXPECT_EQ(own.Count(), 1u);
    Answer(2, 5, 0, "");
    // The same answer from the right port is accepted, so the ignored ones left the command
    // pending.
    ASSERT_TRUE(own.WaitCount(2));
    EXPECT_STREQ(Text(own.At(1)->nValue2), "two");
}

TEST_F(MessageCentreTest, ReleasedHandleSendsTheAnswerToTheDefaultCallbackOrNobody)
{
    session.SetMc(CFakeSessionServer::McNone);
    ASSERT_EQ(LINKDESK_MCRegMsgCB(&fallback, &Answers::OnAnswer), 0);
    LINKDESK_HANDLE h = nullptr;
    ASSERT_EQ(LINKDESK_MCReadMotionParam("DEV-1", 3, &own, &Answers::OnAnswer, &h), 0);
    ASSERT_NE(h, nullptr);
    // Releasing the handle before the answer arrives detaches the own callback, but the command is
    // still sent and still waits for its answer.
    ASSERT_EQ(LINKDESK_MCReleaseHandle(h), 0);
    ASSERT_TRUE(session.WaitCount(2, 19, 1, 5000));
    std::string motion(44, 'm');
    Answer(2, 19, 0, motion);
    ASSERT_TRUE(fallback.WaitCount(1));
    EXPECT_EQ(own.Count(), 0u);
    EXPECT_EQ(fallback.At(0)->nKind, 9u);
    EXPECT_EQ(fallback.At(0)->nValue1, 3u);
    EXPECT_EQ(std::string(Text(fallback.At(0)->nValue2), 44), motion);
    fallback.ReleaseAll();

    // No default callback: nobody hears, and the command goes at the next sweep.
    ASSERT_EQ(LINKDESK_MCRegMsgCB(nullptr, nullptr), 0);
    ASSERT_EQ(LINKDESK_MCReadMotionParam("DEV-1", 4, &own, &Answers::OnAnswer, &h), 0);
    ASSERT_EQ(LINKDESK_MCReleaseHandle(h), 0);
    ASSERT_TRUE(session.WaitCount(2, 19, 2, 5000));
    Answer(2, 19, 0, motion);
    // An answered command leaves the pending list at a sweep, which needs the clock to move. Six
    // seconds are less than the 12 s time-out, so the removal is due to the answer.
    ASSERT_TRUE(AdvanceUntil([] { return CIMsgCenter::GetInstance().PendingCount() == 0; }, 1000, 6));
    EXPECT_EQ(own.Count(), 0u);
    EXPECT_EQ(fallback.Count(), 0u);
}

TEST_F(MessageCentreTest, CommandsWithoutOwnCallbackAnswerThroughTheDefault)
{
    int marker = 0;
    (void)marker;
    ASSERT_EQ(LINKDESK_MCRegMsgCB(&fallback, &Answers::OnAnswer), 0);
    session.SetMcReply(2, 3, 0, "");
    // This call takes no callback, so the default one is the only way its answer can be heard.
    ASSERT_EQ(LINKDESK_MCSendSMS("DEV-9", 42, "num", "msg"), 0);
    ASSERT_TRUE(fallback.WaitCount(1));
    MCAnswer* a = fallback.At(0);
    EXPECT_EQ(a->nKind, 1u);
    EXPECT_STREQ(Text(a->nValue1), "DEV-9");
    // The caller's own number comes back unchanged, which lets a host match the answer to its
    // request.
    EXPECT_EQ(a->nValue2, 42u);
    EXPECT_STREQ(Text(a->nValue3), "num");
    EXPECT_STREQ(Text(a->nValue4), "msg");
}

TEST_F(MessageCentreTest, SequenceCounterWrapsWithoutDisturbingPendingCommands)
{
    session.SetMc(CFakeSessionServer::McNone);
    // The counter holds the last number used: the next command gets 65535, and the one after it
    // wraps to 0, which is a valid sequence number.
    CIMsgCenter::GetInstance().SetSequenceCounter(65534);
    ASSERT_EQ(LINKDESK_MCSendText("DEV-A", "a", &own, &Answers::OnAnswer), 0);
    ASSERT_EQ(LINKDESK_MCSendText("DEV-B", "b", &own, &Answers::OnAnswer), 0);
    ASSERT_TRUE(session.WaitCount(2, 5, 2, 5000));
    auto all = session.All(2, 5);
    EXPECT_EQ(all[0].head.wSequence, 65535);
    EXPECT_EQ(all[1].head.wSequence, 0);
    // Answered in reverse order, so the answers can only be told apart by sequence number, not by
    // the order of sending.
    Answer(2, 5, 0, "", 1);
    Answer(2, 5, 0, "", 0);
    ASSERT_TRUE(own.WaitCount(2));
    EXPECT_STREQ(Text(own.At(0)->nValue1), "DEV-B");
    EXPECT_STREQ(Text(own.At(1)->nValue1), "DEV-A");
}

TEST_F(MessageCentreTest, StoppingWithPendingCommandsIsClean)
{
    ASSERT_EQ(LINKDESK_MCSendText("DEV-1", "answered", &own, &Answers::OnAnswer), 0);
    ASSERT_TRUE(own.WaitCount(1));  // held across the stop, released after it
    session.SetMc(CFakeSessionServer::McNone);
    LINKDESK_HANDLE h = nullptr;
    ASSERT_EQ(LINKDESK_MCGetParam("DEV-1", 1, &own, &Answers::OnAnswer, &h), 0);
    ASSERT_EQ(LINKDESK_MCSendText("DEV-1", "pending", &own, &Answers::OnAnswer), 0);
    ASSERT_TRUE(session.WaitCount(2, 42, 1, 5000));
    // Stopping deletes the pending commands without calling back.
    EXPECT_EQ(LINKDESK_MCStopWork(), 0);
    EXPECT_EQ(CIMsgCenter::GetInstance().PendingCount(), 0u);
    EXPECT_EQ(LINKDESK_MCReleaseHandle(h), 0) << "a handle of a deleted command touches nothing";
    // Releases the answer held across the stop and empties the list, so the count of 0 below
    // speaks for the two pending commands alone.
    own.ReleaseAll();
    AdvanceUntil([] { return false; }, 2000, 10);
    EXPECT_EQ(own.Count(), 0u);
    // Starts the centre again, so the fixture's TearDown stops a running one.
    EXPECT_EQ(LINKDESK_MCStartWork(), 0);
    EXPECT_EQ(LINKDESK_MCStartWork(), 1) << "already running";
}

TEST_F(MessageCentreTest, UnInitializeWithCommandsPendingLogsOutFirstAndStopsTheCentre)
{
    session.SetMc(CFakeSessionServer::McNone);
    LINKDESK_HANDLE h = nullptr;
    ASSERT_EQ(LINKDESK_MCGetVideoColor("DEV-1", 1, &own, &Answers::OnAnswer, &h), 0);
    ASSERT_EQ(LINKDESK_MCSendText("DEV-1", "pending", &own, &Answers::OnAnswer), 0);
    ASSERT_TRUE(session.WaitCount(2, 5, 1, 5000));
    // The host forgot LINKDESK_MCStopWork: UnInitialize still ends everything in order.
    EXPECT_EQ(LINKDESK_UnInitialize(), 0);
    EXPECT_TRUE(session.WaitCount(1, 3, 2, 2000)) << "two logout datagrams before WinSock is cleaned up";
    EXPECT_FALSE(CIMsgCenter::GetInstance().IsRunning());
    EXPECT_EQ(CIMsgCenter::GetInstance().PendingCount(), 0u);
    EXPECT_EQ(LINKDESK_MCReleaseHandle(h), 0);
    // 16 s of test clock pass the 12 s time-out, so a command that had survived would call back
    // here.
    AdvanceUntil([] { return false; }, 2000, 8);
    EXPECT_EQ(own.Count(), 0u);
    EXPECT_EQ(LINKDESK_MCSendText("DEV-1", "after", &own, &Answers::OnAnswer), 101);
    // Initializes the library again for the fixture's TearDown, which still calls into it.
    ASSERT_EQ(LINKDESK_Initialize(), 0);
}
