// The voice page without windows: the modes over display flags and rights, the target line, the
// status texts, the auto close's arithmetic, and the voice channels' answers while idle.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "video/control/talkpanel.h"
#include "video/control/voicesessions.h"

namespace {
std::string Radios(const bool (&r)[CTalkPanel::kModeCount])
{
    std::string s;
    for (bool v : r)
        s += v ? '1' : '0';
    return s;
}

// Every combination of the three display flags (8, 9, 10) and the three rights (626, 624, 623), from
// radios all shown: a mode is offered when both its flag and its right are there.
TEST(VoiceLogic, ModesOverFlagsAndRights)
{
    for (int flags = 0; flags < 8; ++flags) {
        for (int rights = 0; rights < 8; ++rights) {
            bool allowed[CTalkPanel::kModeCount];
            int count = 0;
            for (int m = 0; m < CTalkPanel::kModeCount; ++m) {
                allowed[m] = ((flags >> m) & 1) && ((rights >> m) & 1);
                count += allowed[m] ? 1 : 0;
            }
            const bool shown[CTalkPanel::kModeCount] = {true, true, true};
            const CTalkPanel::ModePlan plan = CTalkPanel::PlanModes(allowed, shown, 0);
            const std::string where = "flags " + std::to_string(flags) + " rights " + std::to_string(rights);
            const int first = allowed[0] ? 0 : allowed[2] ? 2 : 1;
            EXPECT_EQ(first, plan.mode) << where;
            for (int m = 0; m < CTalkPanel::kModeCount; ++m)
                EXPECT_EQ(count >= 2 && allowed[m], plan.radios[m]) << where << " radio " << m;
        }
    }
}

// The named cases: radios shown and the first mode; a hidden radio stays hidden on a later call.
TEST(VoiceLogic, RadiosShownAndFirstMode)
{
    const struct {
        const char* allowed;
        const char* before;
        const char* radios;
        int mode;
    } cases[] = {
        {"111", "111", "111", CTalkPanel::kTalk},      {"011", "111", "011", CTalkPanel::kBroadcast},
        {"110", "111", "110", CTalkPanel::kTalk},      {"010", "111", "000", CTalkPanel::kListen},
        {"001", "111", "000", CTalkPanel::kBroadcast}, {"100", "111", "000", CTalkPanel::kTalk},
        {"000", "111", "000", CTalkPanel::kListen},    {"111", "011", "011", CTalkPanel::kTalk},
        {"111", "000", "000", CTalkPanel::kTalk},
    };
    for (const auto& c : cases) {
        bool allowed[3], before[3];
        for (int m = 0; m < 3; ++m) {
            allowed[m] = c.allowed[m] == '1';
            before[m] = c.before[m] == '1';
        }
        const CTalkPanel::ModePlan plan = CTalkPanel::PlanModes(allowed, before, CTalkPanel::kListen);
        EXPECT_EQ(c.radios, Radios(plan.radios)) << c.allowed << " " << c.before;
        EXPECT_EQ(c.mode, plan.mode) << c.allowed << " " << c.before;
    }
}

TEST(VoiceLogic, TargetLines)
{
    const struct {
        int mode;
        int channel;
        const wchar_t* line;
    } cases[] = {
        {CTalkPanel::kTalk, -1, L"Bus 7"},
        {CTalkPanel::kTalk, 98, L"Bus 7"},
        {CTalkPanel::kTalk, 2, L"Bus 7"},
        {CTalkPanel::kListen, -1, L"Bus 7"},
        {CTalkPanel::kListen, 98, L"Bus 7(All channels)"},
        {CTalkPanel::kListen, 2, L"Bus 7(Rear)"},
        {CTalkPanel::kListen, 0, L"Bus 7(Rear)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.line),
                  CTalkPanel::FormatTarget(c.mode, L"Bus 7", c.channel, L"Rear", L"All channels").GetString())
            << c.mode << " " << c.channel;

    const struct {
        std::vector<CString> names;
        const wchar_t* line;
    } lists[] = {
        {{}, L""},
        {{L"Bus 7"}, L"Bus 7"},
        {{L"Bus 7", L"Bus 8"}, L"Bus 7,Bus 8"},
        // Exactly 15 characters go on; the name that passes 15 ends the line.
        {{L"Bus 7", L"Bus 8", L"Bus"}, L"Bus 7,Bus 8,Bus"},
        {{L"Bus 7", L"Bus 8", L"Bus 9", L"Bus 10"}, L"Bus 7,Bus 8,Bus 9 ..."},
        {{L"Long vehicle name one", L"Long vehicle name two", L"Three", L"Four"}, L"Long vehicle name one ..."},
    };
    for (const auto& l : lists)
        EXPECT_EQ(std::wstring(l.line), CTalkPanel::JoinBroadcastNames(l.names).GetString()) << l.line;
}

TEST(VoiceLogic, StatusTexts)
{
    const struct {
        UINT message;
        int status;
        int textId;
        bool refusal;
    } cases[] = {
        {CTalkPanel::kListenStatus, 0, 25041, false},      {CTalkPanel::kListenStatus, -15, 10544, false},
        {CTalkPanel::kListenStatus, -13, 25050, false},    {CTalkPanel::kListenStatus, -5, 25050, false},
        {CTalkPanel::kTalkStatus, 0, 21008, false},        {CTalkPanel::kTalkStatus, -13, 25050, true},
        {CTalkPanel::kTalkStatus, -14, 25050, true},       {CTalkPanel::kTalkStatus, -15, 25050, false},
        {CTalkPanel::kTalkStatus, -1, 25050, false},       {CTalkPanel::kBroadcastStatus, 0, 26005, false},
        {CTalkPanel::kBroadcastStatus, -13, 25050, false}, {CTalkPanel::kBroadcastStatus, -4, 25050, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.textId, CTalkPanel::StatusTextId(c.message, c.status)) << c.message << " " << c.status;
        EXPECT_EQ(c.refusal, CTalkPanel::IsTalkRefusal(c.message, c.status)) << c.message << " " << c.status;
    }
}

// 30 s ends a session between 30 and 31 s after its start (the timer looks once a second); 0 never.
TEST(VoiceLogic, AutoCloseOnTheTick)
{
    const struct {
        uint32_t start;
        uint32_t now;
        int seconds;
        bool due;
    } cases[] = {
        {1000, 1000, 30, false},
        {1000, 30999, 30, false},
        {1000, 31000, 30, true},
        {1000, 32000, 30, true},
        {0xFFFFF000u, 0xFFFFF000u + 29999u, 30, false},
        {0xFFFFF000u, 0xFFFFF000u + 30000u, 30, true},
        {1000, 1000, 0, false},
        {1000, 0xFFFFFFF0u, 0, false},
        {1000, 1000 + 86400000u, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.due, CTalkPanel::IsAutoCloseDue(c.start, c.now, c.seconds)) << c.start << " " << c.now;
    // The first timer tick at or after 30 s ends it: ticks every second from the start.
    int endedAt = -1;
    for (int tick = 1; tick <= 40 && endedAt < 0; ++tick)
        if (CTalkPanel::IsAutoCloseDue(5000, 5000 + tick * 1000 + 7, 30))
            endedAt = tick;
    EXPECT_EQ(30, endedAt);
}

// Idle channels: nothing to stop, no sound, nobody talked or listened to, no current status.
TEST(VoiceLogic, IdleChannelsAnswerIdle)
{
    CListenSession& listen = GetListenSession();
    EXPECT_FALSE(listen.IsOpen());
    EXPECT_EQ(1, listen.Stop());
    EXPECT_EQ(1, listen.PlaySound(1));
    EXPECT_EQ(1, listen.SetVolume(100));
    EXPECT_FALSE(listen.IsListeningTo(0, -1));
    EXPECT_EQ(1, listen.Open(424242, 1)) << "a device the store does not hold";
    EXPECT_FALSE(listen.IsCurrent(0));
    EXPECT_EQ(0u, listen.GetIdentity());

    CTalkbackSession& talk = GetTalkbackSession();
    EXPECT_EQ(1, talk.Stop());
    EXPECT_EQ(1, talk.PlaySound());
    EXPECT_EQ(1, talk.SetVolume(100));
    EXPECT_FALSE(talk.IsTalkingTo(L""));
    EXPECT_FALSE(talk.IsTalkingTo(nullptr));
    DestroyTalkbackSession();
    EXPECT_FALSE(GetTalkbackSession().IsOpen()) << "made again on the next use";

    EXPECT_EQ(1, GetBroadcastSession().Stop());
    EXPECT_FALSE(GetBroadcastSession().IsOpen());
}
}  // namespace
