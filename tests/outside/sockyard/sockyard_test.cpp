/*
 * Drives sockyard's connection pool through its exported calls, mostly over real loopback sockets,
 * and checks which callbacks arrive, in what order, and who owns each socket and buffer
 * afterwards. A CProbe is handed to the pool as the user pointer of one connection; the callbacks
 * record into it while the test thread polls its counters with WaitFor. The Sockyard fixture
 * starts and stops the pool around a test, and its Connect opens a handle, registers the callbacks
 * and only then binds a socket. A probe has to outlive its connection, so tests wait for the free
 * notice before they let it go.
 */
#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "exportnames.h"
#include "sockyard.h"
#include "waitfor.h"

namespace {

// Records what the pool calls for one connection, and checks its promises as the calls come:
// no two callbacks at once, nothing after the free notice.
struct CProbe {
    // Set before the callbacks are registered: they compare the incoming handle with it, and send
    // and close on it.
    SOCKYARD_HANDLE hConn = 0;
    // The three switches are plain bools read inside callbacks, so a test sets them before it
    // binds the socket.
    bool bEcho = false;
    bool bCloseOnRecv = false;
    bool bCloseOnDisconnect = true;
    // Callbacks now between Enter and Leave; more than one means the pool ran two at once.
    std::atomic<int> nInside{0};
    // Grows by 1 for an overlap and by 1000 for data of another connection, so a failed check
    // shows which promise broke: 2 is two overlaps, 1000 one misdelivery.
    std::atomic<int> nOverlaps{0};
    std::atomic<int> nLate{0};
    std::atomic<int> nRecvCalls{0};
    std::atomic<int> nSendCompletes{0};
    std::atomic<int> nSentBytes{0};
    std::atomic<int> nDisconnects{0};
    std::atomic<int> nFreed{0};
    // Stays -1 until a callback has closed the connection, then holds what that close returned.
    std::atomic<int> nCloseResult{-1};
    std::atomic<int> nEchoRefused{0};
    // Guards the two strings below, and in CPieces the list of lengths as well.
    std::mutex mutex;
    std::string strReceived;
    std::string strEvents;  // R receive, S send complete, D disconnect, F freed

    // Every callback calls this first and Leave last. The freed count is read before OnFreed
    // raises it, so the first free notice is not late, but a second one is.
    void Enter(char event)
    {
        // fetch_add returns the value from before, so anything but 0 means another callback has
        // not left yet.
        if (nInside.fetch_add(1) != 0)
            nOverlaps.fetch_add(1);
        if (nFreed.load() != 0)
            nLate.fetch_add(1);
        std::lock_guard<std::mutex> guard(mutex);
        // Repeats of the same event collapse into one letter, so the result does not depend on how
        // TCP cuts the stream: receive, receive, disconnect, freed reads "RDF".
        if (strEvents.empty() || strEvents.back() != event)
            strEvents += event;
    }
    void Leave() { nInside.fetch_sub(1); }
    std::string Received()
    {
        // Returns a copy made under the lock, since a callback may append while the test compares.
        std::lock_guard<std::mutex> guard(mutex);
        return strReceived;
    }
    std::string Events()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return strEvents;
    }
};

// Records the bytes, then echoes, then closes, as the probe's switches ask. The data is copied out
// within the call, so nothing here points into the pool's buffer after the return.
int __stdcall OnRecv(NETIOBUFFER* data, uintptr_t extra, void* user)
{
    auto* p = static_cast<CProbe*>(user);
    p->Enter('R');
    p->nRecvCalls.fetch_add(1);
    {
        std::lock_guard<std::mutex> guard(p->mutex);
        p->strReceived.append(data->pData, data->wLength);
    }
    if (extra != p->hConn)
        p->nOverlaps.fetch_add(1000);  // wrong connection's data
    if (p->bEcho) {
        // The echo needs a buffer of its own. A send that is accepted takes it over; a refused one
        // leaves it here, and it must be given back or the pool loses it.
        NETIOBUFFER out{};
        if (SOCKYARD_GetNetIOBuffer(&out) == 0) {
            std::memcpy(out.pData, data->pData, data->wLength);
            out.wLength = data->wLength;
            if (SOCKYARD_SendTcpData(p->hConn, &out) != 0) {
                p->nEchoRefused.fetch_add(1);
                SOCKYARD_FreeNetIOBuffer(&out);
            }
        }
    }
    // Comes after the echo, because the handle takes no more sends once it is closed.
    if (p->bCloseOnRecv)
        p->nCloseResult = SOCKYARD_CloseTcpConn(p->hConn);
    p->Leave();
    return 0;
}

int __stdcall OnSendComplete(NETIOBUFFER* sent, uintptr_t extra, void* user)
{
    auto* p = static_cast<CProbe*>(user);
    p->Enter('S');
    p->nSendCompletes.fetch_add(1);
    // Bytes are summed as well as calls counted, so a test can compare the total with what it
    // sent, however many sends that took.
    p->nSentBytes.fetch_add(sent->wLength);
    p->Leave();
    return 0;
}

