#pragma once
#include <windows.h>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "fakedirtcpserver.h"
#include "fakesessionserver.h"
#include "linkdesk.h"
#include "waitfor.h"

// Codes given to the login (or device-change) callback, in order.
struct CodeRecorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> codes;

    static void CALLBACK OnCode(int code, void* user);
    bool WaitCount(size_t n, uint32_t ms = 5000);
    std::vector<int> Codes();
};

// What linkdesk handed to streamhub through its seam.
struct StreamHubCalls;
namespace FakeStreamHub {
void Install();
std::vector<std::string> Calls();  // "SetDirSvr host:port", "SetSession text", "Initialize", ...
void Clear();
}

// Moves the test clock by `step` until `done` holds (real sleeps of a few ms between steps, so the
// library threads can run); false when it never did within `maxSteps`.
bool AdvanceUntil(const std::function<bool()>& done, uint32_t step, int maxSteps);
// As AdvanceUntil, then waits in real time (the clock stays where it stopped) for a library thread
// that a loaded machine kept from seeing the last steps.
bool AdvanceThenWait(const std::function<bool()>& done, uint32_t step, int maxSteps);

// Starts the session fake (UDP) and the directory TCP fake on one port, as one logged-in server
// stands on both; tries other ports when the TCP side of a free UDP port is taken.
bool StartDirServerPair(CFakeSessionServer& session, CFakeDirTcpServer& tcp);

// Ends a linkdesk object from inside its own callback, once: a family's test derives its callback
// holder from this and calls Fire when the callback it waits for comes.
struct COwnCallbackEnd {
    int (*op)(LINKDESK_HANDLE) = nullptr;
    LINKDESK_HANDLE handle = nullptr;
    std::atomic<bool> returned{false};
    void Fire()
    {
        if (returned)
            return;
        op(handle);
        returned = true;
    }
};

// The two ways to end an object from its callback; after a stop the test still closes it.
struct StopOrCloseCase {
    const char* name;
    int (*op)(LINKDESK_HANDLE);
    bool closes;
};

// A test logged in as "operator" to the session fake (and the directory TCP fake on the same port,
// unless the test brings its own data server), with the fake streamhub installed, the retry count at
// 2 and the test clock frozen at `clockStart`. A derived SetUp or TearDown calls this one's.
class LoggedInTest : public ::testing::Test {
protected:
    explicit LoggedInTest(uint32_t clockStart, bool withDirTcp = true)
        : m_clockStart(clockStart), m_bWithDirTcp(withDirTcp)
    {
    }
    void SetUp() override;
    void TearDown() override;

    CFakeSessionServer session;
    CFakeDirTcpServer tcp;
    CodeRecorder codes;

private:
    uint32_t m_clockStart;
    bool m_bWithDirTcp;
};
