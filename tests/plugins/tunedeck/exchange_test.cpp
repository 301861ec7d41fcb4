// The parameter exchange of the panel: request frames byte for byte, the checks on replies and what a
// reply may fill, with a host callback that records what it was handed and answers from a script.
#include <gtest/gtest.h>
#include <string.h>
#include <functional>
#include <vector>
#include "configmanage.h"
#include "configpagetable.h"
#include "ctunedeckapp.h"

namespace {

// Drives a CConfigManage against a fake device: SetUp registers RecordingHost on the app object
// with m_host as its user pointer, and the manager reaches the host through the app. A test
// scripts the reply with Answer, makes one exchange, then reads back from m_host what was sent.
// Frames are a 14-byte head, the payload and a 2-byte checksum, so a frame is 16 bytes longer than
// its payload. Some tests skip the host and check the frame builder or the command and page tables
// directly.
typedef std::vector<uint8_t> Bytes;

// What the host side saw and what it answers next.
struct HostScript {
    int nCalls = 0;
    // Starts at a value no test expects, so a callback that was never reached is not mistaken for
    // mode 0 (reads) or -1 (sets).
    int nMode = 99;
    Bytes request;
    uint32_t nInLength = 0;
    Bytes reply;                // written to out as given
    uint32_t nReplyLength = 0;  // out.length
    int nResult = 1;
    // Runs inside the callback (a nested exchange).
    std::function<void()> inside;
};

int __stdcall RecordingHost(int mode, TransparentData* in, TransparentData* out, void* user)
{
    HostScript& s = *static_cast<HostScript*>(user);
    ++s.nCalls;
    s.nMode = mode;
    s.nInLength = in->nLength;
    // Clamped to 1024 bytes while nInLength keeps the raw figure, so a wrong length shows up in an
    // expectation instead of causing a long read here.
    s.request.assign(in->data, in->data + (in->nLength <= 1024 ? in->nLength : 1024));
    memcpy(out->data, s.reply.data(), s.reply.size() < 1024 ? s.reply.size() : 1024);
    // Set apart from the number of bytes copied above, which lets a test hand over an intact frame
    // with a length that does not match it.
    out->nLength = s.nReplyLength;
    if (s.inside) {
        // The hook is copied and cleared before it runs. The nested exchange re-enters this
        // callback, and with the hook still set it would nest without end; the local copy keeps
        // the function alive while it executes.
        auto inside = s.inside;
        s.inside = nullptr;
        inside();
    }
    return s.nResult;
}

// A reply frame written by hand: head, payload, big-endian sum of everything before it.
Bytes ReplyFrame(uint32_t command, const Bytes& payload)
{
    // Built by hand and not with BuildFrame, so an error in the production code cannot cancel
    // itself out. Command and payload size go high byte first: command 0x5100 gives 00 00 51 00, a
    // payload of 38 bytes gives 00 26.
    Bytes f = {0xAB,
               0xBA,
               0x3A,
               0xA3,
               1,
               0,
               1,
               static_cast<uint8_t>(command >> 24),
               static_cast<uint8_t>(command >> 16),
               static_cast<uint8_t>(command >> 8),
               static_cast<uint8_t>(command),
               1,
               static_cast<uint8_t>(payload.size() >> 8),
               static_cast<uint8_t>(payload.size())};
    for (uint8_t b : payload)
        f.push_back(b);
    unsigned sum = 0;
    for (uint8_t b : f)
        sum += b;
    // Only the low 16 bits of the sum are stored, so larger sums wrap.
    f.push_back(static_cast<uint8_t>(sum >> 8));
    f.push_back(static_cast<uint8_t>(sum));
    return f;
}

class TunedeckExchange : public ::testing::Test {
protected:
    void SetUp() override { m_app.SetConfigFunction(RecordingHost, nullptr, &m_host); }
    void Answer(uint32_t command, const Bytes& payload)
    {
        m_host.reply = ReplyFrame(command, payload);
        m_host.nReplyLength = static_cast<uint32_t>(m_host.reply.size());
    }
    CtunedeckApp m_app;
    HostScript m_host;
    CConfigManage m_manage;
};

TEST_F(TunedeckExchange, WorkedRequestFrames)
{
    // The first frame's checksum by hand: the four magic bytes add up to 0x242, the rest of the
    // head to 0x23, together 0x265. The second frame shows channel 2 sent as 01, followed by the
    // value byte.
    struct Case {
        uint32_t command;
        int channel;
        uint8_t value;
        Bytes expected;
    } cases[] = {
        {0x2000,
         0,
         0,
         {0xAB, 0xBA, 0x3A, 0xA3, 0x01, 0x00, 0x01, 0x00, 0x00, 0x20, 0x00, 0x01, 0x00, 0x00, 0x02, 0x65}},
        {0x1700,
         2,
         0,
         {0xAB, 0xBA, 0x3A, 0xA3, 0x01, 0x00, 0x01, 0x00, 0x00, 0x17, 0x00, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x5F}},
    };
    for (const Case& c : cases) {
        uint8_t block[608] = {};
        // With a result of 0 the reply is not taken, so this test depends on the request alone.
        m_host.nResult = 0;
        EXPECT_EQ(m_manage.GetDevParam(c.command, block, sizeof(block), c.channel, c.value), 0);
        EXPECT_EQ(m_host.nMode, 0);
        EXPECT_EQ(m_host.nInLength, c.expected.size());
        EXPECT_EQ(m_host.request, c.expected) << std::hex << c.command;
    }
}

TEST_F(TunedeckExchange, PerChannelPayloads)
{
    // Channels are counted from 1 by the caller and from 0 on the wire. 0x1100 sends the channel
    // alone, 0x1700 the channel and the value; 0x2500 with channel 0 sends no payload, even though
    // a value of 7 is passed.
    struct Case {
        uint32_t command;
        int channel;
        uint8_t value;
        Bytes payload;
    } cases[] = {
        {0x1100, 1, 0, {0x00}},
        {0x1700, 4, 1, {0x03, 0x01}},
        {0x1700, 1, 0, {0x00, 0x00}},
        {0x2500, 0, 7, {}},
    };
    for (const Case& c : cases) {
        uint8_t block[1024] = {};
        m_manage.GetDevParam(c.command, block, 10, c.channel, c.value);
        ASSERT_EQ(m_host.request.size(), 16 + c.payload.size());
        EXPECT_EQ(m_host.request[12] * 256 + m_host.request[13], static_cast<int>(c.payload.size()));
        // Drops the 14-byte head and the two checksum bytes, leaving the payload.
        EXPECT_EQ(Bytes(m_host.request.begin() + 14, m_host.request.end() - 2), c.payload);
        EXPECT_TRUE(CConfigManage::CheckFrame(m_host.request.data(), static_cast<int>(m_host.request.size())));
    }
}

TEST_F(TunedeckExchange, ChecksumWrapsAt65536)
{
    // Lower payload bytes until the frame's bytes sum to 0x10002.
    Bytes payload(260, 0xFF);
    uint8_t frame[1024] = {};
    // The payload alone starts at 260 * 255 = 66300, above the target of 65538 (0x10002). Each
    // pass lowers one byte by one, going round the payload, so the sum falls in steps of one and
    // must hit the target exactly; the ASSERT_GT ends the loop if it ever falls below.
    for (size_t i = 0;; i = (i + 1) % payload.size()) {
        int length = CConfigManage::BuildFrame(frame, kFrameMagic, 1, 1, 0x2100, 1, 260, payload.data());
        unsigned sum = 0;
        for (int k = 0; k < length - 2; ++k)
            sum += frame[k];
        if (sum == 0x10002)
            break;
        ASSERT_GT(sum, 0x10002u);
        --payload[i];
    }
    // The checksum follows the payload, at 14 + 260 = 274. Of 0x10002 only 0x0002 survives in 16
    // bits, stored as 00 02.
    EXPECT_EQ(frame[14 + 260], 0x00);
    EXPECT_EQ(frame[15 + 260], 0x02);
    EXPECT_EQ(CConfigManage::CalcChecksum(frame, 274), 0x0002);
    EXPECT_TRUE(CConfigManage::CheckFrame(frame, 276));
    frame[275] ^= 1;
    EXPECT_FALSE(CConfigManage::CheckFrame(frame, 276));
}

TEST_F(TunedeckExchange, BuildFrameCopiesPayloadOnlyWhenGiven)
{
    uint8_t frame[64];
    memset(frame, 0xEE, sizeof(frame));
    // The length still counts the 4 payload bytes although no payload is given: 14 + 4 + 2 = 20.
    EXPECT_EQ(CConfigManage::BuildFrame(frame, kFrameMagic, 1, 1, 0x0300, 1, 4, nullptr), 20);
    // Payload bytes untouched, checksum at 14 + 4 over what the buffer holds.
    EXPECT_EQ(frame[14], 0xEE);
    EXPECT_TRUE(CConfigManage::CheckFrame(frame, 20));
}

TEST_F(TunedeckExchange, NineByteSetIsA25ByteFrame)
{
    const uint8_t block[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // An unusual result, to show that SetDevParam returns what the host answered and not a plain
    // success flag.
    m_host.nResult = 5;
    EXPECT_EQ(m_manage.SetDevParam(0x1C00, block, 9), 5);
    EXPECT_EQ(m_host.nMode, -1);
    // 14 bytes of head, 9 of payload and 2 of checksum.
    EXPECT_EQ(m_host.nInLength, 25u);
    ASSERT_EQ(m_host.request.size(), 25u);
    EXPECT_EQ(m_host.request[10], 0x00);
    EXPECT_EQ(m_host.request[9], 0x1C);
    EXPECT_EQ(m_host.request[13], 9);
    EXPECT_EQ(Bytes(m_host.request.begin() + 14, m_host.request.begin() + 23), Bytes(block, block + 9));
    EXPECT_TRUE(CConfigManage::CheckFrame(m_host.request.data(), 25));
}

TEST_F(TunedeckExchange, SetOfABlockBeyondAFrameSendsNothing)
{
    static uint8_t block[1009] = {};
    // 1024 bytes less the 16 of head and checksum leave room for 1008. One byte more is turned
    // down with 0 before the host is called, while a missing callback gives -1.
    EXPECT_EQ(m_manage.SetDevParam(0x1E00, block, 1009), 0);
    EXPECT_EQ(m_host.nCalls, 0);
    EXPECT_EQ(m_manage.SetDevParam(0x1E00, block, 1008), 1);
    EXPECT_EQ(m_host.nInLength, 1024u);
}

TEST_F(TunedeckExchange, NoCallbackSendsNothingAndLeavesTheBlock)
{
    m_app.SetConfigFunction(nullptr, nullptr, nullptr);
    uint8_t block[231];
    memset(block, 0x5A, sizeof(block));
    EXPECT_EQ(m_manage.GetDevParam(0x2000, block, sizeof(block)), -1);
    EXPECT_EQ(m_manage.SetDevParam(0x2100, block, sizeof(block)), -1);
    EXPECT_EQ(m_host.nCalls, 0);
    for (uint8_t b : block)
        ASSERT_EQ(b, 0x5A);
}

// Replies the panel must not take: the block keeps its bytes, the callback's result comes back.
TEST_F(TunedeckExchange, RefusedRepliesLeaveTheBlock)
{
    // The return value does not tell a refused reply from an accepted one: a bad checksum still
    // returns the host's 7, and an impossible length its 1. The lengths tried lie just outside the
    // accepted range, since a frame takes at least 16 bytes and at most 1024.
    struct Case {
        const char* name;
        int result;
        int lengthDelta;  // added to the true frame length
        bool breakSum;
        uint32_t forcedLength;  // when non-zero, out.length
    } cases[] = {
        {"host failed", 0, 0, false, 0},    {"bad checksum", 7, 0, true, 0},       {"length 15", 1, 0, false, 15},
        {"length 1025", 1, 0, false, 1025}, {"length 0", 1, 0, false, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        Answer(0x5100, Bytes(38, 0x11));
        if (c.breakSum)
            m_host.reply.back() ^= 0x40;
        // Zero in the table means "keep the true length", so 0xFFFFFFFF stands in for a real
        // length of 0.
        if (c.forcedLength)
            m_host.nReplyLength = c.forcedLength == 0xFFFFFFFF ? 0 : c.forcedLength;
        m_host.nResult = c.result;
        uint8_t block[38];
        memset(block, 0x77, sizeof(block));
        EXPECT_EQ(m_manage.GetDevParam(0x5100, block, sizeof(block)), c.result) << c.name;
        for (uint8_t b : block)
            ASSERT_EQ(b, 0x77) << c.name;
    }
}

TEST_F(TunedeckExchange, ShortAndLongRepliesFillExactlyTheBlock)
{
    // A reply whose checksum holds is taken at any payload size. A short one is padded with zeros,
    // so 3 bytes give 80 81 82 and six zeros; an empty one clears the block; a long one is cut to
    // the block's 9 bytes.
    struct Case {
        const char* name;
        size_t payload;
    } cases[] = {{"short", 3}, {"empty", 0}, {"exact", 9}, {"long", 20}};
    for (const Case& c : cases) {
        Bytes payload(c.payload);
        for (size_t i = 0; i < c.payload; ++i)
            payload[i] = static_cast<uint8_t>(0x80 + i);
        Answer(0x1B00, payload);
        // The 8 extra bytes act as a guard area: a copy sized by the reply's 20 bytes and not by
        // the block's 9 would overwrite them.
        uint8_t area[9 + 8];
        memset(area, 0x33, sizeof(area));
        EXPECT_EQ(m_manage.GetDevParam(0x1B00, area, 9), 1) << c.name;
        for (size_t i = 0; i < 9; ++i)
            EXPECT_EQ(area[i], i < c.payload ? 0x80 + i : 0) << c.name << " byte " << i;
        for (size_t i = 9; i < sizeof(area); ++i)
            EXPECT_EQ(area[i], 0x33) << c.name << " beyond the block, byte " << i;
    }
}

TEST_F(TunedeckExchange, SearchCriteriaAreSentAndTheResultHandedToThePage)
{
    struct Seen {
        UINT message = 0;
        Bytes payload;
    };
    // Static because a lambda used as a window procedure cannot capture, so it can reach only
    // variables of static storage.
    static Seen seen;
    seen = Seen();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == kMsgRecordResults || m == kMsgSnapshotResults) {
            seen.message = m;
            const uint8_t* p = reinterpret_cast<const uint8_t*>(l);
            // Copied while the message is being handled, so the test does not rely on the pointer
            // staying valid afterwards.
            seen.payload.assign(p, p + 4);
            return 0;
        }
        return DefWindowProcW(h, m, w, l);
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TunedeckSearchSink";
    RegisterClassW(&wc);
    // A message-only window: it is never shown and only has to receive the result.
    HWND sink = CreateWindowW(L"TunedeckSearchSink", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(sink, nullptr);
    for (uint32_t command : {0x2D00u, 0x2E00u}) {
        // The window is registered per command and before the exchange, because the result is
        // delivered during GetDevParam.
        m_manage.SetSearchWindow(command, sink);
        uint8_t criteria[20];
        for (int i = 0; i < 20; ++i)
            criteria[i] = static_cast<uint8_t>(i + 1);
        Answer(command, {9, 8, 7, 6, 5});
        seen = Seen();
        EXPECT_EQ(m_manage.GetDevParam(command, criteria, sizeof(criteria)), 1);
        EXPECT_EQ(m_host.nInLength, 36u);
        EXPECT_EQ(Bytes(m_host.request.begin() + 14, m_host.request.begin() + 34), Bytes(criteria, criteria + 20));
        // Checked without running a message loop, so the result has to be sent to the window, not
        // posted.
        EXPECT_EQ(seen.message, command == 0x2D00 ? 2058u : 2059u);
        EXPECT_EQ(seen.payload, (Bytes{9, 8, 7, 6}));
        // The criteria are the request, not a block to fill.
        EXPECT_EQ(criteria[0], 1);
    }
    DestroyWindow(sink);
}

TEST_F(TunedeckExchange, ScanReplyIsCopiedWhole)
{
    Bytes entries(72);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = static_cast<uint8_t>(i);
    Answer(0x5600, entries);
    // No block is passed; the manager keeps the reply itself. GetScanLength counts the whole
    // frame, 88 bytes here, while GetScanBytes points past the head at the first entry, so a
    // caller must take off 16 to get the size of the entries.
    EXPECT_EQ(m_manage.GetDevParam(0x5600, nullptr, 0), 1);
    EXPECT_EQ(m_manage.GetScanLength(), 16 + 72);
    EXPECT_EQ(Bytes(m_manage.GetScanBytes(), m_manage.GetScanBytes() + 72), entries);
}

TEST_F(TunedeckExchange, AnExchangeMayStartAnotherFromInsideTheHost)
{
    uint8_t inner[7] = {};
    int innerResult = 99;
    Answer(0x0300, {0xDD, 0x07, 1, 2, 3, 4, 5});
    // The hook runs after the outer reply has been written to out but before the manager reads it,
    // so the inner exchange falls in the middle of the outer one.
    m_host.inside = [&]() { innerResult = m_manage.GetDevParam(0x0300, inner, sizeof(inner)); };
    uint8_t outer[7] = {};
    EXPECT_EQ(m_manage.GetDevParam(0x0300, outer, sizeof(outer)), 1);
    EXPECT_EQ(innerResult, 1);
    // Two calls, not more: the host clears its hook before running it.
    EXPECT_EQ(m_host.nCalls, 2);
}

TEST(TunedeckTables, PagesExchangeWhatTheCommandTableSays)
{
    for (int i = 0; i < kConfigPageCount; ++i) {
        const ConfigPageRow& page = kConfigPages[i];
        for (const PageExchange& get : page.gets) {
            // A command of 0 marks an unused slot of the page's list.
            if (!get.nCommand)
                continue;
            const DevCommandRow* row = FindDevCommand(get.nCommand);
            ASSERT_NE(row, nullptr) << std::hex << get.nCommand;
            // FindDevCommand is asked for get codes here and for set codes below, so finding a row
            // is not enough: this confirms that the code stands in the right column.
            EXPECT_EQ(row->nGet, get.nCommand);
            EXPECT_EQ(row->nReplySize, get.nSize) << std::hex << get.nCommand;
        }
        for (const PageExchange& set : page.sets) {
            if (!set.nCommand)
                continue;
            const DevCommandRow* row = FindDevCommand(set.nCommand);
            ASSERT_NE(row, nullptr) << std::hex << set.nCommand;
            EXPECT_EQ(row->nSet, set.nCommand);
            EXPECT_EQ(row->nSetSize, set.nSize) << std::hex << set.nCommand;
        }
    }
}

TEST(TunedeckTables, SetCodesFollowTheirGetCodes)
{
    for (int i = 0; i < kDevCommandCount; ++i) {
        const DevCommandRow& row = kDevCommands[i];
        if (!row.nSet)
            continue;
        // For these three the set code lies 0x100 below the get code, so 0x6800 is set with
        // 0x6700; in the other rows that have a set code it lies 0x100 above.
        const bool below = row.nGet == 0x6800 || row.nGet == 0x6600 || row.nGet == 0x3300;
        EXPECT_EQ(row.nSet, below ? row.nGet - 0x100 : row.nGet + 0x100) << std::hex << row.nGet;
        EXPECT_LE(row.nSetSize, kFrameMaxPayload);
        EXPECT_LE(row.nReplySize, kFrameMaxPayload);
    }
}

}  // namespace