int __stdcall OnDisconnect(void* user)
{
    auto* p = static_cast<CProbe*>(user);
    p->Enter('D');
    p->nDisconnects.fetch_add(1);
    // The disconnect does not end the handle; this close does, and it brings the free notice that
    // tests wait for after the peer has gone.
    if (p->bCloseOnDisconnect)
        p->nCloseResult = SOCKYARD_CloseTcpConn(p->hConn);
    p->Leave();
    return 0;
}

int __stdcall OnFreed(void* user)
{
    auto* p = static_cast<CProbe*>(user);
    p->Enter('F');
    // Raised after Enter has logged the 'F', so a test that sees the count at 1 also finds the
    // letter in Events.
    p->nFreed.fetch_add(1);
    p->Leave();
    return 0;
}

// Must run before the bind, or the first data could arrive with no callback set. The probe's
// address becomes the user pointer of all four callbacks. A failed ASSERT leaves only this
// function, not the calling test.
void Register(CProbe& p)
{
    ASSERT_EQ(0, SOCKYARD_SetConnRecvDataCB(p.hConn, &p, &OnRecv));
    ASSERT_EQ(0, SOCKYARD_SetConnSendCompleteCB(p.hConn, &p, &OnSendComplete));
    ASSERT_EQ(0, SOCKYARD_SetConnDisConnectCB(p.hConn, &p, &OnDisconnect));
    ASSERT_EQ(0, SOCKYARD_SetConnFreeConnectCB(p.hConn, &p, &OnFreed));
}

// A listener on 127.0.0.1, port 0, that makes connected pairs: the test keeps the client end (blocking),
// the other end goes to the pool.
class CPairMaker {
public:
    CPairMaker()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof(a);
        bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        listen(m_listen, SOMAXCONN);
        // Port 0 lets the system choose a free port; reading the name back gives the one that
        // connect needs.
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_address = a;
    }
    ~CPairMaker() { closesocket(m_listen); }
    // One thread can do both ends, because connect completes against the listen backlog before
    // accept is called. On success both sockets belong to the caller.
    bool Make(SOCKET& client, SOCKET& server)
    {
        client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (connect(client, reinterpret_cast<sockaddr*>(&m_address), sizeof(m_address)) != 0)
            return false;
        server = accept(m_listen, nullptr, nullptr);
        // Ten seconds: a pool that never answers then gives a failed receive instead of a test
        // that hangs.
        DWORD timeout = 10000;
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
        return server != INVALID_SOCKET;
    }

private:
    SOCKET m_listen;
    sockaddr_in m_address;
};

bool SendAll(SOCKET s, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        // send may take only part of the data, so the loop goes on from what was accepted.
        int n = send(s, data.data() + done, static_cast<int>(data.size() - done), 0);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Returns fewer bytes when the peer closes, an error comes or the receive timeout runs out, so the
// caller's comparison fails on the shortfall rather than on stale filler.
std::string RecvExactly(SOCKET s, size_t length)
{
    std::string out(length, '\0');
    size_t done = 0;
    while (done < length) {
        int n = recv(s, &out[done], static_cast<int>(length - done), 0);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return out;
}

// Repeatable test bytes: the same seed gives the same data, so a test can compute the expected
// stream again. Different seeds start from different values, which makes mixed-up connections
// show.
std::string Pattern(int seed, size_t length)
{
    std::string s(length, '\0');
    uint32_t x = 2166136261u ^ static_cast<uint32_t>(seed);
    for (size_t i = 0; i < length; ++i) {
        x = x * 16777619u + 7u;
        // The top byte is used because the low bits of such a multiply-and-add sequence repeat
        // after short periods. The arithmetic is unsigned, so it wraps without undefined
        // behaviour.
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

class Sockyard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, SOCKYARD_Initialize());
        // The second number is the limit on open connections, here far above the 300 that the
        // largest test opens.
        ASSERT_EQ(0, SOCKYARD_StartSockyard(128, 2000));
    }
    void TearDown() override
    {
        // The stop comes before the uninitialise, and it also ends connections that a test left
        // open.
        EXPECT_EQ(0, SOCKYARD_StopSockyard());
        EXPECT_EQ(0, SOCKYARD_UnInitialize());
    }
    // A pooled connection over a fresh pair; the client end is returned.
    SOCKET Connect(CProbe& p)
    {
        // The callbacks are set between the open and the bind, since the pool may start receiving
        // as soon as it has the socket. The server end then belongs to the pool, the client end to
        // the test, which closes it.
        SOCKET client = INVALID_SOCKET, server = INVALID_SOCKET;
        EXPECT_TRUE(m_pairs.Make(client, server));
        p.hConn = SOCKYARD_OpenConnect();
        EXPECT_NE(0u, p.hConn);
        Register(p);
        EXPECT_EQ(0, SOCKYARD_BindTcpConn(p.hConn, server));
        return client;
    }
    CPairMaker m_pairs;
};
}

