#include <gtest/gtest.h>
#include <winsock2.h>
#include <atomic>
#include <functional>
#include <memory>
#include "connthread.h"
#include "fakedirserver.h"
#include "fakewire.h"
#include "idatarecv.h"
#include "idirrecv.h"
#include "tcphelpers.h"

namespace {
// A connected loopback pair: `client` is handed to the connection, `peer` stays silent.
struct SocketPair {
    SOCKET client = INVALID_SOCKET;
    SOCKET peer = INVALID_SOCKET;
    SocketPair()
    {
        SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
            TcpConnect(client, address, 5000) == 0)
            peer = accept(listener, nullptr, nullptr);
        closesocket(listener);
    }
    ~SocketPair()
    {
        if (peer != INVALID_SOCKET)
            closesocket(peer);
    }
};

bool WaitUntil(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 500 && !flag; ++i)
        Sleep(10);
    return flag;
}
}

// Stop must get a thread out of a socket wait that never looks at the stop event.
TEST(ConnThreadTest, StopClosesTheSocketUnderASocketWait)
{
    SocketPair pair;
    ASSERT_NE(INVALID_SOCKET, pair.peer);
    CConnSocket socket;
    CConnThread thread(socket, false);
    std::atomic<bool> inRecv{false};
    std::atomic<int> received{0};
    ASSERT_TRUE(thread.Start(
        [&] {
        SOCKET s = socket.Get();
        inRecv = true;
        received = WaitSocketReady(s, false, 10000);  // the peer never sends
        },
        [&] { socket.Attach(pair.client, nullptr); }));
    ASSERT_TRUE(WaitUntil(inRecv));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_TRUE(thread.Stop());
    EXPECT_NE(0, received.load());  // cut short, not timed out
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.Stop());  // nothing left to stop
}

// A running thread refuses a second Start; one that ended by itself is reaped and started anew,
// with the reset in between, and closes the socket on its way out when asked to.
TEST(ConnThreadTest, StartRefusesWhileRunningAndRestartsAfterTheThreadEnded)
{
    SocketPair pair;
    ASSERT_NE(INVALID_SOCKET, pair.peer);
    CConnSocket socket;
    CConnThread thread(socket, true);
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    int resets = 0;
    auto body = [&] {
        ++runs;
        while (!release && !thread.IsStopping())
            Sleep(5);
    };
    ASSERT_TRUE(thread.Start(body, [&] {
        ++resets;
        socket.Attach(pair.client, nullptr);
    }));
    EXPECT_FALSE(thread.Start(body, [&] { ++resets; }));
    EXPECT_EQ(1, resets);
    release = true;
    for (int i = 0; i < 500 && thread.IsRunning(); ++i)
        Sleep(10);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(socket.IsOpen());
    ASSERT_TRUE(thread.Start(body, [&] { ++resets; }));
    EXPECT_EQ(2, resets);
    EXPECT_TRUE(thread.Stop());
    EXPECT_EQ(2, runs.load());
}

// A thread past its outcome flag is waited for instead of refusing; on its own thread it refuses.
TEST(ConnThreadTest, AnEndingThreadIsWaitedForExceptFromItself)
{
    CConnSocket socket;
    CConnThread thread(socket, true);
    volatile LONG ending = 0;
    std::atomic<bool> inner{true};
    std::atomic<bool> ended{false};
    ASSERT_TRUE(thread.Start(
        [&] {
        InterlockedExchange(&ending, 1);
        inner = thread.Start([] {}, nullptr, &ending);
        Sleep(200);
        ended = true;
        },
        nullptr, &ending));
    for (int i = 0; i < 500 && !ending; ++i)
        Sleep(10);
    EXPECT_TRUE(thread.Start([] {}, [&] { ending = 0; }, &ending));
    EXPECT_TRUE(ended.load());
    EXPECT_FALSE(inner.load());
    EXPECT_TRUE(thread.Stop());
}

namespace {
// Calls the connection's Stop from inside its status callback, on the connection's own thread.
struct StopInCallback {
    std::function<void()> stop;
    std::atomic<bool> entered{false};
    std::atomic<bool> returned{false};
    static void CALLBACK OnStatus(int, int, void* user)
    {
        auto* self = static_cast<StopInCallback*>(user);
        if (self->entered.exchange(true))
            return;
        self->stop();
        self->returned = true;
    }
};

class CRefusedDataRecv : public CIDataRecv {
public:
    explicit CRefusedDataRecv(CFakeDirServer& dir) : m_dir(dir) {}
    ~CRefusedDataRecv() override { Stop(); }
    const char* GetSvrHost() override { return m_dir.Host(); }
    uint16_t GetSvrPort() override { return m_dir.Port(); }
    const char* GetSession() override { return "s"; }

private:
    CFakeDirServer& m_dir;
};

class CRefusedDirRecv : public CIDirRecv {
public:
    explicit CRefusedDirRecv(CFakeDirServer& dir) : m_dir(dir) {}
    ~CRefusedDirRecv() override { Stop(); }
    const char* GetSvrHost() override { return m_dir.Host(); }
    uint16_t GetSvrPort() override { return m_dir.Port(); }
    const char* GetSession() override { return "s"; }
    bool SendRequest(int& code, int& retry) override
    {
        code = 5;
        retry = 0;
        return false;
    }

private:
    CFakeDirServer& m_dir;
};

bool WaitReturned(const StopInCallback& s)
{
    for (int i = 0; i < 500 && !s.returned; ++i)
        Sleep(10);
    return s.returned;
}
}

// Stop called from the connection's own callback thread signals the thread and returns: it cannot
// wait for the thread it runs on. The owner's later Stop or Start reaps the thread.
TEST(ConnThreadTest, StopFromTheConnectionsOwnCallbackDoesNotWaitForItself)
{
    CFakeDirServer dir;
    ASSERT_TRUE(dir.Start());
    dir.On(3, 1, CFakeDirServer::AddressAnswer(5, ""));
    struct Case {
        const char* name;
        std::function<void(StopInCallback&)> run;
    };
    const Case cases[] =
        {
            {"bare thread",
             [](StopInCallback& s) {
        CConnSocket socket;
        CConnThread thread(socket, true);
        s.stop = [&] { EXPECT_TRUE(thread.Stop()); };
        ASSERT_TRUE(thread.Start([&] { StopInCallback::OnStatus(1, 0, &s); }));
        EXPECT_TRUE(WaitReturned(s));
        for (int i = 0; i < 500 && thread.IsRunning(); ++i)
            Sleep(10);
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_TRUE(thread.Start([] {}));  // the ended thread is reaped
        thread.Stop();
             }},
            {"data connection",
             [&](StopInCallback& s) {
        CRefusedDataRecv conn(dir);
        conn.SetMsgCallback(&s, StopInCallback::OnStatus);
        s.stop = [&] { conn.Stop(); };
        conn.Start();
        EXPECT_TRUE(WaitReturned(s));
             }},
               {"request connection",
                [&](StopInCallback& s) {
        CRefusedDirRecv conn(dir);
        conn.SetMsgCallback(&s, StopInCallback::OnStatus);
        s.stop = [&] { conn.Stop(); };
        conn.Start();
        EXPECT_TRUE(WaitReturned(s));
                }},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StopInCallback s;
        c.run(s);
    }
    dir.Stop();
}
