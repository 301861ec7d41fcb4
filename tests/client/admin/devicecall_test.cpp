// The device call's HTTP client and reply reading, headless, against byte tables and the fake
// address service's reply shapes.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#include "admin/devicecall.h"
#include "fakeaddrservice.h"
#include "fakeplatform.h"
#include "admin/httpreply.h"
#include "pump.h"
#include "waitfor.h"

namespace {
HttpBuffer Buffer(const std::string& bytes)
{
    HttpBuffer b{nullptr, 0, 0};
    EXPECT_TRUE(HttpBufferAppend(b, bytes.data(), static_cast<uint32_t>(bytes.size())));
    return b;
}

std::string Text(const HttpBuffer& b) { return b.pData ? std::string(b.pData, b.nLength) : std::string(); }

// Shorter waits for the tests; the service answers at once or not at all.
struct ShortTimeouts {
    HttpTimeouts saved = GetHttpTimeouts();
    ShortTimeouts() { GetHttpTimeouts() = HttpTimeouts{3000, 3000, 1500, 3000}; }
    ~ShortTimeouts() { GetHttpTimeouts() = saved; }
};
}  // namespace

TEST(DeviceCallUrl, EncodesTheQueryTexts)
{
    char out[64];
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"abcXYZ019", "abcXYZ019"},   {"-_.~", "-_.~"},       {"a b", "a%20b"},
        {"1+2&3=4", "1%2B2%263%3D4"}, {"\xe9\x01", "%E9%01"}, {"/?#%", "%2F%3F%23%25"},
    };
    for (const auto& c : cases) {
        PercentEncode(c.in, out, sizeof out);
        EXPECT_STREQ(out, c.out) << c.in;
    }
    // Never a half escape at the end of a short buffer.
    char small[5];
    PercentEncode("ab c", small, sizeof small);
    EXPECT_STREQ(small, "ab");
}

TEST(DeviceCallUrl, BuildsTheUrlAndRefusesOneThatDoesNotFit)
{
    char url[1024];
    ASSERT_TRUE(FormatDeviceCallUrl(url, sizeof url, L"10.0.0.5", 8000, L"op er", L"V-100", L"+86 139"));
    EXPECT_STREQ(url, "http://10.0.0.5:8000/devicecall.aspx?account=op%20er&devId=V-100&phone=%2B86%20139");
    // 1023 characters fit with the terminating zero; one more does not, and nothing is left behind.
    const std::string fixed = "http://h:1/devicecall.aspx?account=&devId=&phone=";
    const CString fits(std::wstring(1023 - fixed.size(), L'p').c_str());
    EXPECT_TRUE(FormatDeviceCallUrl(url, sizeof url, L"h", 1, L"", L"", fits));
    EXPECT_EQ(strlen(url), 1023u);
    EXPECT_FALSE(FormatDeviceCallUrl(url, sizeof url, L"h", 1, L"", L"", fits + L"p"));
    EXPECT_STREQ(url, "");
    // The URL too long is never sent: no connection is even made.
    CFakeAddrService service;
    ASSERT_TRUE(service.Start());
    int code = -1;
    EXPECT_EQ(CDeviceCall::RequestDeviceCallTo(L"127.0.0.1", service.Port(), L"op", L"V1",
                                               CString(std::wstring(400, L' ').c_str()), code),
              0);
    EXPECT_TRUE(service.Requests().empty());
}