TEST(SockyardExports, ExactlyTheCalledNames)
{
    // Only finds a module that is already loaded. The sets are compared whole, so an extra export
    // fails the test just as a missing one does.
    HMODULE module = GetModuleHandleW(L"sockyard.dll");
    ASSERT_NE(nullptr, module);
    std::set<std::string> expected = {
        "SOCKYARD_Initialize",          "SOCKYARD_UnInitialize",         "SOCKYARD_StartSockyard",
        "SOCKYARD_StopSockyard",        "SOCKYARD_OpenUdpListen",        "SOCKYARD_OpenConnect",
        "SOCKYARD_BindTcpConn",         "SOCKYARD_CloseConnect",         "SOCKYARD_CloseTcpConn",
        "SOCKYARD_CloseUdpListen",      "SOCKYARD_SetConnRecvDataCB",    "SOCKYARD_SetConnSendCompleteCB",
        "SOCKYARD_SetConnDisConnectCB", "SOCKYARD_SetConnFreeConnectCB", "SOCKYARD_GetNetIOBuffer",
        "SOCKYARD_FreeNetIOBuffer",     "SOCKYARD_SendTcpData",          "SOCKYARD_SendUdpData"};
    EXPECT_EQ(expected, ReadExportNames(module));
}

TEST(SockyardLifecycle, NothingOpensBeforeTheStart)
{
    ASSERT_EQ(0, SOCKYARD_Initialize());
    EXPECT_EQ(0u, SOCKYARD_OpenConnect());
    EXPECT_EQ(0u, SOCKYARD_OpenUdpListen());
    // The limit of 2 covers both kinds together: one TCP connection and one UDP endpoint use it
    // up, and the third open gets handle 0.
    ASSERT_EQ(0, SOCKYARD_StartSockyard(4, 2));
    EXPECT_EQ(0, SOCKYARD_StartSockyard(4, 2)) << "started already";
    SOCKYARD_HANDLE a = SOCKYARD_OpenConnect();
    SOCKYARD_HANDLE b = SOCKYARD_OpenUdpListen();
    EXPECT_NE(0u, a);
    EXPECT_NE(0u, b);
    EXPECT_EQ(0u, SOCKYARD_OpenConnect()) << "room for two connections only";
    EXPECT_EQ(0, SOCKYARD_StopSockyard());
    EXPECT_EQ(1, SOCKYARD_CloseConnect(a)) << "the stop closed and forgot it";
    EXPECT_EQ(0, SOCKYARD_UnInitialize());
}

TEST_F(Sockyard, BuffersHoldAtLeast16KiBAndAreCheckedWhenGivenBack)
{
    NETIOBUFFER a{};
    ASSERT_EQ(0, SOCKYARD_GetNetIOBuffer(&a));
    ASSERT_NE(nullptr, a.pData);
    EXPECT_GE(a.wCapacity, 16384);
    EXPECT_EQ(0, a.wLength);
    std::memset(a.pData, 0x5A, a.wCapacity);
    // The copy keeps the old pointer after the first free has cleared the original, so the second
    // free is refused by the pool's own bookkeeping and not because of a null pointer.
    NETIOBUFFER copy = a;
    EXPECT_EQ(0, SOCKYARD_FreeNetIOBuffer(&a));
    EXPECT_EQ(nullptr, a.pData) << "the descriptor is cleared";
    EXPECT_EQ(1, SOCKYARD_FreeNetIOBuffer(&copy)) << "given back twice";
    // Memory the pool did not hand out: taking it in would later give a stack address to some
    // other caller.
    char own[64];
    NETIOBUFFER forged{};
    forged.pData = own;
    forged.wCapacity = sizeof(own);
    EXPECT_EQ(1, SOCKYARD_FreeNetIOBuffer(&forged));
    EXPECT_EQ(1, SOCKYARD_FreeNetIOBuffer(nullptr));
    EXPECT_EQ(1, SOCKYARD_GetNetIOBuffer(nullptr));
}

