/*
 * Runs the TCP helpers against real loopback connections and checks their results and how long
 * they wait. Peer accepts connections and gives each to a handler, which a test can hold back with
 * an event to make the peer stall. For closing, the import of closesocket is replaced by
 * CloseLikeWindows, which refuses one chosen socket for as long as its linger is on.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <vector>
#include <functional>
#include "fakeservercore.h"
#include "importpatch.h"
#include "loopback.h"
#include "tcphelpers.h"

namespace {
sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

uint32_t Elapsed(DWORD since) { return static_cast<uint32_t>(GetTickCount() - since); }

// A loopback listener that runs `handler` for each connection it accepts.
class Peer {
public:
    // The handler is copied into the listener's callback, so the argument need not outlive the
    // constructor.
    explicit Peer(std::function<void(SOCKET)> handler)
    {
        m_listener.Start([handler](SOCKET s, int) { handler(s); });
    }
    uint16_t Port() const { return m_listener.Port(); }
    void Stop() { m_listener.Stop(); }

private:
    CFakeTcpListener m_listener;
};

bool ReadOne(SOCKET s)
{
    std::string got;
    return FakeIo::RecvExact(s, 1, got, 2000, nullptr);
}

// As Windows does: a non-blocking socket with linger on and a time-out does not close at once; the
// call fails with WSAEWOULDBLOCK and the handle stays valid.
SOCKET g_nonBlockingSocket = INVALID_SOCKET;
std::atomic<int> g_wouldBlockAnswers{0};
// Must be set before the patch is in place, because every other close that goes through the
// patched import is passed on to it.
decltype(&closesocket) g_realClose = nullptr;
int WSAAPI CloseLikeWindows(SOCKET s)
{
    linger l{};
    int length = sizeof l;
    // Refuses only the chosen socket, and only while linger is on with a time above zero. Once the
    // caller has changed that, the close reaches the real function.
    if (s == g_nonBlockingSocket && getsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&l), &length) == 0 &&
        l.l_onoff && l.l_linger) {
        ++g_wouldBlockAnswers;
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
    return g_realClose(s);
}

// Works only while the peer has neither sent nor closed. A blocking socket would wait in recv, and
// a byte that had arrived would be consumed.
bool IsNonBlocking(SOCKET s)
{
    char c;
    int r = recv(s, &c, 1, 0);
    return r == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK;
}
}

TEST(TcpHelpers, StartWinsockAndResolve)
{
    EXPECT_EQ(0, StartWinsock());
    // Balances the successful StartWinsock, since Winsock counts its startups.
    WSACleanup();
    struct Case {
        const char* host;
        int result;
        uint32_t address;
    } cases[] = {
        {"127.0.0.1", 0, htonl(INADDR_LOOPBACK)},
        {"localhost", 0, htonl(INADDR_LOOPBACK)},
        {"0.0.0.0", 1, 0},
        {"", 1, 0},
        {nullptr, 1, 0},
    };
    for (const auto& c : cases) {
        uint32_t address = 0;
        EXPECT_EQ(c.result, ResolveHostAddress(c.host, address)) << (c.host ? c.host : "(null)");
        if (c.result == 0) {
            EXPECT_EQ(c.address, address);
        }
    }
}

TEST(TcpHelpers, ConnectSucceedsAndLeavesTheSocketNonBlocking)
{
    Peer server([](SOCKET s) { ReadOne(s); });
    SOCKET s = INVALID_SOCKET;
    ASSERT_EQ(0, TcpConnect(s, Loopback(server.Port()), 3000));
    ASSERT_NE(INVALID_SOCKET, s);
    EXPECT_TRUE(IsNonBlocking(s));
    EXPECT_EQ(1, SendWithTimeout(s, "x", 1, 1000));
    EXPECT_EQ(0, CloseSocket(s));

    SOCKET h = INVALID_SOCKET;
    ASSERT_EQ(0, ConnectToHost(h, "127.0.0.1", server.Port(), 3000));
    EXPECT_EQ(0, CloseSocket(h));
}

TEST(TcpHelpers, RefusedConnectFailsBeforeTheTimeout)
{
    // A value that is not INVALID_SOCKET, to show that a failed connect overwrites it. In the next
    // test the host does not resolve, and there the variable must stay as it was.
    SOCKET s = 12345;
    DWORD start = GetTickCount();
    EXPECT_EQ(1, TcpConnect(s, Loopback(UnusedLoopbackPort()), 8000));
    // The refusal must end the wait clearly before the 8000 ms allowed.
    EXPECT_LT(Elapsed(start), 6000u) << "the refusal ends the wait";
    EXPECT_EQ(INVALID_SOCKET, s);
}

TEST(TcpHelpers, UnresolvableHostNeverConnects)
{
    // Nothing may be reached through the unspecified address, even with a listener on the port.
    Peer server([](SOCKET) {});
    SOCKET s = 777;
    EXPECT_EQ(1, ConnectToHost(s, "", server.Port(), 1000));
    EXPECT_EQ(static_cast<SOCKET>(777), s) << "no socket was made";
}

TEST(TcpHelpers, ReceiveEndsWithItsTimeoutOnStallsAndReturnsShortReads)
{
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    Peer server([release](SOCKET s) {
        FakeIo::SendAll(s, "abc");
        // Holds the connection open and silent until the test has measured one timeout.
        WaitForSingleObject(release, 10000);  // stall
        FakeIo::SendAll(s, "de");
        // then close
    });
    SOCKET s = INVALID_SOCKET;
    ASSERT_EQ(0, TcpConnect(s, Loopback(server.Port()), 3000));
    char buf[64];
    int n = ReceiveWithTimeout(s, buf, sizeof buf, 3000);
    EXPECT_EQ(3, n) << "a short read returns what arrived";
    DWORD start = GetTickCount();
    // 0 stands for a timeout here and for a closed peer below, so the result alone does not tell
    // them apart.
    EXPECT_EQ(0, ReceiveWithTimeout(s, buf, sizeof buf, 300)) << "stalled peer";
    // 250 and not 300, because GetTickCount moves in coarse steps.
    EXPECT_GE(Elapsed(start), 250u);
    EXPECT_LT(Elapsed(start), 3000u);
    SetEvent(release);
    EXPECT_EQ(2, ReceiveWithTimeout(s, buf, sizeof buf, 3000));
    EXPECT_EQ(0, ReceiveWithTimeout(s, buf, sizeof buf, 3000)) << "peer closed";
    CloseSocket(s);
    // The event is set before the stop so that a waiting handler can end, and its handle is closed
    // only when no handler needs it.
    server.Stop();
    CloseHandle(release);
}

TEST(TcpHelpers, SendStopsAtTheTimeoutWhenThePeerDoesNotRead)
{
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    Peer server([release](SOCKET) { WaitForSingleObject(release, 20000); });
    SOCKET s = INVALID_SOCKET;
    ASSERT_EQ(0, TcpConnect(s, Loopback(server.Port()), 3000));
    SetSendBufferSize(s, 8192);
    // 64 MiB is far more than the socket buffers take, so with a peer that never reads the sending
    // must stall.
    std::vector<char> big(64 * 1024 * 1024, 'z');
    DWORD start = GetTickCount();
    int sent = SendWithTimeout(s, big.data(), static_cast<int>(big.size()), 300);
    // The result is the part handed over before the timeout, neither 0 nor the whole size.
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, static_cast<int>(big.size()));
    EXPECT_LT(Elapsed(start), 10000u);
    EXPECT_EQ(0, SendWithTimeout(s, big.data(), 0, 300)) << "nothing to send";
    CloseSocket(s);
    SetEvent(release);
    server.Stop();
    CloseHandle(release);
}

// TcpConnect leaves its socket non-blocking with a 2 s linger: closing it must not leak it where the
// first close answers WSAEWOULDBLOCK.
TEST(TcpHelpers, CloseReleasesANonBlockingLingeringSocket)
{
    Peer server([](SOCKET s) { ReadOne(s); });
    SOCKET s = INVALID_SOCKET;
    ASSERT_EQ(0, TcpConnect(s, Loopback(server.Port()), 3000));
    ASSERT_TRUE(IsNonBlocking(s));
    g_realClose = &closesocket;
    ImportPatch patch(L"ws2_32.dll", "closesocket", reinterpret_cast<void*>(&CloseLikeWindows));
    ASSERT_TRUE(patch.Active());
    g_realClose = reinterpret_cast<decltype(&closesocket)>(patch.Original());
    // Chosen only now, after the patch is active, so that just the CloseSocket below is refused.
    g_nonBlockingSocket = s;
    g_wouldBlockAnswers = 0;
    EXPECT_EQ(0, CloseSocket(s));
    // Exactly one refusal: the first close ran into it, and the retry came after the linger no
    // longer applied.
    EXPECT_EQ(1, g_wouldBlockAnswers.load());
    int type = 0;
    int length = sizeof type;
    // An option can be read only from an open socket, so a failure here shows that the handle was
    // released.
    const bool stillOpen = getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0;
    EXPECT_FALSE(stillOpen) << "the socket leaked";
    // Cleared first, so that a leaked socket can be closed and a later socket with the same handle
    // value is not refused.
    g_nonBlockingSocket = INVALID_SOCKET;
    if (stillOpen)
        g_realClose(s);
}

TEST(TcpHelpers, CloseAndWaitEdgeCases)
{
    EXPECT_EQ(1, CloseSocket(INVALID_SOCKET));
    Peer server([](SOCKET s) { ReadOne(s); });
    SOCKET s = INVALID_SOCKET;
    ASSERT_EQ(0, TcpConnect(s, Loopback(server.Port()), 3000));
    // false waits for data to read and runs into its 50 ms; true waits for room to send, which a
    // fresh connection has.
    EXPECT_EQ(0, WaitSocketReady(s, false, 50)) << "nothing to read yet";
    EXPECT_GT(WaitSocketReady(s, true, 50), 0);
    CloseSocket(s);
}