TEST(HttpReply, BufferGrowsInSteps)
{
    HttpBuffer b{nullptr, 0, 0};
    ASSERT_TRUE(HttpBufferAppend(b, "abcde", 5));
    EXPECT_EQ(b.nCapacity, 4 + 10240);
    EXPECT_EQ(b.pData[5], 0);
    std::string big(10238, 'x');
    ASSERT_TRUE(HttpBufferAppend(b, big.data(), static_cast<uint32_t>(big.size())));
    EXPECT_EQ(b.nLength, 10243);
    EXPECT_EQ(b.nCapacity, 4 + 10240) << "room left for the zero: not grown";
    ASSERT_TRUE(HttpBufferAppend(b, "x", 1));
    EXPECT_EQ(b.nCapacity, 10244 + 10240) << "full: grown to the length rounded down to 4 plus 10240";
    EXPECT_EQ(Text(b).substr(0, 6), "abcdex");
    // The bound: never past 60 KB, and the counters never wrap.
    std::string rest(kMaxHttpReply - b.nLength, 'y');
    ASSERT_TRUE(HttpBufferAppend(b, rest.data(), static_cast<uint32_t>(rest.size())));
    EXPECT_EQ(b.nLength, kMaxHttpReply);
    EXPECT_GT(b.nCapacity, b.nLength);
    EXPECT_FALSE(HttpBufferAppend(b, "z", 1));
    EXPECT_EQ(b.nLength, kMaxHttpReply);
    HttpBufferFree(b);
    EXPECT_EQ(b.pData, nullptr);
}

TEST(HttpReply, FindsTheFramingAndCompleteness)
{
    struct {
        const char* header;
        int framing;
        uint32_t length;
        const char* body;
        bool complete;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n", kFramingLength, 17, "{\"ErrorCode\":\"0\"}", true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n", kFramingLength, 17, "{\"ErrorCode\"", false},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n", kFramingChunked, 0,
         "1\r\na\r\n0\r\n\r\n", true},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", kFramingChunked, 0, "1\r\na\r\n", false},
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", kFramingNone, 0, "{}", false},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", kFramingLength, 0xFFFFFFFFu, "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        uint32_t length = 0;
        EXPECT_EQ(GetBodyFraming(c.header, length), c.framing);
        EXPECT_EQ(length, c.length);
        HttpBuffer body = Buffer(c.body);
        EXPECT_EQ(IsBodyComplete(body, c.framing, length), c.complete);
        HttpBufferFree(body);
    }
}

TEST(HttpReply, DecodesChunks)
{
    struct {
        const char* raw;
        bool ok;
        const char* decoded;
    } cases[] = {
        {"5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", true, "hello world"},
        {"A;name=v\r\n0123456789\r\n0\r\n\r\n", true, "0123456789"},
        {"0\r\n\r\n", true, ""},
        // Cut: the data or its closing line end lies outside the body.
        {"5\r\nhel", false, ""},
        {"5\r\nhello", false, ""},
        {"5\r\nhello\r\n6\r\n wor", false, "hello"},
        {"5\r\nhelloXY0\r\n\r\n", false, ""},
        {"5", false, ""},
        // Sizes that would overflow any counter are refused, not wrapped.
        {"FFFFFFFFFFFFFFFFFFFF1\r\nab\r\n0\r\n\r\n", false, ""},
        {"FFFFFFFF\r\nab\r\n0\r\n\r\n", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        HttpBuffer body = Buffer(c.raw);
        EXPECT_EQ(DecodeChunkedBody(body), c.ok);
        EXPECT_EQ(Text(body), c.decoded);
        ASSERT_NE(body.pData, nullptr);
        EXPECT_EQ(body.pData[body.nLength], 0);
        HttpBufferFree(body);
    }
}

TEST(DeviceCallReply, ReadsTheErrorCode)
{
    struct {
        std::string body;
        bool answered;
        int code;
    } cases[] = {
        {"{\"ErrorCode\":\"0\"}", true, 0},
        {"{\"Result\":1,\"ErrorCode\":\"4\"}", true, 4},
        {"{\"ErrorCode\":\"12\"}", true, 12},
        {"{\"ErrorCode\":\"1a2\"}", true, 102},
        {"{\"ErrorCode\":\"\"}", false, -1},  // an empty code is no answer
        {"{\"ErrorCode\":7}", false, -1},
        {"{\"ErrorCode\": \"7\"}", false, -1},
        {" {\"ErrorCode\":\"0\"}", false, -1},
        {"{\"ErrorCode\":\"0\"} ", false, -1},
        {"{\"Code\":\"0\"}", false, -1},
        {"{\"ErrorCode\":\"3}", false, -1},
        {"", false, -1},
        // Far too many digits read as an unknown code, never a wrapped small one.
        {"{\"ErrorCode\":\"" + std::string(30, '9') + "\"}", true, 0x7FFFFFFF},
        {"{\"ErrorCode\":\"1" + std::string(20, '0') + "\"}", true, 0x7FFFFFFF},
        // Read within 1024 bytes: a longer body loses its closing brace.
        {"{\"ErrorCode\":\"1\",\"x\":\"" + std::string(1100, 'x') + "\"}", false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 60));
        HttpBuffer body = Buffer(c.body);
        int code = -1;
        EXPECT_EQ(ParseDeviceCallReply(body, code), c.answered);
        EXPECT_EQ(code, c.code);
        HttpBufferFree(body);
    }
}