TEST_F(Sockyard, RefusedCallsLeaveTheSocketAndTheBufferWithTheCaller)
{
    SOCKET client, server;
    ASSERT_TRUE(m_pairs.Make(client, server));
    SOCKYARD_HANDLE udp = SOCKYARD_OpenUdpListen();
    ASSERT_NE(0u, udp);
    // The same server socket is bound with success further down, which shows that the refusals
    // before it did not close it.
    EXPECT_EQ(1, SOCKYARD_BindTcpConn(udp, server)) << "not a TCP object";
    EXPECT_EQ(1, SOCKYARD_BindTcpConn(0, server));
    SOCKYARD_HANDLE tcp = SOCKYARD_OpenConnect();
    ASSERT_NE(0u, tcp);
    EXPECT_EQ(1, SOCKYARD_BindTcpConn(tcp, INVALID_SOCKET));

    NETIOBUFFER b{};
    ASSERT_EQ(0, SOCKYARD_GetNetIOBuffer(&b));
    // A valid length, so the refusals that follow come from the missing bind, the wrong kind of
    // handle and the null peer.
    b.wLength = 10;
    EXPECT_NE(0, SOCKYARD_SendTcpData(tcp, &b)) << "not bound yet";
    EXPECT_NE(0, SOCKYARD_SendTcpData(udp, &b));
    EXPECT_NE(0, SOCKYARD_SendUdpData(udp, &b, nullptr));
    // Emptied before the bind, so that afterwards the zero length is the only reason left to
    // refuse the send.
    b.wLength = 0;
    ASSERT_EQ(0, SOCKYARD_BindTcpConn(tcp, server));
    EXPECT_EQ(1, SOCKYARD_BindTcpConn(tcp, server)) << "bound already";
    EXPECT_NE(0, SOCKYARD_SendTcpData(tcp, &b)) << "nothing to send";
    EXPECT_EQ(0, SOCKYARD_FreeNetIOBuffer(&b)) << "still the caller's";

    EXPECT_EQ(0, SOCKYARD_CloseTcpConn(tcp));
    EXPECT_EQ(0, SOCKYARD_CloseUdpListen(udp));
    // Closing again serves as a probe: it returns 1 once the handle is forgotten, which happens
    // some time after the first close has returned.
    EXPECT_TRUE(WaitFor([&] { return SOCKYARD_CloseConnect(tcp) == 1 && SOCKYARD_CloseConnect(udp) == 1; }));
    // The descriptor is mere scratch space for one byte here. A result of 0 is the orderly end of
    // the stream.
    EXPECT_EQ(0, recv(client, reinterpret_cast<char*>(&b), 1, 0)) << "the pool closed the bound socket";
    closesocket(client);
}

TEST_F(Sockyard, AnObjectNeverBoundGetsOneFreeNoticeWhenClosed)
{
    CProbe p;
    p.hConn = SOCKYARD_OpenConnect();
    ASSERT_NE(0u, p.hConn);
    Register(p);
    EXPECT_EQ(0, SOCKYARD_CloseConnect(p.hConn));
    EXPECT_TRUE(WaitFor([&] { return p.nFreed.load() == 1; }));
    // Time for a wrong second notice to turn up before the count is read again.
    Sleep(50);
    EXPECT_EQ(1, p.nFreed.load());
    EXPECT_EQ("F", p.Events());
    EXPECT_EQ(1, SOCKYARD_CloseConnect(p.hConn)) << "the handle ends with its free notice";
}

TEST_F(Sockyard, ManyConnectionsEchoAtOnceEachInOrderAndFreedOnce)
{
    // 300 connections over 4 I/O threads: more than 64 sockets waited on by each thread.
    constexpr int kConnections = 300;
    // More than the 16384 bytes a buffer is sure to hold, and each connection gets its own
    // pattern, so reordered or crossed data cannot compare equal.
    constexpr size_t kBytes = 20000;
    std::vector<std::unique_ptr<CProbe>> probes;
    std::vector<SOCKET> clients;
    for (int i = 0; i < kConnections; ++i) {
        probes.push_back(std::make_unique<CProbe>());
        probes.back()->bEcho = true;
        clients.push_back(Connect(*probes.back()));
        ASSERT_NE(INVALID_SOCKET, clients.back());
    }
    // Every client sends before any reads, so all connections are busy together instead of one
    // after the other.
    for (int i = 0; i < kConnections; ++i)
        ASSERT_TRUE(SendAll(clients[i], Pattern(i, kBytes)));
    for (int i = 0; i < kConnections; ++i)
        ASSERT_EQ(Pattern(i, kBytes), RecvExactly(clients[i], kBytes)) << "connection " << i;
    for (SOCKET c : clients)
        closesocket(c);
    // The peer's close: one disconnect each, whose callback closes, then one free notice each.
    for (int i = 0; i < kConnections; ++i) {
        CProbe& p = *probes[i];
        ASSERT_TRUE(WaitFor([&] { return p.nFreed.load() == 1; })) << "connection " << i;
        EXPECT_EQ(1, p.nDisconnects.load());
        EXPECT_EQ(0, p.nCloseResult.load());
        EXPECT_EQ(0, p.nOverlaps.load());
        EXPECT_EQ(0, p.nEchoRefused.load());
        EXPECT_EQ(static_cast<int>(kBytes), p.nSentBytes.load());
        EXPECT_EQ(Pattern(i, kBytes), p.Received());
        // Receives and send completions may alternate in any way, so only the last two letters are
        // fixed.
        std::string events = p.Events();
        EXPECT_EQ("DF", events.substr(events.size() - 2)) << events;
    }
    // One pause after all connections, then a second look for repeated notices or callbacks after
    // the free.
    Sleep(50);
    for (auto& p : probes) {
        EXPECT_EQ(1, p->nFreed.load());
        EXPECT_EQ(0, p->nLate.load());
    }
}

