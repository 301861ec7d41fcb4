/*
 * Tests the resolver that gets address texts for coordinates from the map component, which the
 * fake plays here. A request that reaches the map carries a key; the fake keeps the key, and the
 * test answers by calling the registered callback with it, which ends in Record and g_answers.
 * Coordinates go in as whole millionths of a degree and reach the map as decimal text, so
 * 103850100 becomes 103.850100. Several tests close by comparing the made and free counts, which
 * are equal only when no request object is still in use.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "map/addressresolver.h"
#include "fakegeoboard.h"
#include "testclock.h"

namespace {
// One answer as the caller received it. The text is copied into a wstring, so it can be checked
// after the callback has returned.
struct Answer {
    int found;
    std::wstring address;
    void* second;
    void* first;
};
// Global because Record is a plain function with no object to write to; SetUp empties it so that
// answers do not carry over between tests.
std::vector<Answer> g_answers;

// The two caller pointers come back in the reverse of the order in which Request takes them:
// Request(Record, V(7), V(8), ...) is answered with second = V(8) and first = V(7).
void Record(int found, const wchar_t* address, void* second, void* first)
{
    g_answers.push_back({found, address, second, first});
}

// Makes a recognisable pointer from a number. It points at no object, so the resolver may compare
// it and hand it back but must not read through it.
void* V(intptr_t value) { return reinterpret_cast<void*>(value); }

class AddressResolver : public ::testing::Test {
protected:
    void SetUp() override { g_answers.clear(); }
    // Answers as the component would, through the callback it was given.
    void Reply(void* key, int found, const wchar_t* text)
    {
        // A failed ASSERT leaves Reply only, not the calling test; it keeps a missing registration
        // from becoming a call through a null pointer.
        ASSERT_TRUE(FakeGeoboard::g_parseAddress);
        FakeGeoboard::g_parseAddress(FakeGeoboard::g_parseUser, found, text, key);
    }
    // Built before the test body and destroyed after it, so the fake table is still installed
    // while a resolver local to the test is destroyed.
    FakeGeoboardScope m_fake;
    void* m_map = V(1);
};
}  // namespace

// Lookups of the login (the monitored list's, the alarms') come before the main map: they wait for it
// and go out, in the order asked, when it attaches; a cancelled caller's never go.
TEST_F(AddressResolver, RequestsBeforeAttachWaitAndGoOutWhenTheMapAttaches)
{
    CAddressResolver resolver;
    EXPECT_EQ(1, resolver.Request(Record, V(7), V(8), 103850100, 1289700));
    EXPECT_EQ(1, resolver.Request(Record, V(9), V(10), -74006000, 40712800));
    EXPECT_EQ(1, resolver.Request(Record, V(5), V(6), 0, 0));
    // Cancelling goes by the first caller pointer and also reaches requests that are still
    // waiting, so three become two.
    resolver.CancelFor(V(5));
    EXPECT_TRUE(FakeGeoboard::CallsStartingWith("MAP_ParseAddress").empty());
    EXPECT_EQ(0u, resolver.GetPendingCount());
    EXPECT_EQ(2u, resolver.GetWaitingCount());
    EXPECT_EQ(0, resolver.Attach(nullptr));
    // With a nonzero result the fake does not store the callback, so answers could not arrive; the
    // waiting requests must survive the failed attach for the next try.
    FakeGeoboard::Config().callbackResult = 5;
    EXPECT_EQ(0, resolver.Attach(m_map)) << "the map refused the callback";
    EXPECT_EQ(2u, resolver.GetWaitingCount());
    FakeGeoboard::Config().callbackResult = 0;
    ASSERT_EQ(1, resolver.Attach(m_map));
    EXPECT_EQ(
        (std::vector<std::string>{"MAP_ParseAddress 103.850100 1.289700", "MAP_ParseAddress -74.006000 40.712800"}),
        FakeGeoboard::CallsStartingWith("MAP_ParseAddress"));
    EXPECT_EQ(0u, resolver.GetWaitingCount());
    EXPECT_EQ(2u, resolver.GetPendingCount());
    // Answered in the reverse of the order sent, so the right pairs can only come from matching
    // the keys.
    Reply(FakeGeoboard::g_parseKeys.at(1), 1, L"New York");
    Reply(FakeGeoboard::g_parseKeys.at(0), 1, L"Singapore");
    ASSERT_EQ(2u, g_answers.size());
    EXPECT_EQ(L"New York", g_answers[0].address);
    EXPECT_EQ(V(9), g_answers[0].first);
    EXPECT_EQ(L"Singapore", g_answers[1].address);
    EXPECT_EQ(V(8), g_answers[1].second);
    // Holds for the cancelled request too: it went back to the pool along with the two answered
    // ones.
    EXPECT_EQ(resolver.GetMadeCount(), resolver.GetFreeCount());
}

TEST_F(AddressResolver, AnswersReachTheirOwnCallersByKeyOnce)
{
    CAddressResolver resolver;
    ASSERT_EQ(1, resolver.Attach(m_map));
    ASSERT_EQ(1, resolver.Request(Record, V(11), V(12), 103850100, 1289700));
    ASSERT_EQ(1, resolver.Request(Record, V(21), V(22), -74006000, 40712800));
    EXPECT_EQ(
        (std::vector<std::string>{"MAP_ParseAddress 103.850100 1.289700", "MAP_ParseAddress -74.006000 40.712800"}),
        FakeGeoboard::CallsStartingWith("MAP_ParseAddress"));
    ASSERT_EQ(2u, FakeGeoboard::g_parseKeys.size());
    EXPECT_EQ(2u, resolver.GetPendingCount());
    Reply(FakeGeoboard::g_parseKeys[1], 1, L"New York");
    Reply(FakeGeoboard::g_parseKeys[0], 0, L"");
    Reply(FakeGeoboard::g_parseKeys[1], 1, L"again");  // the same key a second time
    // A key the resolver never gave out is ignored, like the repeated one before it, so the answer
    // count stays at two.
    Reply(V(12345), 1, L"unknown");
    ASSERT_EQ(2u, g_answers.size());
    EXPECT_EQ(1, g_answers[0].found);
    EXPECT_EQ(L"New York", g_answers[0].address);
    EXPECT_EQ(V(22), g_answers[0].second);
    EXPECT_EQ(V(21), g_answers[0].first);
    EXPECT_EQ(0, g_answers[1].found);
    EXPECT_EQ(V(12), g_answers[1].second);
    EXPECT_EQ(V(11), g_answers[1].first);
    EXPECT_EQ(0u, resolver.GetPendingCount());
    EXPECT_EQ(resolver.GetMadeCount(), resolver.GetFreeCount());
}

// A lookup the component refuses is never answered: its request must not stay pending.
TEST_F(AddressResolver, RefusedRequestGoesBackAtOnce)
{
    CAddressResolver resolver;
    ASSERT_EQ(1, resolver.Attach(m_map));
    // The refusal comes from this setting and not from the coordinates, which the fake does not
    // check. If refused requests were kept, 25 of them would need at least 25 made.
    FakeGeoboard::Config().parseResult = 3;
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(0, resolver.Request(Record, V(1), V(2), 0, 95000000));
    EXPECT_EQ(0u, resolver.GetPendingCount());
    EXPECT_EQ(CAddressResolver::kGrowth, resolver.GetMadeCount()) << "the same request is used again";
    EXPECT_EQ(resolver.GetMadeCount(), resolver.GetFreeCount());
    EXPECT_TRUE(g_answers.empty());
}

TEST_F(AddressResolver, DetachedMapTakesNoRequestsAndDropsItsPendingOnes)
{
    CAddressResolver resolver;
    ASSERT_EQ(1, resolver.Attach(m_map));
    ASSERT_EQ(1, resolver.Request(Record, V(1), V(2), 1000000, 1000000));
    // Kept from before the detach, so that an answer can be played for a request the resolver has
    // already dropped.
    void* key = FakeGeoboard::g_parseKeys.at(0);
    resolver.Detach(V(99));
    EXPECT_EQ(1u, resolver.GetPendingCount()) << "another map changes nothing";
    resolver.Detach(m_map);
    EXPECT_EQ(0u, resolver.GetPendingCount());
    Reply(key, 1, L"late");
    EXPECT_TRUE(g_answers.empty());
    // Asked with no map: it waits for the next one.
    EXPECT_EQ(1, resolver.Request(Record, V(1), V(2), 1000000, 1000000));
    // The one call is the request sent before the detach; the new one has not reached the
    // component.
    EXPECT_EQ(1u, FakeGeoboard::CallsStartingWith("MAP_ParseAddress").size());
    EXPECT_EQ(1u, resolver.GetWaitingCount());
}

TEST_F(AddressResolver, PoolGrowsByTenAndIsTrimmedOnlyAfterFiveMinutes)
{
    FrozenTestClock clock(1000);
    CAddressResolver resolver;
    ASSERT_EQ(1, resolver.Attach(m_map));
    // Not a multiple of ten, so the rounding shows: 1105 requests in use make 1110.
    const size_t count = 1105;
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(1, resolver.Request(Record, V(1), V(2), 0, 0));
    EXPECT_EQ(1110u, resolver.GetMadeCount());
    std::vector<void*> keys = FakeGeoboard::g_parseKeys;
    // Stops one short, leaving the last request pending so that its answer can be the release that
    // falls 1 ms before the trim is due.
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        Reply(keys[i], 1, L"x");
    EXPECT_EQ(1110u, resolver.GetMadeCount()) << "no trim before 300000 ms";
    TestClock::Advance(CAddressResolver::kTrimMs - 1);
    Reply(FakeGeoboard::g_parseKeys.back(), 1, L"x");
    EXPECT_EQ(1110u, resolver.GetMadeCount());
    // A trim needs a release to set it off, so one more request is sent and then answered at
    // exactly kTrimMs.
    ASSERT_EQ(1, resolver.Request(Record, V(1), V(2), 0, 0));
    TestClock::Advance(1);
    Reply(FakeGeoboard::g_parseKeys.back(), 1, L"x");
    EXPECT_EQ(CAddressResolver::kKeepFree, resolver.GetFreeCount());
    // Nothing is in use any more, so the records kept free are all that exist.
    EXPECT_EQ(CAddressResolver::kKeepFree, resolver.GetMadeCount());
    EXPECT_EQ(count + 1, g_answers.size());
}

// A second map's view goes while its lookups are out: their answers must not reach it.
TEST_F(AddressResolver, CancelledCallerGetsNoAnswers)
{
    CAddressResolver resolver;
    ASSERT_EQ(1, resolver.Attach(m_map));
    ASSERT_EQ(1, resolver.Request(Record, V(31), V(1), 0, 0));
    ASSERT_EQ(1, resolver.Request(Record, V(32), V(2), 0, 0));
    resolver.CancelFor(V(31));
    EXPECT_EQ(1u, resolver.GetPendingCount());
    // The cancelled request has left the pending ones, so its key is now unknown and the answer is
    // dropped.
    Reply(FakeGeoboard::g_parseKeys[0], 1, L"gone");
    Reply(FakeGeoboard::g_parseKeys[1], 1, L"kept");
    ASSERT_EQ(1u, g_answers.size());
    EXPECT_EQ(V(32), g_answers[0].first);
    EXPECT_EQ(resolver.GetMadeCount(), resolver.GetFreeCount());
}
