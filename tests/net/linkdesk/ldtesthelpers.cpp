#include "ldtesthelpers.h"
#include <chrono>
#include "streamhublink.h"
#include "testclock.h"
#include "waitfor.h"

void CALLBACK CodeRecorder::OnCode(int code, void* user)
{
    CodeRecorder* self = static_cast<CodeRecorder*>(user);
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        self->codes.push_back(code);
    }
    self->changed.notify_all();
}

// n counts all codes since the recorder was made, not new ones: to wait for one more, pass the
// present size plus 1. False means the time ran out.
bool CodeRecorder::WaitCount(size_t n, uint32_t ms)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return codes.size() >= n; });
}

std::vector<int> CodeRecorder::Codes()
{
    std::lock_guard<std::mutex> lock(mutex);
    return codes;
}

namespace {
std::mutex g_hubMutex;
std::vector<std::string> g_hubCalls;

void Note(const std::string& call)
{
    std::lock_guard<std::mutex> lock(g_hubMutex);
    g_hubCalls.push_back(call);
}
int __stdcall HubInitialize(uintptr_t decoder)
{
    Note("Initialize " + std::to_string(decoder));
    return 0;
}
int __stdcall HubUnInitialize()
{
    Note("UnInitialize");
    return 0;
}
int __stdcall HubSetDirSvr(const char* host, unsigned short port)
{
    Note(std::string("SetDirSvr ") + host + ":" + std::to_string(port));
    return 0;
}
int __stdcall HubSetSession(const char* session)
{
    Note(std::string("SetSession ") + session);
    return 0;
}
}

namespace FakeStreamHub {
void Install()
{
    ::StreamHubCalls calls{&HubInitialize, &HubUnInitialize, &HubSetDirSvr, &HubSetSession};
    CStreamHubLink::GetInstance().SetCalls(&calls);
}
std::vector<std::string> Calls()
{
    std::lock_guard<std::mutex> lock(g_hubMutex);
    return g_hubCalls;
}
void Clear()
{
    std::lock_guard<std::mutex> lock(g_hubMutex);
    g_hubCalls.clear();
}
}

bool AdvanceUntil(const std::function<bool()>& done, uint32_t step, int maxSteps)
{
    // The condition is tested before the clock moves, so one that already holds costs no time.
    // With step 1000 and maxSteps 60, at most 60 s pass on the test clock and about 2.4 s in
    // reality.
    for (int i = 0; i < maxSteps; ++i) {
        if (done())
            return true;
        TestClock::Advance(step);
        Sleep(40);
    }
    return done();
}

bool AdvanceThenWait(const std::function<bool()>& done, uint32_t step, int maxSteps)
{
    return AdvanceUntil(done, step, maxSteps) || WaitFor(done);
}

bool StartDirServerPair(CFakeSessionServer& session, CFakeDirTcpServer& tcp)
{
    // UDP and TCP ports are separate, so the port the session fake got may be taken on the TCP
    // side. The session fake is then stopped and the next round starts it afresh.
    for (int i = 0; i < 20; ++i) {
        if (!session.Start())
            continue;
        if (tcp.Start(session.Port()))
            return true;
        session.Stop();
    }
    return false;
}

void LoggedInTest::SetUp()
{
    TestClock::Freeze(m_clockStart);
    FakeStreamHub::Install();
    ASSERT_EQ(LINKDESK_Initialize(), 0);
    LINKDESK_SetRecntCount(2);
    if (m_bWithDirTcp)
        ASSERT_TRUE(StartDirServerPair(session, tcp));
    else
        ASSERT_TRUE(session.Start());
    // Registered before the login, so that the result code cannot arrive while there is no
    // callback.
    ASSERT_EQ(LINKDESK_RegLoginMsg(&codes, &CodeRecorder::OnCode), 0);
    ASSERT_EQ(LINKDESK_LoginDirSvr("127.0.0.1", session.Port(), "", "operator", "pw", 0), 0);
    ASSERT_TRUE(codes.WaitCount(1));
    ASSERT_EQ(codes.Codes()[0], GPS_LOGIN_SUCCESS);
}

void LoggedInTest::TearDown()
{
    EXPECT_EQ(LINKDESK_UnInitialize(), 0);
    if (m_bWithDirTcp)
        tcp.Stop();
    session.Stop();
    LINKDESK_SetRecntCount(2);
    TestClock::Release();
}