TEST_F(Sockyard, CloseFromInsideTheReceiveCallback)
{
    CProbe p;
    p.bCloseOnRecv = true;
    SOCKET client = Connect(p);
    ASSERT_TRUE(SendAll(client, "first"));
    ASSERT_TRUE(WaitFor([&] { return p.nFreed.load() == 1; }));
    EXPECT_EQ(0, p.nCloseResult.load());
    // The result is ignored: the pool has closed its end, so this send may or may not succeed.
    // What matters is that the bytes cause no second receive callback.
    SendAll(client, "second");
    char byte;
    EXPECT_EQ(0, recv(client, &byte, 1, 0)) << "the pool closed its end";
    Sleep(50);
    EXPECT_EQ(1, p.nRecvCalls.load());
    EXPECT_EQ("first", p.Received());
    EXPECT_EQ(0, p.nDisconnects.load()) << "a local close is no disconnect";
    // No 'D' between them, as the probe's own close ended the connection and not the peer's.
    EXPECT_EQ("RF", p.Events());
    EXPECT_EQ(0, p.nLate.load());
    closesocket(client);
}

TEST_F(Sockyard, CloseFromAnotherThreadWhileDataFlows)
{
    // Data keeps arriving while the host closes: the free notice still comes once, and last.
    for (int round = 0; round < 20; ++round) {
        // Twenty rounds with a new connection each, so the close meets the data flow at different
        // moments.
        CProbe p;
        p.bEcho = true;
        SOCKET client = Connect(p);
        // Bounded sends: the writer must notice the stop even when the pool's end no longer reads.
        DWORD sendTimeout = 50;
        setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendTimeout), sizeof(sendTimeout));
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            std::string chunk = Pattern(round, 4000);
            while (!stop.load())
                send(client, chunk.data(), static_cast<int>(chunk.size()), 0);
        });
        // Waits for some receives first, so the close falls into a running stream and not before
        // it.
        ASSERT_TRUE(WaitFor([&] { return p.nRecvCalls.load() > 3; }));
        EXPECT_EQ(0, SOCKYARD_CloseTcpConn(p.hConn));
        ASSERT_TRUE(WaitFor([&] { return p.nFreed.load() == 1; }));
        // The writer uses the client socket and the flag, so it has to be stopped and joined
        // before the socket is closed and the flag goes out of scope.
        stop = true;
        writer.join();
        closesocket(client);
        Sleep(5);
        EXPECT_EQ(1, p.nFreed.load());
        EXPECT_EQ(0, p.nLate.load());
        EXPECT_EQ(0, p.nOverlaps.load());
        EXPECT_EQ('F', p.Events().back());
    }
}

TEST_F(Sockyard, SendFromTheHostHandsTheBufferToThePool)
{
    CProbe p;
    SOCKET client = Connect(p);
    // 30000 bytes fit the 16-bit length, whose limit is 65535, but exceed the 16384 that another
    // test asks of a buffer, hence the check of the capacity before the copy.
    std::string message = Pattern(7, 30000);
    NETIOBUFFER b{};
    ASSERT_EQ(0, SOCKYARD_GetNetIOBuffer(&b));
    ASSERT_GE(b.wCapacity, message.size());
    std::memcpy(b.pData, message.data(), message.size());
    b.wLength = static_cast<uint16_t>(message.size());
    // Keeps the pointer that the send clears from b, to try giving back a buffer the caller has
    // handed over.
    NETIOBUFFER taken = b;
    ASSERT_EQ(0, SOCKYARD_SendTcpData(p.hConn, &b));
    EXPECT_EQ(nullptr, b.pData) << "the pool owns it now";
    EXPECT_EQ(message, RecvExactly(client, message.size()));
    EXPECT_TRUE(WaitFor([&] { return p.nSendCompletes.load() == 1; }));
    EXPECT_EQ(static_cast<int>(message.size()), p.nSentBytes.load());
    EXPECT_EQ(1, SOCKYARD_FreeNetIOBuffer(&taken)) << "the caller no longer holds it";

    EXPECT_EQ(0, SOCKYARD_CloseTcpConn(p.hConn));
    ASSERT_TRUE(WaitFor([&] { return p.nFreed.load() == 1; }));
    // A refused send on the closed handle must leave this buffer with the caller, which the
    // successful free shows.
    NETIOBUFFER late{};
    ASSERT_EQ(0, SOCKYARD_GetNetIOBuffer(&late));
    late.wLength = 5;
    EXPECT_NE(0, SOCKYARD_SendTcpData(p.hConn, &late)) << "closed";
    EXPECT_EQ(0, SOCKYARD_FreeNetIOBuffer(&late));
    closesocket(client);
}