TEST(DeviceCallReply, TextIdsOfTheCodes)
{
    const struct {
        int code, textId;
    } cases[] = {{0, 10600}, {1, 10601}, {3, 10603}, {6, 10606}, {7, 10534}, {-1, 10534}, {102, 10534}};
    for (const auto& c : cases)
        EXPECT_EQ(CDeviceCall::GetDeviceCallResultTextId(c.code), c.textId) << c.code;
}

TEST(DeviceCallService, EveryReplyShape)
{
    ShortTimeouts quick;
    CFakeAddrService service;
    ASSERT_TRUE(service.Start());
    service.SetResolver([](const std::string& number, const std::string& phone) {
        return number == "V-1" && phone == "139 01" ? 0 : 5;
    });
    struct {
        CFakeAddrService::Shape shape;
        const char* name;
        int answered;
        int code;
    } cases[] = {
        {CFakeAddrService::Shape::Length, "length", 1, 0},
        {CFakeAddrService::Shape::Chunked, "chunked", 1, 0},
        {CFakeAddrService::Shape::Split, "split", 1, 0},
        {CFakeAddrService::Shape::LongHeader, "header", 1, 0},
        {CFakeAddrService::Shape::NoFraming, "noframing", 0, -1},
        {CFakeAddrService::Shape::Oversize, "oversize", 0, -1},
        {CFakeAddrService::Shape::Stall, "stall", 0, -1},
        {CFakeAddrService::Shape::Letter, "letter", 1, 100},
        {CFakeAddrService::Shape::Unquoted, "unquoted", 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.SetShape(c.shape);
        int code = -1;
        EXPECT_EQ(CDeviceCall::RequestDeviceCallTo(L"127.0.0.1", service.Port(), L"oper", L"V-1", L"139 01", code),
                  c.answered);
        EXPECT_EQ(code, c.code);
    }
    // Another device gets its own code; what was asked arrives decoded.
    service.SetShape(CFakeAddrService::Shape::Length);
    int code = -1;
    EXPECT_EQ(CDeviceCall::RequestDeviceCallTo(L"127.0.0.1", service.Port(), L"op&1", L"V-2", L"", code), 1);
    EXPECT_EQ(code, 5);
    const std::string last = service.Requests().back();
    EXPECT_EQ(CFakeAddrService::QueryValue(last, "account"), "op&1");
    EXPECT_EQ(CFakeAddrService::QueryValue(last, "devId"), "V-2");
    const std::string prefix = "http://127.0.0.1:" + std::to_string(service.Port()) + "/devicecall.aspx?";
    EXPECT_EQ(last.compare(0, prefix.size(), prefix), 0) << last;
    // Nobody listening: no answer.
    service.Stop();
    EXPECT_EQ(CDeviceCall::RequestDeviceCallTo(L"127.0.0.1", service.Port(), L"o", L"V-1", L"1", code), 0);
}

TEST(DeviceCallService, HeaderWithoutEndFails)
{
    ShortTimeouts quick;
    CFakeTcpListener listener;
    // A server that sends header lines forever (until the client goes).
    ASSERT_TRUE(listener.Start([&listener](SOCKET sock, int) {
        std::string request;
        FakeIo::RecvSome(sock, request, 5000, listener.StopEvent());
        const std::string line = "X-More: " + std::string(200, 'm') + "\r\n";
        std::string first = "HTTP/1.1 200 OK\r\n";
        if (!FakeIo::SendAll(sock, first))
            return;
        for (int i = 0; i < 2000; ++i)
            if (!FakeIo::SendAll(sock, line))
                return;
    }));
    int code = -1;
    EXPECT_EQ(CDeviceCall::RequestDeviceCallTo(L"127.0.0.1", listener.Port(), L"o", L"V", L"1", code), 0);
}

TEST(DeviceCallService, FakePlatformAnswersPerVehicle)
{
    ShortTimeouts quick;
    CFakePlatform platform;
    CFakePlatform::Options o;
    o.port = 0;
    o.tickMs = 0;
    ASSERT_TRUE(platform.Start(o)) << platform.Error();
    const CFakeFleet fleet = platform.Fleet();
    int seen[4] = {};
    for (const CFakeFleet::Vehicle& v : fleet.Vehicles()) {
        const int expected = !v.bOnline ? 1 : v.driverPhone.empty() ? 3 : 0;
        int code = -1;
        ASSERT_EQ(CDeviceCall::RequestDeviceCallTo(L"127.0.0.1", platform.AddrServicePort(), L"operator",
                                                   CString(v.idno.c_str()), CString(v.driverPhone.c_str()), code),
                  1);
        EXPECT_EQ(code, expected) << v.idno;
        ++seen[expected];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[3], 0);
    int code = -1;
    EXPECT_EQ(CDeviceCall::RequestDeviceCallTo(L"127.0.0.1", platform.AddrServicePort(), L"o", L"99999", L"1", code),
              1);
    EXPECT_EQ(code, 2);
    // The console switches the shape.
    std::string answer;
    ASSERT_TRUE(platform.Command("call unquoted", answer));
    EXPECT_EQ(answer, "");
    EXPECT_EQ(CDeviceCall::RequestDeviceCallTo(L"127.0.0.1", platform.AddrServicePort(), L"o", L"99999", L"1", code),
              0);
    ASSERT_TRUE(platform.Command("call nonsense", answer));
    EXPECT_NE(answer.find("chunked"), std::string::npos);
    bool logged = false;
    for (const std::string& line : platform.Log())
        logged = logged || line.find("devicecall 99999 phone '1' -> 2") != std::string::npos;
    EXPECT_TRUE(logged);
    platform.Stop();
}

namespace {
// A service that answers the header at once and then one body byte every 300 ms of a 100-byte body.
bool StartDrippingService(CFakeTcpListener& listener)
{
    return listener.Start([&listener](SOCKET sock, int) {
        std::string request;
        FakeIo::RecvSome(sock, request, 5000, listener.StopEvent());
        if (!FakeIo::SendAll(sock, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n"))
            return;
        for (int i = 0; i < 100; ++i) {
            if (WaitForSingleObject(listener.StopEvent(), 300) == WAIT_OBJECT_0 || !FakeIo::SendAll(sock, "x"))
                return;
        }
    });
}

class ProbeCall : public CDeviceCall {
public:
    int port = 0;
    std::vector<std::wstring> shown;

protected:
    int Show(LPCWSTR text) override
    {
        shown.push_back(text);
        return IDOK;
    }
    void GetService(CString& host, int& port_, CString& account) override
    {
        host = L"127.0.0.1";
        port_ = port;
        account = L"oper";
    }
};
}  // namespace

// A service that drips its reply cannot hold the call past the whole reply's time-out.
TEST(DeviceCallService, ADrippingReplyEndsAtItsTotalTimeOut)
{
    ShortTimeouts quick;
    CFakeTcpListener listener;
    ASSERT_TRUE(StartDrippingService(listener));
    int code = -1;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(CDeviceCall::RequestDeviceCallTo(L"127.0.0.1", listener.Port(), L"o", L"V", L"1", code), 0);
    EXPECT_LT(GetTickCount64() - start, 10000u);
}

// The call runs on a thread of its own: the caller gets control back at once, a second press while it
// runs is ignored, and the result is shown on the caller's thread when it comes.
TEST(DeviceCallService, TheCallRunsOffTheCallersThreadAndPostsItsResult)
{
    ShortTimeouts quick;
    CFakeTcpListener listener;
    ASSERT_TRUE(StartDrippingService(listener));
    ProbeCall call;
    call.port = listener.Port();
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(call.DeviceCall(L"V-1", L"139 01", 1), 1);
    EXPECT_LT(GetTickCount64() - start, 1000u);
    EXPECT_TRUE(call.IsCalling());
    EXPECT_EQ(call.DeviceCall(L"V-1", L"139 01", 1), 0);
    ASSERT_TRUE(PumpUntil([&] { return !call.IsCalling(); }, 20000));
    EXPECT_EQ(call.LastAnswered(), 0);
    EXPECT_EQ(call.shown.size(), 1u);

    // A service that answers: its code's text, and nothing shown without `show`.
    CFakeAddrService service;
    ASSERT_TRUE(service.Start());
    service.SetResolver([](const std::string&, const std::string&) { return 0; });
    service.SetShape(CFakeAddrService::Shape::Length);
    call.port = service.Port();
    ASSERT_EQ(call.DeviceCall(L"V-1", L"139 01", 1), 1);
    ASSERT_TRUE(PumpUntil([&] { return !call.IsCalling(); }, 20000));
    EXPECT_EQ(call.LastAnswered(), 1);
    ASSERT_EQ(call.shown.size(), 2u);
    EXPECT_EQ(call.shown[1], std::wstring(CDeviceCall::GetDeviceCallResultText(0)));
    ASSERT_EQ(call.DeviceCall(L"V-1", L"139 01", 0), 1);
    ASSERT_TRUE(PumpUntil([&] { return !call.IsCalling(); }, 20000));
    EXPECT_EQ(call.shown.size(), 2u);
}

// Closing the program while a call waits on an address service that takes the request and stays
// silent does not wait for the network: the call is left to end by itself, its result unseen.
TEST(DeviceCallService, ClosingDuringACallToASilentServiceDoesNotWaitForIt)
{
    // The program's own time-outs: the silence would hold a waiting close for many seconds.
    const HttpTimeouts saved = GetHttpTimeouts();
    GetHttpTimeouts() = HttpTimeouts{10000, 10000, 60000, 60000};
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> asked{false}, letGo{false};
    CFakeTcpListener listener;
    ASSERT_TRUE(listener.Start([&](SOCKET sock, int) {
        std::string request;
        FakeIo::RecvSome(sock, request, 5000, listener.StopEvent());
        asked = true;
        // Silent until the test is done, or long enough for a close that waits to show.
        const HANDLE ends[2] = {release, listener.StopEvent()};
        WaitForMultipleObjects(2, ends, FALSE, 15000);
        letGo = true;
    }));
    auto* call = new ProbeCall;
    call->port = listener.Port();
    ASSERT_EQ(call->DeviceCall(L"V-1", L"139 01", 1), 1);
    ASSERT_TRUE(WaitFor([&] { return asked.load(); }, 10000));
    delete call;
    EXPECT_FALSE(letGo.load()) << "the close waited until the service let the call go";
    SetEvent(release);
    listener.Stop();
    CloseHandle(release);
    GetHttpTimeouts() = saved;
}