TEST_F(Sockyard, UdpAnswersComeOnlyFromThePeerAskedAndTheEndpointIsFreedOnce)
{
    // Binds to a port the system chooses and writes the final address back to the caller. The
    // receive timeout keeps a lost datagram from blocking the test for good.
    auto makeUdp = [](sockaddr_in& address) {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof(address);
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &len);
        DWORD timeout = 5000;
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
        return s;
    };
    sockaddr_in serverAddress, strangerAddress;
    SOCKET server = makeUdp(serverAddress);
    SOCKET stranger = makeUdp(strangerAddress);

    CProbe p;
    p.hConn = SOCKYARD_OpenUdpListen();
    ASSERT_NE(0u, p.hConn);
    Register(p);
    NETIOBUFFER b{};
    ASSERT_EQ(0, SOCKYARD_GetNetIOBuffer(&b));
    std::memcpy(b.pData, "request", 7);
    b.wLength = 7;
    // This send makes serverAddress the peer asked, the one whose answer is let through later.
    ASSERT_EQ(0, SOCKYARD_SendUdpData(p.hConn, &b, &serverAddress));

    char got[64];
    sockaddr_in from{};
    int fromLength = sizeof(from);
    // The sender's address is the only place where the test learns the endpoint's port.
    int n = recvfrom(server, got, sizeof(got), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    ASSERT_EQ(7, n);
    EXPECT_EQ("request", std::string(got, 7));
    EXPECT_TRUE(WaitFor([&] { return p.nSendCompletes.load() == 1; }));
    // The endpoint listens on any address; the answer goes to it over loopback.
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endpoint.sin_port = from.sin_port;
    // The stranger sends first, so a datagram wrongly let through would stand in front of "answer"
    // or raise the receive count to 2.
    sendto(stranger, "forged", 6, 0, reinterpret_cast<sockaddr*>(&endpoint), sizeof(endpoint));
    sendto(server, "answer", 6, 0, reinterpret_cast<sockaddr*>(&endpoint), sizeof(endpoint));
    ASSERT_TRUE(WaitFor([&] { return p.nRecvCalls.load() >= 1; }));
    Sleep(50);
    EXPECT_EQ("answer", p.Received()) << "only the peer asked may answer";
    EXPECT_EQ(1, p.nRecvCalls.load());

    EXPECT_EQ(0, SOCKYARD_CloseUdpListen(p.hConn));
    ASSERT_TRUE(WaitFor([&] { return p.nFreed.load() == 1; }));
    // Sent to the endpoint's old port after the free notice; a callback now would count as late.
    sendto(server, "late", 4, 0, reinterpret_cast<sockaddr*>(&endpoint), sizeof(endpoint));
    Sleep(50);
    EXPECT_EQ(1, p.nFreed.load());
    EXPECT_EQ(0, p.nLate.load());
    EXPECT_EQ(0, p.nDisconnects.load());
    closesocket(server);
    closesocket(stranger);
}

// Works without the fixture because the stop itself is under test. The three probes cover a bound
// connection, one never bound and a UDP endpoint.
TEST(SockyardStop, EveryConnectionLeftGetsItsFreeNoticeOnce)
{
    ASSERT_EQ(0, SOCKYARD_Initialize());
    ASSERT_EQ(0, SOCKYARD_StartSockyard(16, 100));
    CPairMaker pairs;
    CProbe bound, unbound, udp;
    SOCKET client, server;
    ASSERT_TRUE(pairs.Make(client, server));
    bound.hConn = SOCKYARD_OpenConnect();
    unbound.hConn = SOCKYARD_OpenConnect();
    udp.hConn = SOCKYARD_OpenUdpListen();
    Register(bound);
    Register(unbound);
    Register(udp);
    ASSERT_EQ(0, SOCKYARD_BindTcpConn(bound.hConn, server));
    ASSERT_TRUE(SendAll(client, "x"));
    // Makes sure the pool is already serving the bound connection when the stop comes.
    ASSERT_TRUE(WaitFor([&] { return bound.nRecvCalls.load() == 1; }));
    EXPECT_EQ(0, SOCKYARD_StopSockyard());
    // Read without WaitFor on purpose: the notices must have been given by the time the stop
    // returns.
    for (CProbe* p : {&bound, &unbound, &udp}) {
        EXPECT_EQ(1, p->nFreed.load()) << "before the stop returns";
        EXPECT_EQ(0, p->nDisconnects.load());
    }
    EXPECT_EQ(0, SOCKYARD_UnInitialize());
    closesocket(client);
}

TEST_F(Sockyard, TakesOverASocketConnectedWithAnEventSelection)
{
    // The media sessions connect without blocking, waiting on an event, and then hand the socket over.
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(listener, 4));
    ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));

    SOCKET sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    WSAEVENT event = WSACreateEvent();
    // An event selection also switches the socket to non-blocking and stays in force, so the pool
    // receives the socket in that state.
    ASSERT_EQ(0, WSAEventSelect(sock, event, FD_CONNECT | FD_CLOSE));
    int rc = connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // A non-blocking connect normally reports WSAEWOULDBLOCK; the event then signals that the
    // attempt has finished.
    if (rc != 0) {
        ASSERT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 30000));
    }
    SOCKET peer = accept(listener, nullptr, nullptr);
    ASSERT_NE(INVALID_SOCKET, peer);
    DWORD timeout = 5000;
    setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));

    CProbe p;
    p.bEcho = true;
    p.hConn = SOCKYARD_OpenConnect();
    ASSERT_NE(0u, p.hConn);
    Register(p);
    ASSERT_EQ(0, SOCKYARD_BindTcpConn(p.hConn, sock));
    // Closed as soon as the pool has the socket, so the echo below has to work without the event
    // it was connected with.
    WSACloseEvent(event);

    std::string message = Pattern(3, 50000);
    ASSERT_TRUE(SendAll(peer, message));
    EXPECT_EQ(message, RecvExactly(peer, message.size()));
    closesocket(peer);
    ASSERT_TRUE(WaitFor([&] { return p.nFreed.load() == 1; }));
    EXPECT_EQ(1, p.nDisconnects.load());
    EXPECT_EQ(0, p.nOverlaps.load());
    closesocket(listener);
}

namespace {
// Both start at -1, which neither call is expected to return, so the test can tell "not run yet"
// from a result.
std::atomic<int> g_stopFromCallback{-1};
std::atomic<int> g_unInitFromCallback{-1};
int __stdcall StopFromRecv(NETIOBUFFER*, uintptr_t, void*)
{
    // The stop's result is stored first: the test waits for the second value and can then rely on
    // both.
    g_stopFromCallback = SOCKYARD_StopSockyard();
    g_unInitFromCallback = SOCKYARD_UnInitialize();
    return 0;
}
}

TEST_F(Sockyard, StoppingFromInsideACallbackIsRefusedInsteadOfDeadlocking)
{
    CProbe p;
    SOCKET client = Connect(p);
    // Replaces the OnRecv that Connect registered, before any data has been sent.
    ASSERT_EQ(0, SOCKYARD_SetConnRecvDataCB(p.hConn, &p, &StopFromRecv));
    ASSERT_TRUE(SendAll(client, "stop"));
    ASSERT_TRUE(WaitFor([] { return g_unInitFromCallback.load() != -1; }));
    EXPECT_EQ(1, g_stopFromCallback.load());
    EXPECT_EQ(1, g_unInitFromCallback.load());
    // The pool still serves the connection.
    ASSERT_EQ(0, SOCKYARD_SetConnRecvDataCB(p.hConn, &p, &OnRecv));
    ASSERT_TRUE(SendAll(client, "more"));
    // StopFromRecv records nothing in the probe, so the text is "more" alone and not "stopmore".
    EXPECT_TRUE(WaitFor([&] { return p.Received() == "more"; }));
    closesocket(client);
    EXPECT_TRUE(WaitFor([&] { return p.nFreed.load() == 1; }));
}

namespace {
// Records the size of every piece the pool hands on, besides what CProbe records.
struct CPieces : CProbe {
    // Written in callbacks under the mutex inherited from CProbe, so a test takes that lock to
    // read it.
    std::vector<int> vecLengths;
    std::atomic<int> nPiecesTooLong{0};
};

int __stdcall OnRecvPiece(NETIOBUFFER* data, uintptr_t extra, void* user)
{
    auto* p = static_cast<CPieces*>(user);
    // A piece must carry at least one byte and fit both the fixed buffer size and the capacity
    // stated in its own descriptor.
    if (data->wLength == 0 || data->wLength > SOCKYARD_IOBUFFER_BYTES || data->wLength > data->wCapacity)
        p->nPiecesTooLong.fetch_add(1);
    {
        std::lock_guard<std::mutex> guard(p->mutex);
        p->vecLengths.push_back(data->wLength);
    }
    // Passes the same pointer on to be read as a CProbe. That holds because CProbe is the single,
    // non-virtual base and so lies at the same address.
    return OnRecv(data, extra, user);
}

// A pooled connection whose peer wrote `early` bytes before the pool got the socket, so the first
// receive finds more than one I/O buffer waiting.
SOCKET ConnectAfterBurst(CPairMaker& pairs, CPieces& p, const std::string& early)
{
    SOCKET client = INVALID_SOCKET, server = INVALID_SOCKET;
    EXPECT_TRUE(pairs.Make(client, server));
    // Room for the whole burst on the peer's side: nobody reads it yet.
    int room = 1 << 20;
    setsockopt(client, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&room), sizeof(room));
    EXPECT_TRUE(SendAll(client, early));
    p.hConn = SOCKYARD_OpenConnect();
    EXPECT_NE(0u, p.hConn);
    Register(p);
    // Takes the place of the plain OnRecv from Register, and must do so before the bind lets the
    // first piece through.
    EXPECT_EQ(0, SOCKYARD_SetConnRecvDataCB(p.hConn, &p, &OnRecvPiece));
    EXPECT_EQ(0, SOCKYARD_BindTcpConn(p.hConn, server));
    return client;
}
}

TEST_F(Sockyard, ABurstLargerThanOneBufferComesWholeInOrderInPiecesOfOneBuffer)
{
    // 60000 bytes wait before the pool reads at all, then 400000 more follow as fast as they go.
    std::string all = Pattern(11, 460000);
    CPieces p;
    SOCKET client = ConnectAfterBurst(m_pairs, p, all.substr(0, 60000));
    ASSERT_TRUE(SendAll(client, all.substr(60000)));
    ASSERT_TRUE(WaitFor([&] { return p.Received().size() >= all.size(); }));
    EXPECT_EQ(all, p.Received());
    EXPECT_EQ(0, p.nPiecesTooLong.load());
    EXPECT_EQ(0, p.nOverlaps.load());
    {
        std::lock_guard<std::mutex> guard(p.mutex);
        ASSERT_FALSE(p.vecLengths.empty());
        // Only the first piece has a known size, since 60000 bytes were waiting for it. Later ones
        // depend on how fast the rest arrives.
        EXPECT_EQ(SOCKYARD_IOBUFFER_BYTES, p.vecLengths.front()) << "the waiting burst fills the first piece";
    }
    closesocket(client);
    ASSERT_TRUE(WaitFor([&] { return p.nFreed.load() == 1; }));
    EXPECT_EQ("RDF", p.Events());
}

TEST_F(Sockyard, ACloseInsideTheFirstPieceOfABurstEndsTheDelivery)
{
    CPieces p;
    p.bCloseOnRecv = true;
    // One full buffer plus 17000 bytes, so there is certainly more to deliver when the callback
    // closes in the first piece.
    std::string burst = Pattern(12, SOCKYARD_IOBUFFER_BYTES + 17000);
    SOCKET client = ConnectAfterBurst(m_pairs, p, burst);
    ASSERT_TRUE(WaitFor([&] { return p.nFreed.load() == 1; }));
    EXPECT_EQ(1, p.nRecvCalls.load()) << "no piece after the close";
    // Exactly the first buffer's worth: the remaining 17000 bytes are dropped and not handed on
    // after the close.
    EXPECT_EQ(burst.substr(0, SOCKYARD_IOBUFFER_BYTES), p.Received());
    EXPECT_EQ("RF", p.Events());
    closesocket(client);
}

// A goodbye sent just before the close reaches a peer that is still streaming: the pool ends its side
// after the goodbye and waits for the peer's end instead of resetting the connection under it.
TEST_F(Sockyard, AGoodbyeBeforeTheCloseReachesAPeerThatKeepsSending)
{
    CProbe p;
    SOCKET client = Connect(p);
    std::atomic<bool> streaming{true};
    std::thread sender([&] {
        const std::string chunk = Pattern(13, 4096);
        // Ends on the flag or on the first failed send, so a connection that breaks early does not
        // keep the thread running.
        while (streaming.load() && send(client, chunk.data(), static_cast<int>(chunk.size()), 0) > 0) {
        }
    });
    ASSERT_TRUE(WaitFor([&] { return p.Received().size() > 100000; })) << "the stream flows";

    NETIOBUFFER bye{};
    ASSERT_EQ(0, SOCKYARD_GetNetIOBuffer(&bye));
    memcpy(bye.pData, "BYE!", 4);
    bye.wLength = 4;
    ASSERT_EQ(0, SOCKYARD_SendTcpData(p.hConn, &bye));
    // Called straight after the send without waiting for its completion, so the close itself has
    // to let the queued goodbye out first.
    EXPECT_EQ(0, SOCKYARD_CloseTcpConn(p.hConn));
    ASSERT_TRUE(WaitFor([&] { return p.nFreed.load() == 1; }));
    Sleep(200);  // the peer goes on sending after the pool's close
    streaming.store(false);
    sender.join();
    // A peer that writes before it reads (a streaming server between pictures) must not meet a reset.
    const std::string more = Pattern(14, 1000);
    // On a connection that was reset this send would fail instead of taking all 1000 bytes.
    EXPECT_EQ(1000, send(client, more.data(), static_cast<int>(more.size()), 0)) << "error " << WSAGetLastError();

    std::string got;
    char buffer[256];
    int n;
    // n is declared outside the loop because its last value is checked: 0 is the orderly end, a
    // negative value an error such as a reset.
    while ((n = recv(client, buffer, sizeof(buffer), 0)) > 0)
        got.append(buffer, static_cast<size_t>(n));
    EXPECT_EQ("BYE!", got);
    EXPECT_EQ(0, n) << "an orderly end, not a reset (error " << WSAGetLastError() << ")";
    closesocket(client);
}
